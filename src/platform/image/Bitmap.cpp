#include "platform/image/Bitmap.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

namespace halvane {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

// Under AddressSanitizer every picture stays on the heap, where overruns are
// caught; a private mapping has no red zones.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMapLargePictures = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMapLargePictures = false;
#else
constexpr bool kMapLargePictures = true;
#endif
#else
constexpr bool kMapLargePictures = true;
#endif

// A fresh anonymous mapping of at least `bytes`, starting on a huge-page
// boundary and advised to use huge pages: a 24 MP picture then costs a few
// dozen page faults instead of some 24000, which dominates decoding on
// virtual machines. The pages read as zero until written.
uint8_t* mapPixels(size_t bytes, size_t* mappedBytes) {
    const size_t size = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    void* raw = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t(kHugePage) - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    const uintptr_t end = start + size + kHugePage;
    if (end > aligned + size) ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
#ifdef MADV_HUGEPAGE
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
    *mappedBytes = size;
    return reinterpret_cast<uint8_t*>(aligned);
}

} // namespace

void Bitmap::PixelDeleter::operator()(uint8_t* p) const {
    if (mappedBytes)
        ::munmap(p, mappedBytes);
    else
        std::free(p);
}

bool Bitmap::sizeAllowed(int width, int height) {
    return width > 0 && height > 0 && int64_t(width) * int64_t(height) <= kMaxPixels;
}

std::shared_ptr<Bitmap> Bitmap::allocate(int width, int height, bool zeroed, size_t mapFrom) {
    if (!sizeAllowed(width, height)) return nullptr;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    size_t mapped = 0;
    uint8_t* p = nullptr;
    if (kMapLargePictures && bytes >= mapFrom) {
        p = mapPixels(bytes, &mapped); // already zero
    } else {
        p = static_cast<uint8_t*>(zeroed ? std::calloc(bytes, 1) : std::malloc(bytes));
    }
    if (!p) return nullptr;
    return std::shared_ptr<Bitmap>(new Bitmap(width, height, p, mapped));
}

std::shared_ptr<Bitmap> Bitmap::create(int width, int height) { return allocate(width, height, true, kHugePage); }

std::shared_ptr<Bitmap> Bitmap::createUninitialized(int width, int height) {
    return allocate(width, height, false, kHugePage);
}

std::shared_ptr<Bitmap> Bitmap::createReusable(int width, int height) {
    return allocate(width, height, false, kHugePage / 2);
}

std::shared_ptr<Bitmap> Bitmap::clone() const {
    auto copy = createUninitialized(width_, height_);
    if (copy) {
        std::memcpy(copy->data(), data(), byteCount());
        copy->metadata_ = metadata_;
    }
    return copy;
}

bool BitmapPool::unused(const BitmapRef& bitmap) {
    if (bitmap.use_count() != 1) return false;
    // Pairs with the release of the last other owner, so its reads and writes
    // of the pixels are over before the bitmap is written again.
    std::atomic_thread_fence(std::memory_order_acquire);
    return true;
}

BitmapRef BitmapPool::take(int width, int height) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const BitmapRef& bitmap : kept_)
        if (bitmap->width() == width && bitmap->height() == height && unused(bitmap)) {
            bitmap->setMetadata(nullptr);
            return bitmap;
        }
    // Pictures of another size are not asked for again soon (the display or
    // the crop changed).
    kept_.erase(std::remove_if(kept_.begin(), kept_.end(),
                               [&](const BitmapRef& b) {
                                   return (b->width() != width || b->height() != height) && unused(b);
                               }),
                kept_.end());
    BitmapRef fresh = Bitmap::createUninitialized(width, height);
    if (fresh && kept_.size() < capacity_) kept_.push_back(fresh);
    return fresh;
}

void BitmapPool::releaseUnused() {
    std::lock_guard<std::mutex> lock(mutex_);
    kept_.erase(std::remove_if(kept_.begin(), kept_.end(), [](const BitmapRef& b) { return unused(b); }),
                kept_.end());
}

size_t BitmapPool::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return kept_.size();
}

} // namespace halvane
