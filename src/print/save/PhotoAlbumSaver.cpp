/*
 * Saves a picture as a new library photo once access is settled, and installs the writer that
 * turns encoded bytes into library creation requests. An authorised status saves at once, an
 * undecided one asks first and then saves or refuses, and every other status refuses. Refusals
 * always reach `done` on the main queue with the caller's own text.
 */
#include "print/save/PhotoAlbumSaver.h"

#include "foundation/Util.h"
#include "platform/Dispatch.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/SavedPhotosAlbum.h"
#include "platform/photos/AssetChangeRequest.h"
#include "platform/photos/LibraryAuthorization.h"
#include "platform/photos/PhotoLibrary.h"

namespace halvane {

namespace {

// Maps the album save result to an outcome: Saved with no message, or Failed with the error, which
// is logged first.
void save(const BitmapRef& picture, const std::function<void(const SaveOutcome&)>& done) {
    Util::saveInPhotoAlbum(picture, [done](bool saved, const std::string& error) {
        if (!saved) Log::format("Could not save the picture to the photo library: %s", error.c_str());
        done(saved ? SaveOutcome{SaveOutcome::Kind::Saved, {}} : SaveOutcome{SaveOutcome::Kind::Failed, error});
    });
}

void refuse(PhotoAlbumSaver::Caller caller, const std::function<void(const SaveOutcome&)>& done) {
    // The refusal carries the caller's refusal text as its message.
    Dispatch::main([caller, done] { done({SaveOutcome::Kind::Refused, PhotoAlbumSaver::refusalText(caller)}); });
}

} // namespace

std::string PhotoAlbumSaver::refusalText(Caller caller) {
    // Only Camera gets the text that names the program; every other caller gets the one beginning
    // with "It".
    return caller == Caller::Camera
               ? localized("Halvane doesn't have permission to access the photo library. Allow it with Settings on the photo screen.")
               : localized("It doesn't have permission to access the photo library. Allow it with Settings on the photo screen.");
}

void PhotoAlbumSaver::requestPermissionsToPhotoLibraryWithImage(const BitmapRef& picture, Caller caller,
                                                                std::function<void(const SaveOutcome&)> done) {
    switch (LibraryAuthorization::authorizationStatus()) {
    case AuthorizationStatus::Authorized:
        save(picture, done);
        return;
    case AuthorizationStatus::NotDetermined:
        LibraryAuthorization::requestAuthorization([picture, caller, done](AuthorizationStatus status) {
            // Any answer but Authorized from the prompt counts as a refusal.
            if (status == AuthorizationStatus::Authorized) save(picture, done);
            else refuse(caller, done);
        });
        return;
    // Every status other than the two above is refused without prompting.
    default:
        refuse(caller, done);
        return;
    }
}

void PhotoAlbumSaver::installLibraryAlbum(std::shared_ptr<PhotoLibrary> library) {
    // Called from the worker that encoded the picture: it holds the library while it writes.
    SavedPhotosAlbum::setWriter([library](std::string bytes, SavedPhotosAlbum::Completion completion) {
        library->performChanges(AssetChangeRequest::creationRequestForAssetFromImageData(std::move(bytes)),
                               [completion](bool ok, const std::string& error, const std::string&) {
                                   // A missing completion is tolerated, and the library's third
                                   // argument is dropped.
                                   if (completion) completion(ok, error);
                               });
    });
}

} // namespace halvane
