#include "platform/photos/AssetChangeRequest.h"

#include "platform/Log.h"
#include "platform/image/PngCodec.h"

namespace halvane {

AssetChangeRequest AssetChangeRequest::changeRequestForAsset(const PhotoAsset& asset) {
    AssetChangeRequest r;
    r.asset_ = asset;
    return r;
}

void AssetChangeRequest::setContentEditingOutput(std::shared_ptr<const ContentEditingOutput> output) {
    kind_ = Kind::EditContent;
    output_ = std::move(output);
}

void AssetChangeRequest::revertAssetContentToOriginal() {
    kind_ = Kind::RevertToOriginal;
    output_.reset();
}

AssetChangeRequest AssetChangeRequest::creationRequestForAssetFromImageData(std::string bytes) {
    AssetChangeRequest r;
    r.kind_ = Kind::CreateAsset;
    r.imageData_ = std::move(bytes);
    return r;
}

AssetChangeRequest AssetChangeRequest::creationRequestForAssetFromImage(const Bitmap& picture, ImageFormat format,
                                                                        double quality) {
    std::string reason;
    auto bytes = encodeImage(picture, format == ImageFormat::Unknown ? ImageFormat::Jpeg : format, quality, &reason);
    if (!bytes) Log::format("Cannot encode the picture for the library: %s", reason.c_str());
    return creationRequestForAssetFromImageData(bytes ? std::move(*bytes) : std::string());
}

} // namespace halvane
