#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/CancelToken.h"
#include "platform/filters/CIImage.h"
#include "platform/image/Bitmap.h"

namespace halvane {

namespace detail {
class Arena;
class ImageNode;
struct IRect;
}

class CIContext;
using CIContextRef = std::shared_ptr<CIContext>;

// Lets the caller of a render stop it early and follow it. Both are checked
// between tiles, so a cancelled render ends within one tile per core.
struct RenderControl {
    // Once cancelled the render stops and gives nothing.
    CancelToken cancel;
    // Tiles done and tiles in all; called from the render's threads, at most
    // once per tile, so it must be cheap and thread-safe.
    std::function<void(int64_t done, int64_t total)> progress;

    bool cancelled() const { return cancel.isCancelled(); }
};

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
    // With a control, a cancelled render gives nothing without a log line.
    BitmapRef createCGImage(const CIImageRef& image, const CIRect& fromRect, const RenderControl* control = nullptr);
    BitmapRef createCGImage(const CIImageRef& image, const RenderControl* control = nullptr) {
        return createCGImage(image, image ? imageExtent(image) : CIRect{}, control);
    }

    // The image's whole extent into an existing RGBA8 bitmap of the same size
    // (a reused buffer: nothing is allocated). False for a missing image, a
    // size that differs, a cancel or no memory for scratch.
    bool renderInto(const CIImageRef& image, Bitmap& into, const RenderControl* control = nullptr);

    // Renders pictures of one extent, each into its own bitmap of that size,
    // tile by tile: picture k's tile is made before picture k + 1's same
    // tile, so picture k + 1 may read picture k's bitmap, but only within
    // the tile it makes (point filters on it). The pixels are those of
    // rendering the pictures one after the other, with far less memory
    // traffic. False when sizes differ, on a cancel or without memory.
    bool renderChainInto(const std::vector<CIImageRef>& images, const std::vector<Bitmap*>& into,
                         const RenderControl* control = nullptr);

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
    // Renders the area of the node into the bitmap, whose top-left pixel is the area's.
    bool renderRGBA8(const detail::ImageNode& node, const detail::IRect& area, Bitmap& bitmap,
                     const RenderControl* control);

    struct ArenaSet;
    std::unique_ptr<ArenaSet> takeArenas();
    void giveBackArenas(std::unique_ptr<ArenaSet> set);

    std::mutex mutex_;
    std::vector<std::unique_ptr<ArenaSet>> spare_;
};

} // namespace halvane
