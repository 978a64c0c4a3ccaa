#include "platform/image/Resample.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/CancelToken.h"

namespace halvane {

namespace {

typedef float Pixel4 __attribute__((vector_size(16)));

// Catmull-Rom: interpolating, sharp, small overshoot (clamped on output).
float catmullRom(double x) {
    x = std::fabs(x);
    if (x < 1.0) return float((1.5 * x - 2.5) * x * x + 1.0);
    if (x < 2.0) return float(((-0.5 * x + 2.5) * x - 4.0) * x + 2.0);
    return 0.0f;
}

// For every output position along one axis: the first source index, how many
// follow, and their normalised weights.
struct Axis {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<int> offset; // into weights
    std::vector<float> weights;
    int maxCount = 1;
};

// The same taps with every position padded with zero weights to one count,
// so the horizontal pass runs one fixed-length loop per pixel. A zero tap
// adds exactly nothing, so the sums are those of the unpadded taps.
struct PaddedTaps {
    std::vector<int> first;
    std::vector<float> weights; // `stride` per position
    int stride = 1;
};

PaddedTaps padded(const Axis& axis) {
    PaddedTaps out;
    out.stride = axis.maxCount;
    out.first = axis.first;
    out.weights.assign(axis.first.size() * size_t(out.stride), 0.0f);
    for (size_t i = 0; i < axis.first.size(); ++i)
        std::copy_n(axis.weights.data() + axis.offset[i], axis.count[i], out.weights.data() + i * size_t(out.stride));
    return out;
}

Axis makeAxis(double srcStart, double srcLength, int dstLength, int srcImageLength) {
    Axis axis;
    axis.first.resize(size_t(dstLength));
    axis.count.resize(size_t(dstLength));
    axis.offset.resize(size_t(dstLength));
    const double scale = srcLength / dstLength;
    const double filterScale = std::max(scale, 1.0);
    const double support = 2.0 * filterScale;
    axis.weights.reserve(size_t(dstLength) * size_t(std::ceil(support) * 2 + 2));
    std::vector<float> taps;
    for (int i = 0; i < dstLength; ++i) {
        const double center = srcStart + (i + 0.5) * scale;
        // Taps beyond the picture are dropped and the rest renormalised, so an
        // edge pixel is not counted more than its share.
        int lo = std::max(0, int(std::floor(center - support)));
        int hi = std::min(srcImageLength, int(std::ceil(center + support)));
        taps.clear();
        double sum = 0;
        for (int k = lo; k < hi; ++k) {
            const float weight = catmullRom((k + 0.5 - center) / filterScale);
            taps.push_back(weight);
            sum += weight;
        }
        // Zero taps are kept: trimming them would let the first row of a
        // window move backwards, which the row ring below relies on not doing.
        int a = 0, b = int(taps.size());
        if (a == b || std::fabs(sum) < 1e-6) {
            // Nothing usable under the kernel (a region beyond the picture):
            // the nearest edge pixel.
            lo = std::clamp(int(std::floor(center)), 0, srcImageLength - 1);
            taps.assign(1, 1.0f);
            a = 0, b = 1;
            sum = 1.0;
        }
        axis.first[size_t(i)] = lo + a;
        axis.count[size_t(i)] = b - a;
        axis.offset[size_t(i)] = int(axis.weights.size());
        axis.maxCount = std::max(axis.maxCount, b - a);
        for (int k = a; k < b; ++k) axis.weights.push_back(float(taps[size_t(k)] / sum));
    }
    return axis;
}

// The taps of one pixel, summed in tap order. N > 0 fixes the count at
// compile time (the common small kernels, fully unrolled).
template <int N>
inline Pixel4 sumTaps(const float* const* rows, size_t at, const float* w, int count) {
    Pixel4 sum = {0, 0, 0, 0};
    const int n = N > 0 ? N : count;
    for (int k = 0; k < n; ++k) {
        Pixel4 v;
        std::memcpy(&v, rows[k] + at, sizeof v);
        sum += w[k] * v;
    }
    return sum;
}

template <int N>
inline Pixel4 sumRun(const float* p, const float* w, int count) {
    Pixel4 sum = {0, 0, 0, 0};
    const int n = N > 0 ? N : count;
    for (int k = 0; k < n; ++k, p += 4) {
        Pixel4 v;
        std::memcpy(&v, p, sizeof v);
        sum += w[k] * v;
    }
    return sum;
}

// A premultiplied pixel to bytes: overshoot clamped, colour never above the
// alpha byte, rounded half up; branch-free on the four lanes.
inline void storePixel(Pixel4 sum, uint8_t* out) {
    typedef int Int4 __attribute__((vector_size(16)));
    const Pixel4 zero = {0, 0, 0, 0};
    Pixel4 v = sum > zero ? sum : zero;
    const float alpha = float(int(std::min(v[3], 255.0f) + 0.5f));
    const Pixel4 limit = {alpha, alpha, alpha, 255.0f};
    v = v < limit ? v : limit;
    const Int4 ints = __builtin_convertvector(v + 0.5f, Int4);
#if defined(__SSE2__)
    // Two saturating packs: the values are 0..255 already, so exact.
    __m128i packed;
    std::memcpy(&packed, &ints, sizeof packed);
    packed = _mm_packs_epi32(packed, packed);
    packed = _mm_packus_epi16(packed, packed);
    const int bytes = _mm_cvtsi128_si32(packed);
#else
    typedef uint8_t Byte4 __attribute__((vector_size(4)));
    const Byte4 bytes = __builtin_convertvector(ints, Byte4);
#endif
    std::memcpy(out, &bytes, sizeof bytes);
}

// The horizontal pass of one source row, two output pixels to a vector as
// in the vertical pass below, lane for lane the arithmetic of sumRun.
template <int N>
inline __attribute__((always_inline)) void filterRowBody(const PaddedTaps& taps, const float* source,
                                                         int dstWidth, float* out) {
    typedef float Pixel8 __attribute__((vector_size(32)));
    const int stride = taps.stride;
    const int n = N > 0 ? N : stride;
    const int* first = taps.first.data();
    const float* weights = taps.weights.data();
    int x = 0;
    for (; x + 2 <= dstWidth; x += 2) {
        const float* p0 = source + size_t(first[x]) * 4;
        const float* p1 = source + size_t(first[x + 1]) * 4;
        const float* w0 = weights + size_t(x) * size_t(stride);
        const float* w1 = w0 + stride;
        Pixel8 sum = {0, 0, 0, 0, 0, 0, 0, 0};
        for (int k = 0; k < n; ++k) {
            Pixel4 a, b;
            std::memcpy(&a, p0 + k * 4, sizeof a);
            std::memcpy(&b, p1 + k * 4, sizeof b);
            const Pixel8 v = __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7);
            const Pixel8 w = {w0[k], w0[k], w0[k], w0[k], w1[k], w1[k], w1[k], w1[k]};
            sum += w * v;
        }
        std::memcpy(out + size_t(x) * 4, &sum, sizeof sum);
    }
    for (; x < dstWidth; ++x) {
        const Pixel4 sum = sumRun<N>(source + size_t(first[x]) * 4, weights + size_t(x) * size_t(stride), stride);
        std::memcpy(out + size_t(x) * 4, &sum, sizeof sum);
    }
}

// The vertical pass of one output row, two pixels to a vector: on AVX
// machines one 8-lane operation, elsewhere two 4-lane ones. The arithmetic
// per lane is that of storePixel (no contraction into fused multiply-adds:
// this file is built without), so every machine gives the same bytes.
template <int N>
inline __attribute__((always_inline)) void verticalRowBody(const float* const* rows, const float* w, int count,
                                                           int dstWidth, uint8_t* out) {
    typedef float Pixel8 __attribute__((vector_size(32)));
    typedef int Int8 __attribute__((vector_size(32)));
#if !defined(__SSE2__)
    typedef uint8_t Byte8 __attribute__((vector_size(8)));
#endif
    const int n = N > 0 ? N : count;
    const Pixel8 zero = {0, 0, 0, 0, 0, 0, 0, 0};
    const Pixel8 top = {255, 255, 255, 255, 255, 255, 255, 255};
    int x = 0;
    for (; x + 2 <= dstWidth; x += 2) {
        Pixel8 sum = zero;
        for (int k = 0; k < n; ++k) {
            Pixel8 v;
            std::memcpy(&v, rows[k] + size_t(x) * 4, sizeof v);
            sum += w[k] * v;
        }
        Pixel8 v = sum > zero ? sum : zero;
        const Pixel8 capped = v < top ? v : top;
        const Pixel8 alpha = __builtin_convertvector(__builtin_convertvector(capped + 0.5f, Int8), Pixel8);
        // Each pixel's alpha byte over its colours; 255 over the alphas.
        const Pixel8 limit = __builtin_shufflevector(alpha, top, 3, 3, 3, 8, 7, 7, 7, 8);
        v = v < limit ? v : limit;
        const Int8 ints = __builtin_convertvector(v + 0.5f, Int8);
#if defined(__SSE2__)
        __m128i halves[2];
        std::memcpy(halves, &ints, sizeof halves);
        const __m128i words = _mm_packs_epi32(halves[0], halves[1]);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x * 4), _mm_packus_epi16(words, words));
#else
        const Byte8 bytes = __builtin_convertvector(ints, Byte8);
        std::memcpy(out + x * 4, &bytes, sizeof bytes);
#endif
    }
    for (; x < dstWidth; ++x) storePixel(sumTaps<N>(rows, size_t(x) * 4, w, count), out + x * 4);
}

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define HV_RESAMPLE_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define HV_RESAMPLE_CLONES
#endif

