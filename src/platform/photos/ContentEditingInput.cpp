#include "platform/photos/ContentEditingInput.h"

#include "platform/image/ImageCodec.h"
#include "platform/photos/LibraryFiles.h"

namespace halvane {

BitmapRef ContentEditingInput::loadFullSizeImage(std::string* reason) const {
    auto bytes = LibraryFiles::readRegularFile(fullSizeImagePath_, 0, reason);
    if (!bytes) return nullptr;
    return decodeImage(*bytes, reason);
}

} // namespace halvane
