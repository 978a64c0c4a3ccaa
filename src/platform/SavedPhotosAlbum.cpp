#include "platform/SavedPhotosAlbum.h"

#include <mutex>

#include "platform/Dispatch.h"

namespace halvane {

namespace {
std::mutex& writerMutex() {
    static std::mutex mutex;
    return mutex;
}
SavedPhotosAlbum::Writer& writerSlot() {
    static SavedPhotosAlbum::Writer writer;
    return writer;
}
} // namespace

void SavedPhotosAlbum::setWriter(Writer writer) {
    std::lock_guard<std::mutex> lock(writerMutex());
    writerSlot() = std::move(writer);
}

bool SavedPhotosAlbum::hasWriter() {
    std::lock_guard<std::mutex> lock(writerMutex());
    return bool(writerSlot());
}

void SavedPhotosAlbum::addImageData(std::string bytes, Completion completion) {
    Writer writer;
    {
        std::lock_guard<std::mutex> lock(writerMutex());
        writer = writerSlot();
    }
    if (!writer) {
        if (completion) Dispatch::main([completion] { completion(false, "There is no photo album to save into"); });
        return;
    }
    writer(std::move(bytes), std::move(completion));
}

} // namespace halvane
