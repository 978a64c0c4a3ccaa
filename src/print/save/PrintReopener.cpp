/*
 * Loads a library photo, together with any stored print, on the library queue, then hands the
 * result to `done` on the main queue through the cancel token. Adjustment data is parsed only when
 * its format and version are accepted. The parse results and the full-size picture fill one
 * ReopenedPhoto.
 */
#include "print/save/PrintReopener.h"

#include "platform/Dispatch.h"
#include "platform/photos/ContentEditingInput.h"
#include "platform/photos/PhotoLibrary.h"
#include "print/PrintParser.h"

namespace halvane {

void PrintReopener::reopen(std::shared_ptr<PhotoLibrary> library, const PhotoAsset& asset, CancelToken cancel,
                           std::function<void(ReopenedPhoto)> done, Fit fit) {
    Dispatch::async(WorkQueue::Library, [library = std::move(library), asset, cancel, done = std::move(done),
                                         fit = std::move(fit)] {
        // If cancelled before starting, nothing is loaded and nothing is delivered.
        if (cancel.isCancelled()) return;
        ReopenedPhoto result;
        auto input = library->contentEditingInput(asset, canHandleAdjustmentData);
        if (!input) {
            result.error = "The photo is no longer in the library";
        } else {
            if (const auto& data = input->adjustmentData();
                data && canHandleAdjustmentData(data->formatIdentifier, data->formatVersion)) {
                auto parser = PrintParser::parseXMLFromData(data->data);
                if (parser) result.print = parser->getPrint();
                // Without a parser both fields stay empty; otherwise both are taken from the
                // parser as it reports them.
                if (parser) result.printError = parser->getError();
            }
            // With a print the input's base is the original; without one it is the photo as it is.
            result.picture = input->loadFullSizeImage(&result.error);
            // The fit runs only with a picture, a fit function and no cancellation so far, so a
            // cancelled reopen skips this step.
            if (result.picture && fit && !cancel.isCancelled()) result.fitted = fit(result.picture);
        }
        Dispatch::main(cancel, [done, result = std::move(result)]() mutable { done(std::move(result)); });
    });
}

} // namespace halvane
