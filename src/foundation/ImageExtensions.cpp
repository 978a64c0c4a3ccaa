#include "foundation/ImageExtensions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Log.h"
#include "platform/image/Orientation.h"
#include "platform/image/Resample.h"

namespace halvane {

int canvasExtent(double value) {
    if (!std::isfinite(value) || value <= 0 || value > double(Bitmap::kMaxPixels)) return 0;
    return int(std::ceil(value - 1e-6));
}

namespace {

constexpr char kCouldNotScale[] = "could not scale image";


BitmapRef failScaling() {
    Log::message(kCouldNotScale);
    return nullptr;
}

// Source-over of a premultiplied picture onto the canvas at (ox, oy), clipped.
void drawOver(Bitmap& canvas, const Bitmap& image, int ox, int oy) {
    const int x0 = std::max(0, ox);
    const int y0 = std::max(0, oy);
    const int x1 = int(std::min<int64_t>(canvas.width(), int64_t(ox) + image.width()));
    const int y1 = int(std::min<int64_t>(canvas.height(), int64_t(oy) + image.height()));
    if (x0 >= x1 || y0 >= y1) return;
#pragma omp parallel for schedule(static) if (int64_t(x1 - x0) * (y1 - y0) > (1 << 18))
    for (int y = y0; y < y1; ++y) {
        const uint8_t* s = image.pixel(x0 - ox, y - oy);
        uint8_t* d = canvas.pixel(x0, y);
        for (int x = x0; x < x1; ++x, s += 4, d += 4) {
            const unsigned a = s[3];
            if (a == 255) {
                std::memcpy(d, s, 4);
            } else if (a != 0) {
                const unsigned keep = 255 - a;
                for (int c = 0; c < 4; ++c) d[c] = uint8_t(s[c] + (d[c] * keep + 127) / 255);
            }
        }
    }
}

BitmapRef rotateArbitrary(const Bitmap& image, double degrees) {
    const double radians = degrees * M_PI / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const int w = image.width();
    const int h = image.height();
    const int outW = canvasExtent(std::fabs(w * c) + std::fabs(h * s));
    const int outH = canvasExtent(std::fabs(w * s) + std::fabs(h * c));
    BitmapRef out = Bitmap::createUninitialized(outW, outH);
    if (!out) return nullptr;
    out->setMetadata(image.metadata());

    auto fetch = [&](int x, int y, float* px) {
        if (x < 0 || y < 0 || x >= w || y >= h) return; // transparent outside
        const uint8_t* p = image.pixel(x, y);
        for (int k = 0; k < 4; ++k) px[k] = p[k];
    };
#pragma omp parallel for schedule(static) if (int64_t(outW) * outH > (1 << 16))
    for (int y = 0; y < outH; ++y) {
        uint8_t* d = out->row(y);
        const double dy = y + 0.5 - outH / 2.0;
        for (int x = 0; x < outW; ++x, d += 4) {
            const double dx = x + 0.5 - outW / 2.0;
            // Inverse of the clockwise turn (y grows downwards).
            const double sx = c * dx + s * dy + w / 2.0 - 0.5;
            const double sy = -s * dx + c * dy + h / 2.0 - 0.5;
            const double fx = std::floor(sx);
            const double fy = std::floor(sy);
            const int ix = int(fx);
            const int iy = int(fy);
            if (ix < -1 || iy < -1 || ix >= w || iy >= h) {
                std::memset(d, 0, 4);
                continue;
            }
            const float tx = float(sx - fx);
            const float ty = float(sy - fy);
            float p00[4] = {}, p10[4] = {}, p01[4] = {}, p11[4] = {};
            fetch(ix, iy, p00);
            fetch(ix + 1, iy, p10);
            fetch(ix, iy + 1, p01);
            fetch(ix + 1, iy + 1, p11);
            for (int k = 0; k < 4; ++k) {
                const float top = p00[k] + (p10[k] - p00[k]) * tx;
                const float bottom = p01[k] + (p11[k] - p01[k]) * tx;
                d[k] = uint8_t(std::clamp(top + (bottom - top) * ty, 0.0f, 255.0f) + 0.5f);
            }
        }
    }
    return out;
}

} // namespace

BitmapRef imageAtRect(const Bitmap& image, const PixelRect& rect) {
    if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) ||
        !std::isfinite(rect.height))
        return nullptr;
    // A negative size means the rectangle runs the other way.
    double left = std::min(rect.x, rect.x + rect.width);
    double top = std::min(rect.y, rect.y + rect.height);
    double right = std::max(rect.x, rect.x + rect.width);
    double bottom = std::max(rect.y, rect.y + rect.height);
    left = std::max(std::floor(left), 0.0);
    top = std::max(std::floor(top), 0.0);
    right = std::min(std::ceil(right), double(image.width()));
    bottom = std::min(std::ceil(bottom), double(image.height()));
    if (right <= left || bottom <= top) return nullptr;
    const int x0 = int(left), y0 = int(top);
    const int w = int(right) - x0, h = int(bottom) - y0;
    BitmapRef out = Bitmap::createUninitialized(w, h);
    if (!out) return nullptr;
    out->setMetadata(image.metadata());
    for (int y = 0; y < h; ++y) std::memcpy(out->row(y), image.pixel(x0, y0 + y), size_t(w) * 4);
    return out;
}

