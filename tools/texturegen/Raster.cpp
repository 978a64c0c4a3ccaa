#include "Raster.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "Noise.h"
#include "Random.h"

namespace halvane::texturegen {

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
}

FloatImage::FloatImage(int width, int height, int channels) : width_(width), height_(height), channels_(channels) {
    size_t bytes = size_t(width) * size_t(height) * size_t(channels) * sizeof(float);
    size_t rounded = (std::max<size_t>(bytes, 1) + kHugePage - 1) / kHugePage * kHugePage;
    auto* p = static_cast<float*>(std::aligned_alloc(kHugePage, rounded));
    if (!p) throw std::bad_alloc();
    adviseHugePages(p, rounded);
    std::memset(p, 0, bytes);
    data_.reset(p);
}

void FloatImage::Free::operator()(float* p) const { std::free(p); }

void adviseHugePages(void* data, size_t bytes) {
    // Only whole huge pages inside the block; a hint, so failure is harmless.
    auto begin = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) / kHugePage * kHugePage;
    auto end = (reinterpret_cast<uintptr_t>(data) + bytes) / kHugePage * kHugePage;
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

namespace {

// Box widths (odd) whose three passes come closest to a Gaussian of sigma.
void boxesForGauss(float sigma, int radii[3]) {
    const int n = 3;
    float ideal = std::sqrt(12.0f * sigma * sigma / n + 1.0f);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    int upper = lower + 2;
    float mIdeal = (12.0f * sigma * sigma - float(n * lower * lower) - 4.0f * float(n * lower) - 3.0f * n) /
                   (-4.0f * float(lower) - 4.0f);
    int m = int(std::lround(mIdeal));
    for (int i = 0; i < n; ++i) radii[i] = ((i < m ? lower : upper) - 1) / 2;
}

void boxHorizontal(const float* src, float* dst, int width, int height, int r) {
    std::vector<float> line(size_t(width) + size_t(2 * r) + 1);
    const float scale = 1.0f / float(2 * r + 1);
    for (int y = 0; y < height; ++y) {
        const float* in = src + size_t(y) * size_t(width);
        float* out = dst + size_t(y) * size_t(width);
        // The row padded with its edge values, so the running sum needs no branches.
        for (int i = 0; i < width + 2 * r; ++i) line[size_t(i)] = in[std::clamp(i - r, 0, width - 1)];
        double sum = 0.0;
        for (int i = 0; i < 2 * r + 1; ++i) sum += line[size_t(i)];
        for (int x = 0; x < width; ++x) {
            out[x] = float(sum) * scale;
            if (x + 1 < width) sum += double(line[size_t(x + 2 * r + 1)]) - double(line[size_t(x)]);
        }
    }
}

void boxVertical(const float* src, float* dst, int width, int height, int r) {
    // Running sums for every column at once, walking down the rows: cache friendly.
    std::vector<double> sum(size_t(width), 0.0);
    const float scale = 1.0f / float(2 * r + 1);
    auto row = [&](int y) { return src + size_t(std::clamp(y, 0, height - 1)) * size_t(width); };
    for (int k = -r; k <= r; ++k) {
        const float* in = row(k);
        for (int x = 0; x < width; ++x) sum[size_t(x)] += in[x];
    }
    for (int y = 0; y < height; ++y) {
        float* out = dst + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) out[x] = float(sum[size_t(x)]) * scale;
        if (y + 1 < height) {
            const float* add = row(y + 1 + r);
            const float* remove = row(y - r);
            for (int x = 0; x < width; ++x) sum[size_t(x)] += double(add[x]) - double(remove[x]);
        }
    }
}

inline float bspline(float t) {
    t = std::fabs(t);
    if (t < 1.0f) return (4.0f - 6.0f * t * t + 3.0f * t * t * t) / 6.0f;
    if (t < 2.0f) {
        float u = 2.0f - t;
        return u * u * u / 6.0f;
    }
    return 0.0f;
}

struct Taps {
    std::vector<int> first;     // first source index per output index
    std::vector<float> weights; // `count` weights per output index
    int count = 0;
};

// Resampling weights along one axis; the kernel widens when reducing.
Taps makeTaps(int inSize, int outSize) {
    Taps taps;
    float ratio = float(inSize) / float(outSize);
    float support = 2.0f * std::max(1.0f, ratio);
    taps.count = int(std::ceil(2.0f * support)) + 1;
    taps.first.resize(size_t(outSize));
    taps.weights.resize(size_t(outSize) * size_t(taps.count));
    for (int o = 0; o < outSize; ++o) {
        float centre = (float(o) + 0.5f) * ratio - 0.5f;
        int first = int(std::floor(centre - support)) + 1;
        taps.first[size_t(o)] = first;
        float total = 0.0f;
        for (int k = 0; k < taps.count; ++k) {
            float w = bspline((float(first + k) - centre) / std::max(1.0f, ratio));
            taps.weights[size_t(o) * size_t(taps.count) + size_t(k)] = w;
            total += w;
        }
        for (int k = 0; k < taps.count; ++k) taps.weights[size_t(o) * size_t(taps.count) + size_t(k)] /= total;
    }
    return taps;
}

} // namespace

