#include "platform/image/Orientation.h"

#include <algorithm>
#include <cstring>

namespace halvane {

BitmapRef applyOrientation(const Bitmap& stored, int orientation) {
    if (orientation < 2 || orientation > 8) return stored.clone();
    const int w = stored.width();
    const int h = stored.height();
    const bool swap = orientation >= 5;
    BitmapRef out = Bitmap::createUninitialized(swap ? h : w, swap ? w : h);
    if (!out) return nullptr;
    out->setMetadata(stored.metadata());

    const auto* src = reinterpret_cast<const uint32_t*>(stored.data());
    auto* dst = reinterpret_cast<uint32_t*>(out->data());
    const int ow = out->width();

    // Destination index of stored pixel (x, y) is (dy * ow + dx); written as a
    // start and two steps so the inner loop is one add per pixel.
    //   dx, dy as functions of x, y for each code:
    //   2: (w-1-x, y)  3: (w-1-x, h-1-y)  4: (x, h-1-y)
    //   5: (y, x)      6: (h-1-y, x)      7: (h-1-y, w-1-x)  8: (y, w-1-x)
    auto destIndex = [&](int x, int y) -> int64_t {
        int dx = 0, dy = 0;
        switch (orientation) {
        case 2: dx = w - 1 - x; dy = y; break;
        case 3: dx = w - 1 - x; dy = h - 1 - y; break;
        case 4: dx = x; dy = h - 1 - y; break;
        case 5: dx = y; dy = x; break;
        case 6: dx = h - 1 - y; dy = x; break;
        case 7: dx = h - 1 - y; dy = w - 1 - x; break;
        default: dx = y; dy = w - 1 - x; break;
        }
        return int64_t(dy) * ow + dx;
    };
    const int64_t origin = destIndex(0, 0);
    const int64_t stepX = (w > 1 ? destIndex(1, 0) : origin + (swap ? ow : 1)) - origin;
    const int64_t stepY = (h > 1 ? destIndex(0, 1) : origin + (swap ? 1 : ow)) - origin;

    if (orientation == 4) {
        // Whole rows move: a plain row copy.
#pragma omp parallel for schedule(static) if (int64_t(w) * h > (1 << 18))
        for (int y = 0; y < h; ++y)
            std::memcpy(out->row(h - 1 - y), stored.row(y), stored.rowBytes());
        return out;
    }

    // Tiles keep both the reads and the scattered writes in cache.
    constexpr int kTile = 64;
    const int tilesX = (w + kTile - 1) / kTile;
    const int tilesY = (h + kTile - 1) / kTile;
#pragma omp parallel for schedule(static) if (int64_t(w) * h > (1 << 18))
    for (int t = 0; t < tilesX * tilesY; ++t) {
        const int x0 = (t % tilesX) * kTile;
        const int y0 = (t / tilesX) * kTile;
        const int x1 = std::min(w, x0 + kTile);
        const int y1 = std::min(h, y0 + kTile);
        for (int y = y0; y < y1; ++y) {
            const uint32_t* s = src + int64_t(y) * w;
            int64_t d = origin + int64_t(y) * stepY + int64_t(x0) * stepX;
            for (int x = x0; x < x1; ++x, d += stepX) dst[d] = s[x];
        }
    }
    return out;
}

} // namespace halvane