BitmapRef imageByScalingProportionallyToMinimumSize(const Bitmap& image, const PixelSize& size) {
    const int width = canvasExtent(size.width);
    const int height = canvasExtent(size.height);
    if (width == 0 || height == 0) return failScaling();
    if (width == image.width() && height == image.height()) return image.clone();
    const double scale = std::max(double(width) / image.width(), double(height) / image.height());
    const double srcW = width / scale;
    const double srcH = height / scale;
    BitmapRef out = Bitmap::createUninitialized(width, height);
    if (!out) return failScaling();
    out->setMetadata(image.metadata());
    if (!resampleInto(image, (image.width() - srcW) / 2.0, (image.height() - srcH) / 2.0, srcW, srcH, *out, 0, 0,
                      width, height))
        return failScaling();
    return out;
}

BitmapRef imageByScalingProportionallyToSize(const Bitmap& image, const PixelSize& size) {
    const int width = canvasExtent(size.width);
    const int height = canvasExtent(size.height);
    if (width == 0 || height == 0) return failScaling();
    if (width == image.width() && height == image.height()) return image.clone();
    const double scale = std::min(double(width) / image.width(), double(height) / image.height());
    const int drawW = std::clamp(int(std::lround(image.width() * scale)), 1, width);
    const int drawH = std::clamp(int(std::lround(image.height() * scale)), 1, height);
    BitmapRef out = Bitmap::create(width, height);
    if (!out) return failScaling();
    out->setMetadata(image.metadata());
    if (!resampleInto(image, 0, 0, image.width(), image.height(), *out, (width - drawW) / 2, (height - drawH) / 2,
                      drawW, drawH))
        return failScaling();
    return out;
}

BitmapRef imageRotatedByDegrees(const Bitmap& image, double degrees) {
    if (!std::isfinite(degrees)) return nullptr;
    double turned = std::fmod(degrees, 360.0);
    if (turned < 0) turned += 360.0;
    const double quarters = std::round(turned / 90.0);
    if (std::fabs(turned - quarters * 90.0) < 1e-9) {
        switch (int(quarters) % 4) {
        case 0: return image.clone();
        case 1: return applyOrientation(image, 6); // a quarter turn clockwise
        case 2: return applyOrientation(image, 3);
        default: return applyOrientation(image, 8);
        }
    }
    return rotateArbitrary(image, turned);
}

BitmapRef imageWithImage(const Bitmap& image, const PixelSize& size, double scale) {
    if (!std::isfinite(scale) || scale <= 0) return nullptr;
    const int width = canvasExtent(size.width * scale);
    const int height = canvasExtent(size.height * scale);
    if (width == 0 || height == 0) return nullptr;
    return resample(image, width, height);
}

BitmapRef mergeImage(const BitmapRef& small, const PixelPoint& position, const BitmapRef& large) {
    if (!small && !large) return nullptr;
    const int width = std::max(small ? small->width() : 0, large ? large->width() : 0);
    const int height = std::max(small ? small->height() : 0, large ? large->height() : 0);
    BitmapRef canvas = Bitmap::create(width, height);
    if (!canvas) return nullptr;
    if (large) {
        canvas->setMetadata(large->metadata());
        drawOver(*canvas, *large, 0, 0);
    }
    if (small && std::isfinite(position.x) && std::isfinite(position.y)) {
        const double left = std::trunc(position.x - small->width() / 2.0);
        const double top = std::trunc(position.y - small->height() / 2.0);
        if (std::fabs(left) < 1e9 && std::fabs(top) < 1e9) drawOver(*canvas, *small, int(left), int(top));
    }
    return canvas;
}

// Null-tolerant forms: a missing picture gives a missing result, as a message
// to nothing would.
BitmapRef imageAtRect(const BitmapRef& image, const PixelRect& rect) {
    return image ? imageAtRect(*image, rect) : nullptr;
}
BitmapRef imageByScalingProportionallyToMinimumSize(const BitmapRef& image, const PixelSize& size) {
    return image ? imageByScalingProportionallyToMinimumSize(*image, size) : failScaling();
}
BitmapRef imageByScalingProportionallyToSize(const BitmapRef& image, const PixelSize& size) {
    return image ? imageByScalingProportionallyToSize(*image, size) : failScaling();
}
BitmapRef imageRotatedByDegrees(const BitmapRef& image, double degrees) {
    return image ? imageRotatedByDegrees(*image, degrees) : nullptr;
}
BitmapRef imageWithImage(const BitmapRef& image, const PixelSize& size, double scale) {
    return image ? imageWithImage(*image, size, scale) : nullptr;
}

} // namespace halvane
