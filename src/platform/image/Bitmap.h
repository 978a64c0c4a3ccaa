#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace halvane {

struct ImageMetadata;

// A picture in memory: 8-bit RGBA, alpha premultiplied, rows from the top,
// rows packed (rowBytes = width * 4). Shared by reference like a platform image.
class Bitmap {
public:
    // Pictures larger than this are refused (about 268 MP, 1 GiB of pixels).
    static constexpr int64_t kMaxPixels = int64_t(1) << 28;

    // A transparent picture, or nothing for a zero, negative or oversized size
    // or when memory cannot be had.
    static std::shared_ptr<Bitmap> create(int width, int height);
    // Same, with undefined contents: for callers that write every pixel.
    static std::shared_ptr<Bitmap> createUninitialized(int width, int height);
    // Same, for a buffer kept and written over and over (a development's
    // bands): from a megabyte up it gets huge pages of its own, one page
    // fault instead of hundreds. Short-lived pictures of that size are
    // cheaper from the heap, which hands freed memory back without faults.
    static std::shared_ptr<Bitmap> createReusable(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    size_t rowBytes() const { return size_t(width_) * 4; }
    size_t byteCount() const { return rowBytes() * size_t(height_); }

    uint8_t* data() { return pixels_.get(); }
    const uint8_t* data() const { return pixels_.get(); }
    uint8_t* row(int y) { return pixels_.get() + rowBytes() * size_t(y); }
    const uint8_t* row(int y) const { return pixels_.get() + rowBytes() * size_t(y); }
    uint8_t* pixel(int x, int y) { return row(y) + size_t(x) * 4; }
    const uint8_t* pixel(int x, int y) const { return row(y) + size_t(x) * 4; }

    // A copy of the pixels; the metadata is shared.
    std::shared_ptr<Bitmap> clone() const;

    // The source photograph's EXIF/XMP/ICC (ImageMetadata.h), carried into
    // saved files; null when the picture has none.
    const std::shared_ptr<const ImageMetadata>& metadata() const { return metadata_; }
    void setMetadata(std::shared_ptr<const ImageMetadata> metadata) { metadata_ = std::move(metadata); }

private:
    // Small pictures live on the heap; large ones in their own mapping
    // (mappedBytes != 0) backed by huge pages where the system allows.
    struct PixelDeleter {
        size_t mappedBytes = 0;
        void operator()(uint8_t* p) const;
    };
    Bitmap(int width, int height, uint8_t* pixels, size_t mappedBytes)
        : width_(width), height_(height), pixels_(pixels, PixelDeleter{mappedBytes}) {}
    static bool sizeAllowed(int width, int height);
    static std::shared_ptr<Bitmap> allocate(int width, int height, bool zeroed, size_t mapFrom);

    int width_;
    int height_;
    std::unique_ptr<uint8_t, PixelDeleter> pixels_;
    std::shared_ptr<const ImageMetadata> metadata_;
};

using BitmapRef = std::shared_ptr<Bitmap>;

// Bitmaps handed out for pictures rendered again and again at one size (the
// darkroom's layers while a slider moves). A bitmap is handed out again only
// once the pool holds its last reference, so a picture still shown, cached
// or read on another thread is never written over. Fresh pictures of that
// size cost the kernel a page fault and a cleared page per 4 KiB; a reused
// one costs nothing. Thread-safe.
class BitmapPool {
public:
    // At most `capacity` bitmaps are kept.
    explicit BitmapPool(size_t capacity = 12) : capacity_(capacity) {}

    // A bitmap of the size with undefined contents that nobody else holds,
    // or a new one; nothing when memory cannot be had.
    BitmapRef take(int width, int height);
    // Lets go of the bitmaps nobody else holds.
    void releaseUnused();
    // How many bitmaps the pool keeps (in use elsewhere or not).
    size_t size() const;

private:
    static bool unused(const BitmapRef& bitmap);

    mutable std::mutex mutex_;
    size_t capacity_;
    std::vector<BitmapRef> kept_;
};

} // namespace halvane
