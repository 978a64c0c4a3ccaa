#pragma once

#include <optional>
#include <vector>

#include "platform/image/Bitmap.h"
#include "platform/photos/PhotoAlbum.h"
#include "platform/photos/PhotoAsset.h"

namespace halvane {

// What the photo grid and the album list need of the screen that holds them
// (the main screen): the top panel follows the grid's scroll, a chosen
// photograph goes to the darkroom, a chosen album goes back to the grid. The
// screen is held weakly; it implements this next to being a View.
class CameraRollParent {
public:
    virtual ~CameraRollParent() = default;
    // On every scroll of the grid, with its vertical content offset.
    virtual void showTopAtPosition(double /*offsetY*/) {}
    // A photograph was chosen and its picture is about to fly: open an empty
    // darkroom below the grid.
    virtual void showDarkroomWithoutImage() {}
    // The flight has landed: hand the picture and its asset to the darkroom.
    virtual void startDevelopImage(const BitmapRef& /*image*/, const std::optional<PhotoAsset>& /*asset*/) {}
    // The album list's choice: the album's pictures (newest first) and the
    // album. The screen passes both on to the grid and slides the list away.
    virtual void changeFolderInCameraRoll(const std::vector<PhotoAsset>& /*fetch*/, const PhotoAlbum& /*album*/) {}
};

} // namespace halvane