void gaussianBlur(FloatImage& image, float sigma) {
    if (sigma < 0.3f) return;
    int radii[3];
    boxesForGauss(sigma, radii);
    FloatImage scratch(image.width(), image.height(), 1);
    for (int c = 0; c < image.channels(); ++c) {
        float* p = image.plane(c);
        for (int r : radii) {
            if (r <= 0) continue;
            boxHorizontal(p, scratch.plane(0), image.width(), image.height(), r);
            boxVertical(scratch.plane(0), p, image.width(), image.height(), r);
        }
    }
}

FloatImage resizeSmooth(const FloatImage& image, int width, int height) {
    FloatImage out(width, height, image.channels());
    Taps tx = makeTaps(image.width(), width);
    Taps ty = makeTaps(image.height(), height);
    FloatImage rowsImage(width, image.height(), 1);
    float* rows = rowsImage.plane(0);
    for (int c = 0; c < image.channels(); ++c) {
        const float* in = image.plane(c);
        // Horizontal pass into `rows` (source height), then vertical into the output.
        for (int y = 0; y < image.height(); ++y) {
            const float* src = in + size_t(y) * size_t(image.width());
            float* dst = rows + size_t(y) * size_t(width);
            for (int x = 0; x < width; ++x) {
                const float* w = &tx.weights[size_t(x) * size_t(tx.count)];
                int first = tx.first[size_t(x)];
                float sum = 0.0f;
                for (int k = 0; k < tx.count; ++k) sum += w[k] * src[std::clamp(first + k, 0, image.width() - 1)];
                dst[x] = sum;
            }
        }
        float* o = out.plane(c);
        for (int y = 0; y < height; ++y) {
            float* dst = o + size_t(y) * size_t(width);
            const float* w = &ty.weights[size_t(y) * size_t(ty.count)];
            int first = ty.first[size_t(y)];
            for (int k = 0; k < ty.count; ++k) {
                const float* src = rows + size_t(std::clamp(first + k, 0, image.height() - 1)) * size_t(width);
                float wk = w[k];
                if (wk == 0.0f) continue;
                for (int x = 0; x < width; ++x) dst[x] += wk * src[x];
            }
        }
    }
    return out;
}

BitmapRef toBitmap(const FloatImage& image, bool dither, uint64_t ditherSeed) {
    BitmapRef bitmap = Bitmap::createUninitialized(image.width(), image.height());
    if (!bitmap) return nullptr;
    adviseHugePages(bitmap->data(), bitmap->byteCount());
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const float* in[3];
        for (int c = 0; c < 3; ++c)
            in[c] = image.plane(image.channels() == 1 ? 0 : c) + size_t(y) * size_t(width);
        uint8_t* out = bitmap->row(y);
        for (int x = 0; x < width; ++x, out += 4) {
            // One hash gives six 10-bit uniforms: two per channel make a triangular dither.
            uint64_t h = dither ? mix64(ditherSeed ^ (uint64_t(y) << 32 | uint64_t(x))) : 0;
            for (int c = 0; c < 3; ++c) {
                float v = std::min(in[c][x] * 255.0f, 255.0f);
                if (!(v > 0.0f)) {
                    out[c] = 0;
                    continue;
                }
                float a = float((h >> (20 * c)) & 1023) * (1.0f / 1024.0f);
                float b = float((h >> (20 * c + 10)) & 1023) * (1.0f / 1024.0f);
                // Full dither only above one step, so the faintest tails fade to black.
                float noise = dither ? (a + b - 1.0f) * std::min(v, 1.0f) : 0.0f;
                out[c] = uint8_t(std::clamp(int(v + noise + 0.5f), 0, 255));
            }
            out[3] = 255;
        }
    }
    return bitmap;
}

FloatImage coverDownscale(const FloatImage& image, int width, int height, bool keepPeaks) {
    FloatImage out(width, height, image.channels());
    double scale = std::max(double(width) / image.width(), double(height) / image.height());
    double regionW = width / scale;
    double regionH = height / scale;
    double left = (image.width() - regionW) / 2.0;
    double top = (image.height() - regionH) / 2.0;
    for (int y = 0; y < height; ++y) {
        int y0 = std::clamp(int(std::floor(top + y / scale)), 0, image.height() - 1);
        int y1 = std::clamp(int(std::ceil(top + (y + 1) / scale)), y0 + 1, image.height());
        for (int x = 0; x < width; ++x) {
            int x0 = std::clamp(int(std::floor(left + x / scale)), 0, image.width() - 1);
            int x1 = std::clamp(int(std::ceil(left + (x + 1) / scale)), x0 + 1, image.width());
            for (int c = 0; c < image.channels(); ++c) {
                double sum = 0.0;
                float peak = 0.0f;
                for (int sy = y0; sy < y1; ++sy) {
                    const float* row = image.plane(c) + size_t(sy) * size_t(image.width());
                    for (int sx = x0; sx < x1; ++sx) {
                        sum += row[sx];
                        peak = std::max(peak, row[sx]);
                    }
                }
                float mean = float(sum / double((y1 - y0) * (x1 - x0)));
                // A speck much smaller than the output pixel would vanish in the mean;
                // keep it as a dimmer dot so sparse textures still read.
                out.at(c, x, y) = keepPeaks ? std::max(mean, 0.7f * peak) : mean;
            }
        }
    }
    return out;
}

