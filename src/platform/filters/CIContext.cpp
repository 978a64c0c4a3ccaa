#include "platform/filters/CIContext.h"

#include <omp.h>

#include <atomic>
#include <new>

#include "platform/Log.h"
#include "platform/filters/FilterGraph.h"
#include "platform/filters/Kernels.h"

namespace halvane {

using detail::Arena;
using detail::ArenaScope;
using detail::ImageNode;
using detail::IRect;
using detail::Planes;

struct CIContext::ArenaSet {
    std::vector<std::unique_ptr<Arena>> arenas;
};

namespace {

std::mutex& sharedMutex() {
    static std::mutex m;
    return m;
}

CIContextRef& sharedSlot() {
    static CIContextRef context;
    return context;
}

// Tile shape: point chains use short wide tiles that stay in cache through the
// whole chain; neighbourhood filters use square tiles so blur halos and
// rotated source areas stay small relative to the tile.
void tileShape(bool areaOp, const IRect& area, int64_t& tw, int64_t& th) {
    if (areaOp) {
        tw = 128;
        th = 128;
    } else {
        tw = std::min<int64_t>(area.w, 1024);
        th = std::max<int64_t>(1, 4096 / tw);
    }
}

enum class RenderOutcome { Done, OutOfMemory, Cancelled };

// Splits `area` into tiles and runs doTile(tile, arena) for each on all cores.
template <class DoTile>
RenderOutcome forEachTile(bool areaOp, const IRect& area, std::vector<std::unique_ptr<Arena>>& arenas,
                          const RenderControl* control, DoTile doTile) {
    int64_t tw = 0, th = 0;
    tileShape(areaOp, area, tw, th);
    const int64_t nx = (area.w + tw - 1) / tw, ny = (area.h + th - 1) / th, count = nx * ny;
    std::atomic<bool> failed{false}, cancelled{false};
    std::atomic<int64_t> done{0};
#pragma omp parallel if (count > 1)
    {
        Arena& arena = *arenas[size_t(omp_get_thread_num())];
#pragma omp for schedule(dynamic, 1)
        for (int64_t i = 0; i < count; ++i) {
            if (failed.load(std::memory_order_relaxed) || cancelled.load(std::memory_order_relaxed)) continue;
            if (control && control->cancelled()) {
                cancelled = true;
                continue;
            }
            const int64_t ty = i / nx, tx = i % nx;
            // Tiles go top to bottom like the bitmap's rows.
            const int64_t y1 = area.top() - ty * th, y0 = std::max(area.y, y1 - th);
            const int64_t x0 = area.x + tx * tw, x1 = std::min(area.right(), x0 + tw);
            const IRect tile = IRect::make(x0, y0, x1 - x0, y1 - y0);
            try {
                ArenaScope scope(arena);
                doTile(tile, arena);
                if (control && control->progress) control->progress(done.fetch_add(1) + 1, count);
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        }
    }
    if (failed) return RenderOutcome::OutOfMemory;
    return cancelled ? RenderOutcome::Cancelled : RenderOutcome::Done;
}

// Evaluates `area` tile by tile on all cores; store(tile, planes, arena) writes
// one finished tile, tryDirect(tile, arena) may write it without float planes.
template <class Direct, class Store>
RenderOutcome renderTiles(const ImageNode& node, const IRect& area, std::vector<std::unique_ptr<Arena>>& arenas,
                          const RenderControl* control, Direct tryDirect, Store store) {
    return forEachTile(node.hasAreaOp(), area, arenas, control, [&](const IRect& tile, Arena& arena) {
        if (!tryDirect(tile, arena)) {
            Planes p = arena.planes(tile.w, tile.h);
            detail::evalClipped(node, tile, p, arena);
            store(tile, p);
        }
    });
}

// One tile of a node into 8-bit rows of a bitmap whose top-left pixel is
// the area's.
void tileToRGBA8(const ImageNode& node, const IRect& area, const IRect& tile, Bitmap& bitmap, Arena& arena) {
    const ptrdiff_t rowBytes = ptrdiff_t(bitmap.rowBytes());
    // The bitmap row of the tile's lowest row; rows above it come before it.
    uint8_t* const row0 = bitmap.data() + (area.top() - 1 - tile.y) * rowBytes + (tile.x - area.x) * 4;
    if (node.evalToRGBA8(tile, row0, -rowBytes, arena)) return;
    ArenaScope scope(arena);
    Planes p = arena.planes(tile.w, tile.h);
    detail::evalClipped(node, tile, p, arena);
    for (int64_t j = 0; j < tile.h; ++j)
        detail::kernels::storeRGBA8(p.row(0, j), p.row(1, j), p.row(2, j), p.row(3, j), tile.w, row0 - j * rowBytes);
}

} // namespace

CIContext::CIContext() = default;
CIContext::~CIContext() = default;

CIContextRef CIContext::context() { return CIContextRef(new CIContext()); }

CIContextRef CIContext::sharedContext() {
    std::lock_guard<std::mutex> lock(sharedMutex());
    CIContextRef& slot = sharedSlot();
    if (!slot) slot = context();
    return slot;
}

void CIContext::resetSharedContext() {
    CIContextRef released;
    {
        std::lock_guard<std::mutex> lock(sharedMutex());
        released = std::move(sharedSlot());
    }
    // Freed here, outside the lock; a render still running holds its own reference.
}

CIRect CIContext::imageExtent(const CIImageRef& image) { return image->extent(); }

std::unique_ptr<CIContext::ArenaSet> CIContext::takeArenas() {
    std::unique_ptr<ArenaSet> set;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!spare_.empty()) {
            set = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    if (!set) set = std::make_unique<ArenaSet>();
    const size_t threads = size_t(std::max(1, omp_get_max_threads()));
    while (set->arenas.size() < threads) set->arenas.push_back(std::make_unique<Arena>());
    return set;
}

void CIContext::giveBackArenas(std::unique_ptr<ArenaSet> set) {
    std::lock_guard<std::mutex> lock(mutex_);
    spare_.push_back(std::move(set));
}

BitmapRef CIContext::createCGImage(const CIImageRef& image, const CIRect& fromRect, const RenderControl* control) {
    if (!image) {
        Log::message("CIContext: no image to render");
        return nullptr;
    }
    const ImageNode& node = *image->node();
    const IRect area = IRect::integral(fromRect).intersect(node.extent());
    if (area.infinite || area.empty()) {
        Log::message("CIContext: nothing to render (empty or infinite area)");
        return nullptr;
    }
    if (area.w > INT32_MAX || area.h > INT32_MAX || area.w * area.h > Bitmap::kMaxPixels) {
        Log::format("CIContext: %lldx%lld pixels are too many for a bitmap", static_cast<long long>(area.w),
                    static_cast<long long>(area.h));
        return nullptr;
    }
    BitmapRef bitmap = Bitmap::createUninitialized(int(area.w), int(area.h));
    if (!bitmap) {
        Log::format("CIContext: no memory for a %lldx%lld bitmap", static_cast<long long>(area.w),
                    static_cast<long long>(area.h));
        return nullptr;
    }
    return renderRGBA8(node, area, *bitmap, control) ? bitmap : nullptr;
}

bool CIContext::renderInto(const CIImageRef& image, Bitmap& into, const RenderControl* control) {
    if (!image) {
        Log::message("CIContext: no image to render");
        return false;
    }
    const ImageNode& node = *image->node();
    const IRect area = IRect::integral(image->extent()).intersect(node.extent());
    if (area.infinite || area.empty() || area.w != into.width() || area.h != into.height()) {
        Log::message("CIContext: the picture and the bitmap differ in size");
        return false;
    }
    return renderRGBA8(node, area, into, control);
}

bool CIContext::renderRGBA8(const ImageNode& node, const IRect& area, Bitmap& bitmap, const RenderControl* control) {
    const CIContextRef self = shared_from_this();  // alive until the render ends
    if (control && control->cancelled()) return false;
    auto arenas = takeArenas();
    const RenderOutcome outcome = forEachTile(node.hasAreaOp(), area, arenas->arenas, control,
                                              [&](const IRect& tile, Arena& arena) {
                                                  tileToRGBA8(node, area, tile, bitmap, arena);
                                              });
    giveBackArenas(std::move(arenas));
    if (outcome == RenderOutcome::OutOfMemory) Log::message("CIContext: out of memory while rendering");
    return outcome == RenderOutcome::Done;
}

bool CIContext::renderChainInto(const std::vector<CIImageRef>& images, const std::vector<Bitmap*>& into,
                                const RenderControl* control) {
    if (images.empty() || images.size() != into.size()) {
        Log::message("CIContext: a chain needs one bitmap per picture");
        return false;
    }
    const IRect area = images.front() ? images.front()->node()->extent() : IRect{};
    bool areaOp = false;
    for (size_t k = 0; k < images.size(); ++k) {
        if (!images[k] || !into[k] || !(images[k]->node()->extent() == area) || area.infinite || area.empty() ||
            area.w != into[k]->width() || area.h != into[k]->height()) {
            Log::message("CIContext: the pictures of a chain and their bitmaps differ in size");
            return false;
        }
        areaOp = areaOp || images[k]->node()->hasAreaOp();
    }
    const CIContextRef self = shared_from_this();
    if (control && control->cancelled()) return false;
    auto arenas = takeArenas();
    // Each picture's tile is made right after the one it reads, while that
    // is still in the processor's cache.
    const RenderOutcome outcome = forEachTile(areaOp, area, arenas->arenas, control,
                                              [&](const IRect& tile, Arena& arena) {
                                                  for (size_t k = 0; k < images.size(); ++k)
                                                      tileToRGBA8(*images[k]->node(), area, tile, *into[k], arena);
                                              });
    giveBackArenas(std::move(arenas));
    if (outcome == RenderOutcome::OutOfMemory) Log::message("CIContext: out of memory while rendering");
    return outcome == RenderOutcome::Done;
}

bool CIContext::render(const CIImageRef& image, float* toBitmap, size_t rowBytes, const CIRect& bounds) {
    if (!image || !toBitmap) {
        Log::message("CIContext: no image to render");
        return false;
    }
    const IRect area = IRect::integral(bounds);
    if (area.infinite || area.empty() || rowBytes < size_t(area.w) * 4 * sizeof(float)) {
        Log::message("CIContext: nothing to render (empty area or short rows)");
        return false;
    }
    const ImageNode& node = *image->node();
    auto at = [&](int64_t x, int64_t y) {
        return reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(toBitmap) +
                                        (area.top() - 1 - y) * ptrdiff_t(rowBytes)) +
               (x - area.x) * 4;
    };
    const CIContextRef self = shared_from_this();
    auto arenas = takeArenas();
    const RenderOutcome ok = renderTiles(
        node, area, arenas->arenas, nullptr, [](const IRect&, Arena&) { return false; },
        [&](const IRect& tile, const Planes& p) {
            for (int64_t j = 0; j < tile.h; ++j)
                detail::kernels::storeRGBAf(p.row(0, j), p.row(1, j), p.row(2, j), p.row(3, j), tile.w,
                                            at(tile.x, tile.y + j));
        });
    giveBackArenas(std::move(arenas));
    if (ok != RenderOutcome::Done) Log::message("CIContext: out of memory while rendering");
    return ok == RenderOutcome::Done;
}

} // namespace halvane
