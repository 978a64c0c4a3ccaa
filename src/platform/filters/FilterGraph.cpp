#include "platform/filters/FilterGraph.h"

#include <cmath>
#include <cstdlib>
#include <new>

namespace halvane::detail {

IRect IRect::intersect(const IRect& o) const {
    if (infinite) return o;
    if (o.infinite) return *this;
    int64_t x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    int64_t x1 = std::min(right(), o.right()), y1 = std::min(top(), o.top());
    if (x1 <= x0 || y1 <= y0) return make(x0, y0, 0, 0);
    return make(x0, y0, x1 - x0, y1 - y0);
}

IRect IRect::unite(const IRect& o) const {
    if (infinite || o.infinite) return plane();
    if (empty()) return o;
    if (o.empty()) return *this;
    int64_t x0 = std::min(x, o.x), y0 = std::min(y, o.y);
    int64_t x1 = std::max(right(), o.right()), y1 = std::max(top(), o.top());
    return make(x0, y0, x1 - x0, y1 - y0);
}

bool IRect::contains(const IRect& o) const {
    if (infinite) return true;
    if (o.infinite) return false;
    if (o.empty()) return true;
    return o.x >= x && o.y >= y && o.right() <= right() && o.top() <= top();
}

IRect IRect::expanded(int64_t d) const {
    if (infinite || empty()) return *this;
    return make(x - d, y - d, w + 2 * d, h + 2 * d);
}

CIRect IRect::toCIRect() const {
    if (infinite) return CIRect::infiniteRect();
    if (empty()) return CIRect::make(double(x), double(y), 0.0, 0.0);
    return CIRect::make(double(x), double(y), double(w), double(h));
}

IRect IRect::integral(const CIRect& r) {
    if (r.infinite) return plane();
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) || !std::isfinite(r.height) ||
        r.width <= 0.0 || r.height <= 0.0)
        return make(0, 0, 0, 0);
    const double lim = double(kMaxCoord);
    double x0 = std::clamp(std::floor(r.x), -lim, lim), y0 = std::clamp(std::floor(r.y), -lim, lim);
    double x1 = std::clamp(std::ceil(r.x + r.width), -lim, lim), y1 = std::clamp(std::ceil(r.y + r.height), -lim, lim);
    return make(int64_t(x0), int64_t(y0), int64_t(x1 - x0), int64_t(y1 - y0));
}

void Arena::Free::operator()(std::byte* p) const { std::free(p); }

float* Arena::floats(size_t n) {
    const size_t bytes = (n * sizeof(float) + 63) & ~size_t(63);
    while (current_ < blocks_.size()) {
        Block& b = blocks_[current_];
        if (b.size - b.used >= bytes) {
            float* p = reinterpret_cast<float*>(b.memory.get() + b.used);
            b.used += bytes;
            return p;
        }
        if (current_ + 1 < blocks_.size()) {
            ++current_;
            blocks_[current_].used = 0;
        } else {
            break;
        }
    }
    // A new block, at least 4 MiB, aligned to 64 bytes.
    size_t size = std::max<size_t>(bytes, size_t(4) << 20);
    Block b;
    b.memory.reset(static_cast<std::byte*>(std::aligned_alloc(64, size)));
    if (!b.memory) throw std::bad_alloc();
    b.size = size;
    b.used = bytes;
    blocks_.push_back(std::move(b));
    current_ = blocks_.size() - 1;
    return reinterpret_cast<float*>(blocks_.back().memory.get());
}

Planes Arena::planes(int64_t w, int64_t h) {
    const size_t plane = (size_t(w) * size_t(h) + 15) & ~size_t(15);
    float* base = floats(plane * 4);
    Planes p;
    for (int k = 0; k < 4; ++k) p.c[k] = base + plane * size_t(k);
    p.stride = w;
    return p;
}

void Arena::release(Mark m) {
    if (blocks_.empty()) return;
    // Blocks after the mark stay allocated for reuse.
    current_ = m.block;
    blocks_[current_].used = m.used;
}

size_t Arena::reservedBytes() const {
    size_t total = 0;
    for (const Block& b : blocks_) total += b.size;
    return total;
}

void fillPlanes(const Planes& out, int64_t w, int64_t h, const float value[4]) {
    for (int k = 0; k < 4; ++k) {
        const float v = value[k];
        if (out.stride == w) {
            std::fill_n(out.c[k], w * h, v);
        } else {
            for (int64_t j = 0; j < h; ++j) std::fill_n(out.row(k, j), w, v);
        }
    }
}

void evalClipped(const ImageNode& node, const IRect& tile, const Planes& out, Arena& arena) {
    const IRect inside = tile.intersect(node.extent());
    if (inside == tile) {
        node.eval(tile, out, arena);
        return;
    }
    static const float kClear[4] = {0, 0, 0, 0};
    fillPlanes(out, tile.w, tile.h, kClear);
    if (!inside.empty()) node.eval(inside, out.offset(inside.x - tile.x, inside.y - tile.y), arena);
}

} // namespace halvane::detail
