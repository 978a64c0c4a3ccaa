#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/CancelToken.h"
#include "platform/photos/PhotoAsset.h"

namespace halvane {

class PhotoLibrary;

// How a revert ended: the photo as the library lists it now, or why not.
struct RevertOutcome {
    bool reverted = false;
    std::string error;
    std::optional<PhotoAsset> asset;
};

// Puts a modified library photo back to the original the library kept: the
// edit and its stored print go, the original's bytes come back unchanged.
class AssetReverter {
public:
    // Whether the photo carries an edit that can be taken back.
    static bool canRevert(const PhotoAsset& asset) { return asset.hasAdjustments(); }

    // The question put before reverting (localised).
    static std::string confirmationText();
    // The message for a failed revert, with the library's reason (localised).
    static std::string failureText(const std::string& error);

    // Runs on the library queue; `done` runs once on the main queue unless
    // `receiver` is cancelled first (the screen went).
    static void revertAsset(std::shared_ptr<PhotoLibrary> library, const PhotoAsset& asset, CancelToken receiver,
                            std::function<void(const RevertOutcome&)> done);
};

} // namespace halvane
