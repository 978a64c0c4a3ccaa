#include "layers/Halation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include <omp.h>

namespace halvane::Halation {

namespace {

// Where output row (or column) p samples the grid: cells i0 and i1 mixed by f.
struct Sample {
    int i0 = 0, i1 = 0;
    float f = 0;
};

Sample sampleAt(int p, int cell, int cells) {
    const double v = (p + 0.5) / cell - 0.5;
    Sample s;
    if (v <= 0) return s;
    s.i0 = int(std::floor(v));
    if (s.i0 >= cells - 1) {
        s.i0 = s.i1 = cells - 1;
        return s;
    }
    s.i1 = s.i0 + 1;
    s.f = float(v - s.i0);
    return s;
}

// Runs fn(begin, end) over parts of [begin, end) side by side. Inside a
// render's own parallel tiles a nested OpenMP team would get one thread, so
// the parts go to threads of their own there.
template <class Fn>
void forRows(int begin, int end, bool parallel, Fn&& fn) {
    int threads = 1;
    if (parallel) threads = omp_in_parallel() ? int(std::thread::hardware_concurrency()) : omp_get_max_threads();
    threads = std::clamp(threads, 1, std::max(1, end - begin));
    if (threads == 1) {
        fn(begin, end);
        return;
    }
    std::vector<std::thread> others;
    const int step = (end - begin + threads - 1) / threads;
    for (int t = 1; t < threads; ++t) {
        const int b = begin + t * step, e = std::min(end, b + step);
        if (b < e) others.emplace_back([&fn, b, e] { fn(b, e); });
    }
    fn(begin, std::min(end, begin + step));
    for (std::thread& thread : others) thread.join();
}

} // namespace

Geometry geometryFor(int width, int height) {
    Geometry g;
    g.width = std::max(width, 0);
    g.height = std::max(height, 0);
    g.sigma = kSigmaShare * std::max(g.width, g.height);
    g.cell = std::max(1, int(std::floor(g.sigma / kCellsPerSigma)));
    g.gridWidth = (g.width + g.cell - 1) / g.cell;
    g.gridHeight = (g.height + g.cell - 1) / g.cell;
    g.cellSigma = std::max(g.sigma / g.cell, 1e-3);
    g.radius = int(std::ceil(3.0 * g.cellSigma));
    g.kernel.resize(size_t(2 * g.radius + 1));
    double sum = 0;
    for (int k = -g.radius; k <= g.radius; ++k)
        sum += g.kernel[size_t(k + g.radius)] = std::exp(-double(k) * k / (2.0 * g.cellSigma * g.cellSigma));
    for (double& w : g.kernel) w /= sum;
    return g;
}

int marginRows(int width, int height) {
    const Geometry g = geometryFor(width, height);
    return (g.radius + 2) * g.cell;
}

bool develop(const uint8_t* in, size_t inRowBytes, int inTop, int inCount, int width, int height, double strength,
             int top, int count, uint8_t* out, size_t outRowBytes) {
    if (width <= 0 || height <= 0 || count <= 0 || top < 0 || top + count > height) return false;
    const Geometry g = geometryFor(width, height);
    const int c = g.cell, gw = g.gridWidth, gh = g.gridHeight, r = g.radius;
    // The grid rows this band samples, those their blur reads, and the rows
    // of pixels those are averaged from.
    const int b0 = sampleAt(top, c, gh).i0, b1 = sampleAt(top + count - 1, c, gh).i1;
    const int e0 = std::max(0, b0 - r), e1 = std::min(gh - 1, b1 + r);
    const int firstRow = e0 * c, endRow = std::min(height, (e1 + 1) * c);
    if (firstRow < inTop || endRow > inTop + inCount) return false;

    const bool parallel = int64_t(width) * count > (int64_t(1) << 16);
    // 1. The mean excess of each cell, then blurred along the rows.
    const int rows = e1 - e0 + 1;
    std::vector<float> blurredRows(size_t(rows) * size_t(gw));
    std::vector<float> kernel(g.kernel.begin(), g.kernel.end());
    // 1/a for each alpha (0 for a clear pixel, whose excess is 0).
    float reciprocal[256];
    reciprocal[0] = 0.0f;
    for (int a = 1; a < 256; ++a) reciprocal[a] = 1.0f / float(a);
    forRows(e0, e1 + 1, parallel, [&](int from, int to) {
        std::vector<float> sums(static_cast<size_t>(gw));
        std::vector<float> light(static_cast<size_t>(width));
        constexpr float t = float(kThreshold), scale = float(1.0 / (1.0 - kThreshold));
        for (int j = from; j < to; ++j) {
            std::fill(sums.begin(), sums.end(), 0.0f);
            const int y0 = j * c, y1 = std::min(height, y0 + c);
            for (int y = y0; y < y1; ++y) {
                const uint8_t* p = in + size_t(y - inTop) * inRowBytes;
                // The excess of each pixel, then summed cell by cell.
                for (int x = 0; x < width; ++x) {
                    const uint8_t* px = p + size_t(x) * 4;
                    const float luma = (0.2126f * px[0] + 0.7152f * px[1] + 0.0722f * px[2]) * reciprocal[px[3]];
                    light[size_t(x)] = std::min(1.0f, std::max(0.0f, (luma - t) * scale));
                }
                for (int i = 0; i < gw; ++i) {
                    const int x1 = std::min(width, (i + 1) * c);
                    float s = 0;
                    for (int x = i * c; x < x1; ++x) s += light[size_t(x)];
                    sums[size_t(i)] += s;
                }
            }
            for (int i = 0; i < gw; ++i) {
                const int cw = std::min(width, (i + 1) * c) - i * c;
                sums[size_t(i)] /= float(cw * (y1 - y0));
            }
            float* row = blurredRows.data() + size_t(j - e0) * size_t(gw);
            for (int i = 0; i < gw; ++i) {
                float s = 0;
                for (int k = -r; k <= r; ++k) s += kernel[size_t(k + r)] * sums[size_t(std::clamp(i + k, 0, gw - 1))];
                row[i] = s;
            }
        }
    });
    // 2. Blurred down the columns, for the grid rows sampled.
    std::vector<float> grid(size_t(b1 - b0 + 1) * size_t(gw));
    for (int j = b0; j <= b1; ++j) {
        float* row = grid.data() + size_t(j - b0) * size_t(gw);
        std::fill(row, row + gw, 0.0f);
        for (int k = -r; k <= r; ++k) {
            const float w = kernel[size_t(k + r)];
            const float* src = blurredRows.data() + size_t(std::clamp(j + k, 0, gh - 1) - e0) * size_t(gw);
            for (int i = 0; i < gw; ++i) row[i] += w * src[i];
        }
    }
    // 3. The halo sampled between cells, added to each pixel's headroom.
    std::vector<int> column0(static_cast<size_t>(width)), column1(static_cast<size_t>(width));
    std::vector<float> columnF(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        const Sample s = sampleAt(x, c, gw);
        column0[size_t(x)] = s.i0, column1[size_t(x)] = s.i1, columnF[size_t(x)] = s.f;
    }
    const float sr = float(strength * kGain * kRed), sg = float(strength * kGain * kGreen),
                sb = float(strength * kGain * kBlue);
    forRows(top, top + count, parallel, [&](int from, int to) {
        std::vector<float> halo(static_cast<size_t>(gw));
        std::vector<float> glow(static_cast<size_t>(width));
        for (int y = from; y < to; ++y) {
            const Sample s = sampleAt(y, c, gh);
            const float* g0 = grid.data() + size_t(s.i0 - b0) * size_t(gw);
            const float* g1 = grid.data() + size_t(s.i1 - b0) * size_t(gw);
            for (int i = 0; i < gw; ++i) halo[size_t(i)] = g0[i] * (1.0f - s.f) + g1[i] * s.f;
            const uint8_t* p = in + size_t(y - inTop) * inRowBytes;
            uint8_t* q = out + size_t(y - top) * outRowBytes;
            if (p != q) std::memcpy(q, p, size_t(width) * 4);
            // Rows beyond every halo's reach stay as they are.
            if (std::all_of(halo.begin(), halo.end(), [](float h) { return !(h > 0.0f); })) continue;
            for (int x = 0; x < width; ++x) {
                const float fx = columnF[size_t(x)];
                glow[size_t(x)] = halo[size_t(column0[size_t(x)])] * (1.0f - fx) + halo[size_t(column1[size_t(x)])] * fx;
            }
            // With no halo the amounts are 0 and each byte comes back as it was.
            for (int x = 0; x < width; ++x) {
                const float h = glow[size_t(x)];
                uint8_t* o = q + size_t(x) * 4;
                const float a = o[3];
                const float ar = std::min(1.0f, sr * h), ag = std::min(1.0f, sg * h), ab = std::min(1.0f, sb * h);
                o[0] = uint8_t(o[0] + (a - o[0]) * ar + 0.5f);
                o[1] = uint8_t(o[1] + (a - o[1]) * ag + 0.5f);
                o[2] = uint8_t(o[2] + (a - o[2]) * ab + 0.5f);
            }
        }
    });
    return true;
}

BitmapRef apply(const Bitmap& picture, double strength) {
    BitmapRef out = Bitmap::createUninitialized(picture.width(), picture.height());
    if (!out) return nullptr;
    if (!develop(picture.data(), picture.rowBytes(), 0, picture.height(), picture.width(), picture.height(), strength,
                 0, picture.height(), out->data(), out->rowBytes()))
        return nullptr;
    return out;
}

} // namespace halvane::Halation
