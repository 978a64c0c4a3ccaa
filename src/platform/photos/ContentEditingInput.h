#pragma once

#include <optional>
#include <string>

#include "platform/image/Bitmap.h"
#include "platform/photos/AdjustmentData.h"
#include "platform/photos/PhotoAsset.h"

namespace halvane {

// What an edit of an asset starts from. When the asset carries adjustment
// data that the editor said it can handle, the input holds that data and the
// base picture is the UNEDITED ORIGINAL: the stored edit is rebuilt on the
// original, not on the rendered picture that already shows it (that would
// apply the edit twice). Otherwise there is no adjustment data and the base
// picture is the asset as it is now.
class ContentEditingInput {
public:
    const PhotoAsset& asset() const { return asset_; }
    const std::optional<AdjustmentData>& adjustmentData() const { return adjustmentData_; }
    // The file to decode as the base picture.
    const std::string& fullSizeImagePath() const { return fullSizeImagePath_; }
    bool baseIsOriginal() const { return baseIsOriginal_; }
    PhotoAsset::TimePoint creationDate() const { return asset_.creationDate(); }

    // The base picture decoded at full size, upright.
    BitmapRef loadFullSizeImage(std::string* reason = nullptr) const;

private:
    friend class PhotoLibrary;
    PhotoAsset asset_;
    std::optional<AdjustmentData> adjustmentData_;
    std::string fullSizeImagePath_;
    bool baseIsOriginal_ = false;
};

} // namespace halvane
