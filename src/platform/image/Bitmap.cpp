#include "platform/image/Bitmap.h"

#include <cstdlib>
#include <cstring>

namespace halvane {

void Bitmap::FreeDeleter::operator()(uint8_t* p) const { std::free(p); }

bool Bitmap::sizeAllowed(int width, int height) {
    return width > 0 && height > 0 && int64_t(width) * int64_t(height) <= kMaxPixels;
}

std::shared_ptr<Bitmap> Bitmap::create(int width, int height) {
    if (!sizeAllowed(width, height)) return nullptr;
    // calloc of a large block maps zero pages, so a transparent canvas is cheap.
    auto* p = static_cast<uint8_t*>(std::calloc(size_t(width) * size_t(height), 4));
    if (!p) return nullptr;
    return std::shared_ptr<Bitmap>(new Bitmap(width, height, p));
}

std::shared_ptr<Bitmap> Bitmap::createUninitialized(int width, int height) {
    if (!sizeAllowed(width, height)) return nullptr;
    auto* p = static_cast<uint8_t*>(std::malloc(size_t(width) * size_t(height) * 4));
    if (!p) return nullptr;
    return std::shared_ptr<Bitmap>(new Bitmap(width, height, p));
}

std::shared_ptr<Bitmap> Bitmap::clone() const {
    auto copy = createUninitialized(width_, height_);
    if (copy) {
        std::memcpy(copy->data(), data(), byteCount());
        copy->metadata_ = metadata_;
    }
    return copy;
}

} // namespace halvane
