#pragma once

#include <memory>
#include <string>

#include "platform/image/Bitmap.h"
#include "platform/image/ImageCodec.h"
#include "platform/photos/ContentEditingOutput.h"
#include "platform/photos/PhotoAsset.h"

namespace halvane {

// One change for PhotoLibrary::performChanges: set an edit on an asset, put
// an asset back to its original, or add a new picture to the "Halvane" album.
class AssetChangeRequest {
public:
    enum class Kind { None, EditContent, RevertToOriginal, CreateAsset };

    // A request on an existing asset; say what to change with one of the two
    // operations below.
    static AssetChangeRequest changeRequestForAsset(const PhotoAsset& asset);
    void setContentEditingOutput(std::shared_ptr<const ContentEditingOutput> output);
    void revertAssetContentToOriginal();

    // A new picture from encoded JPEG or PNG bytes.
    static AssetChangeRequest creationRequestForAssetFromImageData(std::string bytes);
    // A new picture encoded in the format (JPEG when Unknown) at the quality.
    static AssetChangeRequest creationRequestForAssetFromImage(const Bitmap& picture, ImageFormat format,
                                                               double quality = 0.92);

    Kind kind() const { return kind_; }
    const PhotoAsset& asset() const { return asset_; }
    const std::shared_ptr<const ContentEditingOutput>& contentEditingOutput() const { return output_; }
    const std::string& imageData() const { return imageData_; }

private:
    Kind kind_ = Kind::None;
    PhotoAsset asset_;
    std::shared_ptr<const ContentEditingOutput> output_;
    std::string imageData_;
};

} // namespace halvane
