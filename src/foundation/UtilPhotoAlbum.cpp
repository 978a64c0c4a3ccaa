#include "foundation/Settings.h"
#include "foundation/Util.h"
#include "platform/Dispatch.h"
#include "platform/image/ImageCodec.h"

namespace halvane {

namespace {

// The format chosen in the settings, read where the save was asked for.
struct SavingChoice {
    bool jpeg;
    double quality;
};

SavingChoice savingChoice() {
    const Settings& settings = Settings::getInstance();
    return {settings.getUserWantsToSaveImagesWithJpeg(), settings.getJpegCompressionWhenSavingImages()};
}

std::optional<std::string> encodeAs(const Bitmap& picture, SavingChoice choice, std::string* error) {
    if (choice.jpeg) return encodeJpeg(picture, choice.quality, error);
    return encodeImage(picture, ImageFormat::Png, 1.0, error);
}

} // namespace

std::optional<std::string> Util::encodeForSaving(const Bitmap& picture, std::string* error) {
    return encodeAs(picture, savingChoice(), error);
}

void Util::saveInPhotoAlbum(const BitmapRef& picture, SavedPhotosAlbum::Completion completion) {
    if (!picture) {
        if (completion) Dispatch::main([completion] { completion(false, "There is no picture to save"); });
        return;
    }
    // Encoding a full-size picture takes a while: on the library queue.
    Dispatch::async(WorkQueue::Library, [picture, choice = savingChoice(), completion = std::move(completion)] {
        std::string error;
        std::optional<std::string> bytes = encodeAs(*picture, choice, &error);
        if (!bytes) {
            if (completion) Dispatch::main([completion, error] { completion(false, error); });
            return;
        }
        SavedPhotosAlbum::addImageData(std::move(*bytes), std::move(completion));
    });
}

} // namespace halvane
