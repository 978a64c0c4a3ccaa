#include "foundation/Settings.h"
#include "foundation/Util.h"
#include "platform/Dispatch.h"
#include "platform/image/ImageCodec.h"

namespace halvane {

std::optional<std::string> Util::encodeForSaving(const Bitmap& picture, std::string* error) {
    const Settings& settings = Settings::getInstance();
    if (settings.getUserWantsToSaveImagesWithJpeg())
        return encodeJpeg(picture, settings.getJpegCompressionWhenSavingImages(), error);
    return encodeImage(picture, ImageFormat::Png, 1.0, error);
}

void Util::saveInPhotoAlbum(const BitmapRef& picture, SavedPhotosAlbum::Completion completion) {
    std::string error = "There is no picture to save";
    std::optional<std::string> bytes = picture ? encodeForSaving(*picture, &error) : std::nullopt;
    if (!bytes) {
        if (completion) Dispatch::main([completion, error] { completion(false, error); });
        return;
    }
    SavedPhotosAlbum::addImageData(std::move(*bytes), std::move(completion));
}

} // namespace halvane