HV_RESAMPLE_CLONES void filterRow4(const PaddedTaps& taps, const float* source, int dstWidth, float* out) {
    filterRowBody<4>(taps, source, dstWidth, out);
}
HV_RESAMPLE_CLONES void filterRow5(const PaddedTaps& taps, const float* source, int dstWidth, float* out) {
    filterRowBody<5>(taps, source, dstWidth, out);
}
HV_RESAMPLE_CLONES void filterRowAny(const PaddedTaps& taps, const float* source, int dstWidth, float* out) {
    filterRowBody<0>(taps, source, dstWidth, out);
}

HV_RESAMPLE_CLONES void verticalRow4(const float* const* rows, const float* w, int dstWidth, uint8_t* out) {
    verticalRowBody<4>(rows, w, 4, dstWidth, out);
}
HV_RESAMPLE_CLONES void verticalRow5(const float* const* rows, const float* w, int dstWidth, uint8_t* out) {
    verticalRowBody<5>(rows, w, 5, dstWidth, out);
}
HV_RESAMPLE_CLONES void verticalRowAny(const float* const* rows, const float* w, int count, int dstWidth,
                                       uint8_t* out) {
    verticalRowBody<0>(rows, w, count, dstWidth, out);
}

struct Scratch {
    std::vector<float> ring;
    std::vector<float> sourceRow;
    std::vector<const float*> rows;
};

} // namespace

