#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/image/Bitmap.h"

namespace halvane {

class PhotoLibrary;

// How a save ended, for the screen to show.
struct SaveOutcome {
    enum class Kind {
        Saved,   // written; the darkroom shows its "saved" card
        Refused, // no access to the library: `message` is the text to show
        Failed,  // could not be written: `message` says why
    };
    Kind kind = Kind::Failed;
    std::string message;
};

// Saving a developed picture as a new photograph, after checking access to
// the photo library. The darkroom and the camera differ only in the refusal
// text they show.
class PhotoAlbumSaver {
public:
    enum class Caller { Darkroom, Camera };

    // By the library's authorisation: authorised saves; not yet decided asks
    // first; anything else is refused. `done` runs once on the main queue.
    static void requestPermissionsToPhotoLibraryWithImage(const BitmapRef& picture, Caller caller,
                                                          std::function<void(const SaveOutcome&)> done);
    // The localised refusal text of each caller.
    static std::string refusalText(Caller caller);

    // Makes the library's "Halvane" album the place saved pictures go.
    static void installLibraryAlbum(std::shared_ptr<PhotoLibrary> library);
};

} // namespace halvane
