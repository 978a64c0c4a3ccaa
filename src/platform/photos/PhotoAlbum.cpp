#include "platform/photos/PhotoAlbum.h"

namespace halvane {

std::string PhotoAlbum::localIdentifier() const {
    if (kind_ == Kind::SmartAlbum) {
        switch (subtype_) {
        case Subtype::AllPhotos:
            return "smart:AllPhotos";
        case Subtype::RecentlyAdded:
            return "smart:RecentlyAdded";
        case Subtype::Halvane:
            return "smart:Halvane";
        case Subtype::Regular:
            break;
        }
    }
    return "folder:" + folder_;
}

} // namespace halvane
