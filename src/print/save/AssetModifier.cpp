/*
 * Replaces a library photo with a developed picture and stores the stack's layer records beside it
 * as adjustment data. The records are copied into a new print and serialised on the calling
 * thread. The library queue then fetches the editing input, writes the picture, attaches the data
 * and submits the change request, reporting the result through `done`.
 */
#include "print/save/AssetModifier.h"

#include <memory>

#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/photos/AssetChangeRequest.h"
#include "platform/photos/ContentEditingOutput.h"
#include "platform/photos/PhotoLibrary.h"
#include "print/Print.h"

namespace halvane {

void AssetModifier::modifyAsset(std::shared_ptr<PhotoLibrary> library, const PhotoAsset& asset, const BitmapRef& picture,
                                const std::vector<LayerInformationRef>& records,
                                std::function<void(bool, const std::string&)> done) {
    // Every failure before the change request is logged and then reported on the main queue as
    // false, with its text.
    auto fail = [done](const std::string& error) {
        Log::format("Error: %s", error.c_str());
        Dispatch::main([done, error] {
            if (done) done(false, error);
        });
    };
    // The print is written now: the darkroom may change its stack meanwhile.
    Print print;
    // Null records are skipped and each kept one is copied, so later changes to the live stack
    // leave the saved data as it was.
    for (const LayerInformationRef& record : records)
        if (record) print.getLayerInformationArray().push_back(record->copy());
    auto data = makeAdjustmentData(print);

    Dispatch::async(WorkQueue::Library, [library = std::move(library), asset, picture, data, done, fail] {
        if (!picture) return fail("There is no picture to save");
        auto input = library->contentEditingInput(asset, canHandleAdjustmentData);
        if (!input) return fail("The photo is no longer in the library");
        auto output = std::make_shared<ContentEditingOutput>(*input);
        std::string error;
        // The picture is written at quality 1.0; a failed write stops here with the writer's
        // error.
        if (!output->writeRenderedImage(*picture, 1.0, &error)) return fail(error);
        output->setAdjustmentData(data);
        AssetChangeRequest request = AssetChangeRequest::changeRequestForAsset(asset);
        request.setContentEditingOutput(output);
        // The library's third callback argument is ignored; a failure is logged before `done`
        // hears of it.
        library->performChanges(std::move(request), [done](bool ok, const std::string& reason, const std::string&) {
            if (!ok) Log::format("Error: %s", reason.c_str());
            if (done) done(ok, reason);
        });
    });
}

} // namespace halvane