void drawSegment(float* plane, int width, int height, float x0, float y0, float x1, float y1, float strokeWidth,
                 float value) {
    if (strokeWidth < 1.0f) {
        value *= strokeWidth;
        strokeWidth = 1.0f;
    }
    const float half = strokeWidth * 0.5f;
    const float reach = half + 1.0f;
    int bx0 = std::max(0, int(std::floor(std::min(x0, x1) - reach)));
    int bx1 = std::min(width - 1, int(std::ceil(std::max(x0, x1) + reach)));
    int by0 = std::max(0, int(std::floor(std::min(y0, y1) - reach)));
    int by1 = std::min(height - 1, int(std::ceil(std::max(y0, y1) + reach)));
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const float lengthSquared = std::max(dx * dx + dy * dy, 1e-12f);
    for (int y = by0; y <= by1; ++y) {
        float py = float(y) + 0.5f;
        float* row = plane + size_t(y) * size_t(width);
        for (int x = bx0; x <= bx1; ++x) {
            float px = float(x) + 0.5f;
            float t = std::clamp(((px - x0) * dx + (py - y0) * dy) / lengthSquared, 0.0f, 1.0f);
            float ex = px - (x0 + t * dx);
            float ey = py - (y0 + t * dy);
            float coverage = std::clamp(half + 0.5f - std::sqrt(ex * ex + ey * ey), 0.0f, 1.0f);
            row[x] = std::max(row[x], coverage * value);
        }
    }
}

void drawDisc(float* plane, int width, int height, float cx, float cy, float radius, float softness, float value) {
    if (radius < 0.5f) {
        // Too small to have a shape: a half-pixel dot carrying the same light.
        value *= (radius * radius) / 0.25f;
        radius = 0.5f;
    }
    softness = std::max(softness, 0.5f);
    const float reach = radius + softness + 1.0f;
    int bx0 = std::max(0, int(std::floor(cx - reach)));
    int bx1 = std::min(width - 1, int(std::ceil(cx + reach)));
    int by0 = std::max(0, int(std::floor(cy - reach)));
    int by1 = std::min(height - 1, int(std::ceil(cy + reach)));
    for (int y = by0; y <= by1; ++y) {
        float dy = float(y) + 0.5f - cy;
        float* row = plane + size_t(y) * size_t(width);
        for (int x = bx0; x <= bx1; ++x) {
            float dx = float(x) + 0.5f - cx;
            float d = std::sqrt(dx * dx + dy * dy);
            float coverage = smoothstep(radius + softness * 0.5f, radius - softness * 0.5f, d);
            row[x] = std::max(row[x], coverage * value);
        }
    }
}

void drawBlob(float* plane, int width, int height, float cx, float cy, float radius, float aspect, float angle,
              float irregularity, uint64_t seed, float softness, float value) {
    softness = std::max(softness, 0.5f);
    const float stretch = std::sqrt(std::max(aspect, 1.0f));
    const float reach = radius * stretch * (1.0f + irregularity) + softness + 1.0f;
    const float ca = std::cos(angle);
    const float sa = std::sin(angle);
    int bx0 = std::max(0, int(std::floor(cx - reach)));
    int bx1 = std::min(width - 1, int(std::ceil(cx + reach)));
    int by0 = std::max(0, int(std::floor(cy - reach)));
    int by1 = std::min(height - 1, int(std::ceil(cy + reach)));
    for (int y = by0; y <= by1; ++y) {
        float dy = float(y) + 0.5f - cy;
        float* row = plane + size_t(y) * size_t(width);
        for (int x = bx0; x <= bx1; ++x) {
            float dx = float(x) + 0.5f - cx;
            // Into the grain's own frame, squeezed so the stretch keeps the area.
            float u = (dx * ca + dy * sa) / stretch;
            float v = (-dx * sa + dy * ca) * stretch;
            float d = std::sqrt(u * u + v * v);
            if (d > reach) continue;
            float nx = d > 0.0f ? u / d : 0.0f;
            float ny = d > 0.0f ? v / d : 0.0f;
            float edge = radius * (1.0f + irregularity * gradientNoise(1.7f * nx + 3.1f, 1.7f * ny - 1.3f, seed));
            float coverage = smoothstep(edge + softness * 0.5f, edge - softness * 0.5f, d);
            row[x] = std::max(row[x], coverage * value);
        }
    }
}

} // namespace halvane::texturegen
