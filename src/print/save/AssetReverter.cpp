/*
 * Gives the text for the revert question and for its failure message, and performs the revert. On
 * the library queue it submits a request that restores the original content, waits for it,
 * refetches the asset by its identifier, and hands the outcome back on the main queue through the
 * receiver token.
 */
#include "print/save/AssetReverter.h"

#include "platform/Dispatch.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/photos/AssetChangeRequest.h"
#include "platform/photos/PhotoLibrary.h"

namespace halvane {

std::string AssetReverter::confirmationText() {
    // Short lines: the question box does not wrap them.
    return localized("Revert to the original?\n\nThe saved edit is removed and\nthe original comes back unchanged.");
}

std::string AssetReverter::failureText(const std::string& error) {
    // The localised sentence comes first, then a blank line, then the library's reason exactly as
    // given.
    return localized("The photo could not be reverted to its original.") + "\n\n" + error;
}

void AssetReverter::revertAsset(std::shared_ptr<PhotoLibrary> library, const PhotoAsset& asset, CancelToken receiver,
                                std::function<void(const RevertOutcome&)> done) {
    Dispatch::async(WorkQueue::Library, [library = std::move(library), asset, receiver, done = std::move(done)] {
        RevertOutcome outcome;
        // Without a library the outcome stays not reverted, carries this error and has no asset.
        if (!library) {
            outcome.error = "there is no photo library";
        } else {
            AssetChangeRequest request = AssetChangeRequest::changeRequestForAsset(asset);
            request.revertAssetContentToOriginal();
            outcome.reverted = library->performChangesAndWait(request, &outcome.error);
            // The asset is refetched whether or not the revert succeeded, so the caller sees the
            // photo's current state either way.
            outcome.asset = library->fetchAsset(asset.localIdentifier());
        }
        if (!outcome.reverted)
            Log::format("Could not revert %s: %s", asset.localIdentifier().c_str(), outcome.error.c_str());
        Dispatch::main(receiver, [done, outcome] {
            if (done) done(outcome);
        });
    });
}

} // namespace halvane