bool resampleInto(const Bitmap& src, double srcX, double srcY, double srcWidth, double srcHeight, Bitmap& dst,
                  int dstX, int dstY, int dstWidth, int dstHeight) {
    if (!(srcWidth > 0) || !(srcHeight > 0) || dstWidth <= 0 || dstHeight <= 0) return false;
    if (!std::isfinite(srcX) || !std::isfinite(srcY) || !std::isfinite(srcWidth) || !std::isfinite(srcHeight))
        return false;
    if (dstX < 0 || dstY < 0 || dstX + int64_t(dstWidth) > dst.width() || dstY + int64_t(dstHeight) > dst.height())
        return false;

    // A picture sized in bands of rows asks for the same columns every time,
    // and a development sizes a few textures band by band in turn: the
    // horizontal taps of the last few column layouts are kept per thread.
    struct Columns {
        double start = 0, length = 0;
        int dstLength = 0, srcLength = 0;
        Axis axis;
        PaddedTaps taps;
    };
    thread_local std::array<Columns, 4> recent;
    thread_local size_t nextToReplace = 0;
    Columns* columns = nullptr;
    for (Columns& c : recent)
        if (c.dstLength == dstWidth && c.srcLength == src.width() && c.start == srcX && c.length == srcWidth)
            columns = &c;
    if (!columns) {
        columns = &recent[nextToReplace];
        nextToReplace = (nextToReplace + 1) % recent.size();
        columns->axis = makeAxis(srcX, srcWidth, dstWidth, src.width());
        columns->taps = padded(columns->axis);
        columns->start = srcX, columns->length = srcWidth;
        columns->dstLength = dstWidth, columns->srcLength = src.width();
    }
    const Axis& horizontal = columns->axis;
    const PaddedTaps& hTaps = columns->taps;
    const Axis vertical = makeAxis(srcY, srcHeight, dstHeight, src.height());

    // Output rows go in chunks of consecutive rows. Within a chunk the
    // source rows are filtered horizontally once each, into a small ring of
    // float rows that the vertical pass reads, so the working set stays in
    // cache and no picture-sized intermediate is held.
    // The window's first row never moves backwards as y grows (see makeAxis),
    // so a ring as tall as the tallest window holds every row still needed.
    int ringRows = 1;
    for (int c : vertical.count) ringRows = std::max(ringRows, c);
    constexpr int kChunk = 128;
    const int chunks = (dstHeight + kChunk - 1) / kChunk;
    const size_t rowFloats = size_t(dstWidth) * 4;
    const int srcX0 = horizontal.first.front();
    const int srcX1 = horizontal.first.back() + horizontal.count.back();
    const bool parallel = int64_t(dstWidth) * dstHeight > (1 << 16) || int64_t(src.width()) * src.height() > (1 << 20);
    const CancelToken* cancel = CancelToken::current();
#pragma omp parallel if (parallel)
    {
        // Kept per thread from call to call: a texture is sized in many small
        // calls, and fresh buffers each time cost more in page faults than
        // the filtering. Every ring row is written before it is read; the
        // source row's floats are always finite, so the padded taps' zero
        // weights add exactly nothing whatever they read past the picture.
        thread_local Scratch scratch;
        std::vector<float>& ring = scratch.ring;
        std::vector<float>& sourceRow = scratch.sourceRow;
        std::vector<const float*>& rows = scratch.rows;
        if (ring.size() < size_t(ringRows) * rowFloats) ring.resize(size_t(ringRows) * rowFloats);
        if (sourceRow.size() < (size_t(src.width()) + size_t(hTaps.stride)) * 4)
            sourceRow.resize((size_t(src.width()) + size_t(hTaps.stride)) * 4, 0.0f);
        if (rows.size() < size_t(ringRows)) rows.resize(size_t(ringRows));
        auto filterRow = [&](int sy, float* out) {
            const uint8_t* in = src.row(sy);
            // Each source pixel is converted once, not once per tap.
            for (int i = srcX0 * 4; i < srcX1 * 4; ++i) sourceRow[size_t(i)] = in[i];
            switch (hTaps.stride) {
            case 4: filterRow4(hTaps, sourceRow.data(), dstWidth, out); break;
            case 5: filterRow5(hTaps, sourceRow.data(), dstWidth, out); break;
            default: filterRowAny(hTaps, sourceRow.data(), dstWidth, out); break;
            }
        };
#pragma omp for schedule(dynamic, 1)
        for (int chunk = 0; chunk < chunks; ++chunk) {
            if ((cancel && cancel->isCancelled())) continue;
            const int y0 = chunk * kChunk;
            const int y1 = std::min(dstHeight, y0 + kChunk);
            int next = vertical.first[size_t(y0)]; // next source row to filter
            for (int y = y0; y < y1; ++y) {
                const int first = vertical.first[size_t(y)];
                const int count = vertical.count[size_t(y)];
                next = std::max(next, first);
                for (; next < first + count; ++next) filterRow(next, ring.data() + size_t(next % ringRows) * rowFloats);

                const float* w = vertical.weights.data() + vertical.offset[size_t(y)];
                const int taps = count;
                for (int k = 0; k < taps; ++k) rows[size_t(k)] = ring.data() + size_t((first + k) % ringRows) * rowFloats;
                uint8_t* out = dst.pixel(dstX, dstY + y);
                // The taps of one pixel summed in registers, then straight to
                // bytes: no row of sums to write and read again.
                switch (taps) {
                case 4: verticalRow4(rows.data(), w, dstWidth, out); break;
                case 5: verticalRow5(rows.data(), w, dstWidth, out); break;
                default: verticalRowAny(rows.data(), w, taps, dstWidth, out); break;
                }
            }
        }
    }
    return !(cancel && cancel->isCancelled());
}

BitmapRef resample(const Bitmap& src, int width, int height) {
    if (width == src.width() && height == src.height()) return src.clone();
    BitmapRef out = Bitmap::createUninitialized(width, height);
    if (!out) return nullptr;
    out->setMetadata(src.metadata());
    if (!resampleInto(src, 0, 0, src.width(), src.height(), *out, 0, 0, width, height)) return nullptr;
    return out;
}

} // namespace halvane
