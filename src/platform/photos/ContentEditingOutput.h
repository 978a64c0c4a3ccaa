#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/image/Bitmap.h"
#include "platform/photos/AdjustmentData.h"
#include "platform/photos/ContentEditingInput.h"

namespace halvane {

// The result of an edit, to be set on the asset by a change request: the
// rendered JPEG, written by the editor to renderedContentPath() (a staging
// file of its own outside the library, removed with the output), and the
// adjustment data that lets the edit be reopened.
class ContentEditingOutput {
public:
    explicit ContentEditingOutput(const ContentEditingInput& input);
    ~ContentEditingOutput();
    ContentEditingOutput(const ContentEditingOutput&) = delete;
    ContentEditingOutput& operator=(const ContentEditingOutput&) = delete;

    const std::string& assetIdentifier() const { return assetIdentifier_; }
    // Empty when no staging file could be made (logged).
    const std::string& renderedContentPath() const { return renderedContentPath_; }

    // Writes the JPEG bytes to renderedContentPath() atomically.
    bool writeRenderedContent(std::string_view jpeg, std::string* error = nullptr) const;
    // Encodes the picture as JPEG at the given quality and writes it.
    bool writeRenderedImage(const Bitmap& picture, double quality, std::string* error = nullptr) const;

    const std::optional<AdjustmentData>& adjustmentData() const { return adjustmentData_; }

    // The folder the staging files are made in.
    static std::string stagingFolder();
    // Removes staging files that a killed save left behind (older than a
    // save can take); returns how many went.
    static int removeLeftovers();
    void setAdjustmentData(AdjustmentData data) { adjustmentData_ = std::move(data); }

private:
    std::string assetIdentifier_;
    std::string renderedContentPath_;
    std::optional<AdjustmentData> adjustmentData_;
};

} // namespace halvane
