#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/filters/CIImage.h"
#include "platform/image/Bitmap.h"

namespace halvane {

namespace detail {
class Arena;
}

class CIContext;
using CIContextRef = std::shared_ptr<CIContext>;

// Renders images into pixels, colour management off: the maths acts on the
// encoded values. Work is split into tiles evaluated on all cores. A context
// keeps scratch memory between renders; releasing it frees that memory. Renders
// on several threads at once are allowed, and a render keeps its context alive
// until it ends.
class CIContext : public std::enable_shared_from_this<CIContext> {
public:
    static CIContextRef context();

    // The shared context (made on first use). A render keeps its own
    // reference, so resetting while a background render runs is safe.
    static CIContextRef sharedContext();
    // Releases the shared context; the next sharedContext() makes a new one.
    static void resetSharedContext();

    // A new RGBA8 premultiplied bitmap of the rectangle (rounded outward and cut
    // to the image's extent); nothing, with a log line, for a missing image, an
    // empty or infinite area or one too large for a bitmap.
    BitmapRef createCGImage(const CIImageRef& image, const CIRect& fromRect);
    BitmapRef createCGImage(const CIImageRef& image) { return createCGImage(image, image ? imageExtent(image) : CIRect{}); }

    // Premultiplied float RGBA of the rectangle (rounded outward), rows from
    // the top, rowBytes apart; areas outside the extent are clear. False for a
    // missing image or an empty rectangle.
    bool render(const CIImageRef& image, float* toBitmap, size_t rowBytes, const CIRect& bounds);

    ~CIContext();
    CIContext(const CIContext&) = delete;
    CIContext& operator=(const CIContext&) = delete;

private:
    CIContext();
    static CIRect imageExtent(const CIImageRef& image);

    struct ArenaSet;
    std::unique_ptr<ArenaSet> takeArenas();
    void giveBackArenas(std::unique_ptr<ArenaSet> set);

    std::mutex mutex_;
    std::vector<std::unique_ptr<ArenaSet>> spare_;
};

} // namespace halvane
