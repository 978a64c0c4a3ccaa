#include "print/save/PrintReopener.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <set>

#include "platform/Dispatch.h"
#include "platform/photos/ContentEditingInput.h"
#include "platform/photos/PhotoLibrary.h"
#include "print/PrintParser.h"

namespace halvane {

namespace {
std::mutex cancelMutex;
std::set<int> cancelled;
std::atomic<int> nextId{1};

bool takeCancelled(int id) {
    std::lock_guard<std::mutex> lock(cancelMutex);
    return cancelled.erase(id) > 0;
}
} // namespace

int PrintReopener::reopen(PhotoLibrary& library, const PhotoAsset& asset, std::function<void(ReopenedPhoto)> done) {
    const int id = nextId++;
    Dispatch::background([&library, asset, done, id] {
        ReopenedPhoto result;
        auto input = library.contentEditingInput(asset, canHandleAdjustmentData);
        if (!input) {
            result.error = "The photo is no longer in the library";
        } else {
            if (const auto& data = input->adjustmentData();
                data && canHandleAdjustmentData(data->formatIdentifier, data->formatVersion)) {
                auto parser = PrintParser::parseXMLFromData(data->data);
                if (parser) result.print = parser->getPrint();
                if (parser) result.printError = parser->getError();
            }
            // With a print the input's base is the original; without one it is the photo as it is.
            result.picture = input->loadFullSizeImage(&result.error);
        }
        Dispatch::main([done, id, result = std::move(result)]() mutable {
            if (takeCancelled(id)) return;
            done(std::move(result));
        });
    });
    return id;
}

void PrintReopener::cancel(int requestId) {
    std::lock_guard<std::mutex> lock(cancelMutex);
    cancelled.insert(requestId);
}

} // namespace halvane
