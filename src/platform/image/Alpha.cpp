#include "platform/image/Alpha.h"

#include <algorithm>

namespace halvane {

void premultiplyAlpha(Bitmap& bitmap) {
    const int h = bitmap.height();
    const int w = bitmap.width();
#pragma omp parallel for schedule(static) if (int64_t(w) * h > (1 << 18))
    for (int y = 0; y < h; ++y) {
        uint8_t* p = bitmap.row(y);
        for (int x = 0; x < w; ++x, p += 4) {
            const unsigned a = p[3];
            if (a == 255) continue;
            p[0] = uint8_t((p[0] * a + 127) / 255);
            p[1] = uint8_t((p[1] * a + 127) / 255);
            p[2] = uint8_t((p[2] * a + 127) / 255);
        }
    }
}

void straightAlphaRow(const uint8_t* src, uint8_t* dst, int width, bool withAlpha) {
    if (!withAlpha) {
        for (int x = 0; x < width; ++x, src += 4, dst += 3) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        }
        return;
    }
    for (int x = 0; x < width; ++x, src += 4, dst += 4) {
        const unsigned a = src[3];
        for (int c = 0; c < 3; ++c) dst[c] = a == 0 ? 0 : uint8_t(std::min(255u, (src[c] * 255u + a / 2) / a));
        dst[3] = uint8_t(a);
    }
}

bool isOpaque(const Bitmap& bitmap) {
    const int w = bitmap.width();
    for (int y = 0; y < bitmap.height(); ++y) {
        const uint8_t* p = bitmap.row(y);
        for (int x = 0; x < w; ++x)
            if (p[x * 4 + 3] != 255) return false;
    }
    return true;
}

} // namespace halvane
