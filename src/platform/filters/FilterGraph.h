#pragma once

// Inner workings of the filter graph: pixel rectangles, float tile buffers, the
// per-thread scratch arena and the node interface every image and filter
// output implements. Not for use outside the filter platform and its tests.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/filters/CIRect.h"

namespace halvane::detail {

// Finite extents stay inside +-kMaxCoord so that sizes and areas fit int64
// without overflow checks everywhere.
constexpr int64_t kMaxCoord = int64_t(1) << 29;

// An integral rectangle in Core Image space (y up), or the infinite plane.
struct IRect {
    int64_t x = 0, y = 0, w = 0, h = 0;
    bool infinite = false;

    static IRect make(int64_t x, int64_t y, int64_t w, int64_t h) { return {x, y, w, h, false}; }
    static IRect plane() { return {0, 0, 0, 0, true}; }
    bool empty() const { return !infinite && (w <= 0 || h <= 0); }
    int64_t right() const { return x + w; }
    int64_t top() const { return y + h; }
    int64_t area() const { return empty() ? 0 : w * h; }

    IRect intersect(const IRect& o) const;
    IRect unite(const IRect& o) const;
    bool contains(const IRect& o) const;
    IRect expanded(int64_t d) const;
    bool operator==(const IRect& o) const {
        if (infinite || o.infinite) return infinite == o.infinite;
        if (empty() && o.empty()) return true;
        return x == o.x && y == o.y && w == o.w && h == o.h;
    }

    CIRect toCIRect() const;
    // Rounded outward (floor origin, ceil far edge) and clamped to +-kMaxCoord;
    // empty for empty or non-finite input.
    static IRect integral(const CIRect& r);
};

// A tile of premultiplied float RGBA as four planes. Pixel (i, j) of channel k
// is c[k][j * stride + i]; row j is Core Image row tile.y + j (bottom row first).
struct Planes {
    float* c[4] = {nullptr, nullptr, nullptr, nullptr};
    ptrdiff_t stride = 0;

    float* row(int k, int64_t j) const { return c[k] + j * stride; }
    Planes offset(int64_t dx, int64_t dy) const {
        Planes p = *this;
        for (auto& ch : p.c) ch += dy * stride + dx;
        return p;
    }
};

// Bump allocator for tile buffers. One per thread; released to a mark after
// every tile, so a render allocates only while its buffers first grow.
class Arena {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // n floats, 64-byte aligned, uninitialised.
    float* floats(size_t n);
    Planes planes(int64_t w, int64_t h);

    struct Mark {
        size_t block = 0;
        size_t used = 0;
    };
    Mark mark() const { return {current_, blocks_.empty() ? 0 : blocks_[current_].used}; }
    void release(Mark m);
    size_t reservedBytes() const;

private:
    struct Free {
        void operator()(std::byte* p) const;
    };
    struct Block {
        std::unique_ptr<std::byte, Free> memory;
        size_t size = 0;
        size_t used = 0;
    };
    std::vector<Block> blocks_;
    size_t current_ = 0;
};

class ArenaScope {
public:
    explicit ArenaScope(Arena& a) : arena_(a), mark_(a.mark()) {}
    ~ArenaScope() { arena_.release(mark_); }
    ArenaScope(const ArenaScope&) = delete;
    ArenaScope& operator=(const ArenaScope&) = delete;

private:
    Arena& arena_;
    Arena::Mark mark_;
};

// The different node kinds a render may recognise for a fused fast path.
enum class NodeKind { Other, Source8, Cube, Overlay, Constant };

// One node of the lazy image graph. Immutable once made.
class ImageNode {
public:
    ImageNode(IRect extent, bool hasAreaOp) : extent_(extent), hasAreaOp_(hasAreaOp) {}
    virtual ~ImageNode() = default;

    const IRect& extent() const { return extent_; }
    // True when this node or one before it reads neighbourhoods (blur,
    // resampling): renders then use taller tiles.
    bool hasAreaOp() const { return hasAreaOp_; }
    virtual NodeKind kind() const { return NodeKind::Other; }

    // Writes the tile (which lies inside the extent) into out.
    virtual void eval(const IRect& tile, const Planes& out, Arena& arena) const = 0;

    // Writes the tile straight into 8-bit RGBA rows (rowBytes may be negative
    // to go upwards); false when this node has no such path for the tile.
    virtual bool evalToRGBA8(const IRect&, uint8_t*, ptrdiff_t, Arena&) const { return false; }

private:
    IRect extent_;
    bool hasAreaOp_;
};

using NodeRef = std::shared_ptr<const ImageNode>;

// Evaluates any tile: clear outside the node's extent.
void evalClipped(const ImageNode& node, const IRect& tile, const Planes& out, Arena& arena);
// Sets the tile's four planes to one value per channel.
void fillPlanes(const Planes& out, int64_t w, int64_t h, const float value[4]);

// Calls fn(r, g, b, a, n, row) once for the whole tile when its rows are
// contiguous, else once per row (row = -1 in the contiguous case).
template <class Fn>
inline void forEachSpan(const Planes& p, int64_t w, int64_t h, Fn&& fn) {
    if (p.stride == w) {
        fn(p.c[0], p.c[1], p.c[2], p.c[3], w * h, int64_t(-1));
        return;
    }
    for (int64_t j = 0; j < h; ++j) fn(p.row(0, j), p.row(1, j), p.row(2, j), p.row(3, j), w, j);
}

} // namespace halvane::detail
