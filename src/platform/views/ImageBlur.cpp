/*
 * Approximates a Gaussian blur with three box blurs, each run over rows and then columns, on
 * premultiplied ARGB so that transparent pixels do not tint their neighbours. `boxLine` keeps a
 * running sum per channel as its window slides along the line. It writes into a separate buffer
 * because the source is still being read; the buffer is then copied back.
 */
#include "platform/views/ImageBlur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace halvane {

namespace {

// One box pass along a line of premultiplied ARGB pixels `stride` apart,
// written contiguously to dst.
void boxLine(const uint32_t* src, uint32_t* dst, int count, int stride, int r)
{
    // An empty line has nothing to read.
    if (count <= 0)
        return;
    const int window = 2 * r + 1;
    uint32_t sum[4] = {0, 0, 0, 0};
    // Indices outside the line are clamped, so the edge pixels are repeated rather than treated as
    // black.
    auto at = [&](int i) { return src[std::clamp(i, 0, count - 1) * stride]; };
    for (int i = -r; i <= r; ++i) {
        const uint32_t p = at(i);
        for (int c = 0; c < 4; ++c)
            sum[c] += (p >> (8 * c)) & 0xff;
    }
    for (int i = 0; i < count; ++i) {
        uint32_t out = 0;
        for (int c = 0; c < 4; ++c)
            out |= ((sum[c] + window / 2) / window) << (8 * c);
        dst[i] = out;
        const uint32_t add = at(i + r + 1);
        const uint32_t sub = at(i - r);
        for (int c = 0; c < 4; ++c)
            sum[c] += ((add >> (8 * c)) & 0xff) - ((sub >> (8 * c)) & 0xff);
    }
}

} // namespace

void ImageBlur::blur(QImage& image, double radius)
{
    if (radius < 0.5 || image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Three boxes of width w have variance 3 * (w^2 - 1) / 12; sigma = radius / 2.
    const double sigma = radius / 2.0;
    // Solving 3(w² − 1) / 12 = σ² gives w = √(4σ² + 1). For example, radius 10 gives σ 5, √101 ≈
    // 10.05, and r = round(4.52) = 5, which is a window of 11.
    const int r = std::max(1, static_cast<int>(std::lround((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0)));
    const int w = image.width();
    const int h = image.height();
    // Each line's length in bytes, divided by four, gives the step in pixels between rows.
    const int stride = static_cast<int>(image.bytesPerLine() / 4);
    std::vector<uint32_t> line(static_cast<std::size_t>(std::max(w, h)));
    auto* bits = reinterpret_cast<uint32_t*>(image.bits());
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            uint32_t* row = bits + static_cast<std::ptrdiff_t>(y) * stride;
            boxLine(row, line.data(), w, 1, r);
            std::copy(line.begin(), line.begin() + w, row);
        }
        for (int x = 0; x < w; ++x) {
            // A column is read with a stride of one row, then written back pixel by pixel.
            boxLine(bits + x, line.data(), h, stride, r);
            for (int y = 0; y < h; ++y)
                bits[static_cast<std::ptrdiff_t>(y) * stride + x] = line[static_cast<std::size_t>(y)];
        }
    }
}

QImage ImageBlur::blurredSmall(const QImage& image, double radius, int downscale)
{
    downscale = std::max(1, downscale);
    // Each side is kept at one pixel or more. For example, a 400×300 picture with downscale 4
    // becomes 100×75.
    QImage small = image.scaled(std::max(1, image.width() / downscale), std::max(1, image.height() / downscale),
                            Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The radius shrinks with the picture, so 20 becomes 5 at a quarter size.
    blur(small, radius / downscale);
    return small;
}

} // namespace halvane
