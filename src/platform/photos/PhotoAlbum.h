#pragma once

#include <string>
#include <vector>

namespace halvane {

// An album of the folder library, or a folder of albums.
//
// Smart albums: "All Photos" (every picture below the root), "Recently Added"
// (pictures that came in during the last 30 days) and "Halvane" (the
// program's own folder for copies). User albums: the root's subfolders, each
// holding every picture below it. A subfolder that holds no picture itself but
// other folders is a folder of albums (its children), as the top-level user
// collections show it.
class PhotoAlbum {
public:
    enum class Kind { SmartAlbum, UserAlbum, Folder };
    enum class Subtype { AllPhotos, RecentlyAdded, Halvane, Regular };

    PhotoAlbum() = default;
    PhotoAlbum(Kind kind, Subtype subtype, std::string title, std::string folder)
        : kind_(kind), subtype_(subtype), title_(std::move(title)), folder_(std::move(folder)) {}

    Kind kind() const { return kind_; }
    Subtype subtype() const { return subtype_; }
    bool isAlbum() const { return kind_ != Kind::Folder; }
    // The display title ("All Photos", or the folder's name).
    const std::string& localizedTitle() const { return title_; }
    // The folder below the root ("" for the root itself), '/'-separated.
    const std::string& folder() const { return folder_; }
    // A stable identifier: "smart:AllPhotos", "smart:RecentlyAdded",
    // "smart:Halvane", "folder:<path below the root>".
    std::string localIdentifier() const;

    // The albums and folders inside a folder of albums.
    const std::vector<PhotoAlbum>& children() const { return children_; }
    void setChildren(std::vector<PhotoAlbum> children) { children_ = std::move(children); }

    bool operator==(const PhotoAlbum& other) const { return localIdentifier() == other.localIdentifier(); }

private:
    Kind kind_ = Kind::UserAlbum;
    Subtype subtype_ = Subtype::Regular;
    std::string title_;
    std::string folder_;
    std::vector<PhotoAlbum> children_;
};

} // namespace halvane
