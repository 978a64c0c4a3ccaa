#include "platform/filters/Kernels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

// Hot loops are written as plain loops over planar data so the compiler
// vectorises them; target_clones builds each for AVX-512, AVX2+FMA and the
// baseline and picks one at load time.
// (A test builds this file once more for the baseline alone, defining HV_KERNEL.)
#ifndef HV_KERNEL
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define HV_KERNEL __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define HV_KERNEL
#endif
#endif

#define HV_INLINE inline __attribute__((always_inline))

// The helpers below pass 256-bit vectors but are always inlined.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace halvane::detail::kernels {

namespace {

typedef float v4f __attribute__((vector_size(16)));
typedef float v8f __attribute__((vector_size(32)));
typedef float v16f __attribute__((vector_size(64)));
typedef int32_t v16i __attribute__((vector_size(64)));
typedef uint32_t v16u __attribute__((vector_size(64)));

// Clamp that sends not-a-number to the low end.
HV_INLINE float clamp01(float v) {
    v = v > 0.0f ? v : 0.0f;
    return v < 1.0f ? v : 1.0f;
}

HV_INLINE float clampTo(float v, float lo, float hi) {
    v = v > lo ? v : lo;
    return v < hi ? v : hi;
}

// Clamp as one min and one max instruction; not-a-number passes through, so
// only for values that never become indices.
HV_INLINE float clampFast(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// The division is done unconditionally so loops stay free of branches.
HV_INLINE float reciprocalOrZero(float a) {
    float inv = 1.0f / (a > 0.0f ? a : 1.0f);
    return a > 0.0f ? inv : 0.0f;
}

// True when every alpha is exactly 1: colour filters then skip un- and
// re-premultiplying (photographs are opaque).
HV_INLINE bool allOpaque(const float* __restrict a, int64_t n) {
    int translucent = 0;
    for (int64_t i = 0; i < n; ++i) translucent |= a[i] != 1.0f;
    return translucent == 0;
}

HV_INLINE uint32_t toByte(float v) { return uint32_t(clamp01(v) * 255.0f + 0.5f); }

HV_INLINE uint32_t packRGBA(float r, float g, float b, float a) {
    return toByte(r) | (toByte(g) << 8) | (toByte(b) << 16) | (toByte(a) << 24);
}

HV_INLINE void unpack(uint32_t p, int order, float& r, float& g, float& b, float& a) {
    constexpr float k = 1.0f / 255.0f;
    float c0 = float(p & 255u) * k, c1 = float((p >> 8) & 255u) * k, c2 = float((p >> 16) & 255u) * k;
    a = float(p >> 24) * k;
    r = order == 0 ? c0 : c2;
    g = c1;
    b = order == 0 ? c2 : c0;
}

// log2 for x >= 0 (0 gives about -127): exponent plus log2(1 + t) for the
// mantissa reduced to [sqrt(1/2), sqrt(2)), as t times a degree-6 polynomial
// fitted at Chebyshev nodes (error below 1e-6), with no division.
HV_INLINE float log2Approx(float x) {
    uint32_t bits = std::bit_cast<uint32_t>(x);
    float e = float(int((bits >> 23) & 255u) - 127);
    float m = std::bit_cast<float>((bits & 0x007fffffu) | 0x3f800000u);
    const bool big = m > 1.41421356f;
    m *= big ? 0.5f : 1.0f;
    e += big ? 1.0f : 0.0f;
    const float t = m - 1.0f;
    float p = 0.16818659f;
    p = p * t - 0.26796387f;
    p = p * t + 0.29611956f;
    p = p * t - 0.35952446f;
    p = p * t + 0.48061313f;
    p = p * t - 0.72136018f;
    p = p * t + 1.44269652f;
    return e + t * p;
}

// 2^x, x clamped to [-126, 126]; Taylor series of e^(f ln 2) for f in [-1/2, 1/2]
// (below 3e-6 relative).
HV_INLINE float exp2Approx(float x) {
    x = clampFast(x, -126.0f, 126.0f);
    int k = int(x + 127.5f) - 127;  // floor(x + 0.5) for the clamped range
    float f = (x - float(k)) * 0.69314718f;
    float p = 1.0f + f * (1.0f + f * (1.0f / 2 + f * (1.0f / 6 + f * (1.0f / 24 + f * (1.0f / 120)))));
    return p * std::bit_cast<float>(uint32_t(k + 127) << 23);
}

HV_INLINE float powApprox(float x, float e) { return exp2Approx(e * log2Approx(x)); }

// cos(x) on [0, pi/2] from x squared, by its Taylor series (error below 1e-10
// before rounding); taking the square spares a square root per pixel.
HV_INLINE float cosFromSquare(float x2) {
    return 1.0f + x2 * (-1.0f / 2 + x2 * (1.0f / 24 + x2 * (-1.0f / 720 + x2 * (1.0f / 40320 + x2 * (-1.0f / 3628800 + x2 * (1.0f / 479001600 + x2 * (-1.0f / 87178291200.0f)))))));
}

// Highlight/shadow gain for one pixel; L includes the 0.001 guard. At full
// highlights (1) the highlight term is exactly 0 and is skipped.
template <bool kShadows, bool kHighlights>
HV_INLINE float highlightShadowGain(float L, float eS, float eH) {
    float sh = 0.0f, hl = 0.0f;
    if constexpr (kShadows) {
        float t = powApprox(std::max(L, 0.0f), eS);
        sh = clampFast(t - 0.76f * t * t - L, 0.0f, 1.0f);
    }
    if constexpr (kHighlights) {
        float u = powApprox(std::max(1.0f - L, 0.0f), eH);
        hl = clampFast(1.0f - (u - 0.8f * u * u) - L, -1.0f, 0.0f);
    }
    float gain = (L + sh + hl) / (L > 0.0f ? L : 1.0f);
    return L > 0.0f ? gain : 1.0f;
}

template <bool kShadows, bool kHighlights, bool kLumPlane, bool kOpaque>
HV_INLINE void highlightShadowLoop(float* __restrict r, float* __restrict g, float* __restrict b,
                                   const float* __restrict a, const float* __restrict lum, int64_t n, float eS,
                                   float eH) {
    for (int64_t i = 0; i < n; ++i) {
        float l0;
        if constexpr (kLumPlane) {
            l0 = lum[i];
        } else if constexpr (kOpaque) {
            l0 = 0.3f * (r[i] + g[i] + b[i]);
        } else {
            l0 = 0.3f * (r[i] + g[i] + b[i]) * reciprocalOrZero(a[i]);
        }
        float gain = highlightShadowGain<kShadows, kHighlights>(l0 + 0.001f, eS, eH);
        r[i] *= gain;
        g[i] *= gain;
        b[i] *= gain;
    }
}

HV_INLINE v16f loadV16(const float* p) {
    v16f v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

HV_INLINE v8f loadV8(const float* p) {
    v8f v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The one place the cube is interpolated (trilinear). Texels (x0, y, z) and
// (x0 + 1, y, z) are neighbours in memory, so each pair is one 8-float load.
HV_INLINE v4f cubeSample(const float* table, int index, int N, float fx, float fy, float fz) {
    const float* p = table + size_t(index) * 4;
    const size_t dy = size_t(N) * 4, dz = size_t(N) * size_t(N) * 4;
    v8f c00 = loadV8(p), c10 = loadV8(p + dy), c01 = loadV8(p + dz), c11 = loadV8(p + dz + dy);
    v8f c0 = c00 + fy * (c10 - c00);
    v8f c1 = c01 + fy * (c11 - c01);
    v8f c = c0 + fz * (c1 - c0);
    v4f lo = __builtin_shufflevector(c, c, 0, 1, 2, 3);
    v4f hi = __builtin_shufflevector(c, c, 4, 5, 6, 7);
    return lo + fx * (hi - lo);
}

// Lattice cell and fraction of one unpremultiplied channel value.
HV_INLINE int cubeCell(float c, float scale, int maxCell, float& frac) {
    float x = clamp01(c) * scale;
    int i = int(x);
    i = i < maxCell ? i : maxCell;
    frac = x - float(i);
    return i;
}

HV_INLINE float overlayChannel(float s, float b, float as, float ab) {
    float common = s * (1.0f - ab) + b * (1.0f - as);
    float dark = 2.0f * s * b;
    float light = as * ab - 2.0f * (ab - b) * (as - s);
    return (2.0f * b <= ab ? dark : light) + common;
}

// Pixels per round of the cube loops: long enough for the per-pixel lookups
// of a round to overlap in the processor.
constexpr int kChunk = 64;

} // namespace

HV_KERNEL void loadRGBA8(const uint8_t* __restrict src, int64_t n, int order, float* __restrict r,
                         float* __restrict g, float* __restrict b, float* __restrict a) {
    for (int64_t i = 0; i < n; ++i) {
        uint32_t p;
        std::memcpy(&p, src + 4 * i, 4);
        unpack(p, order, r[i], g[i], b[i], a[i]);
    }
}

HV_KERNEL void loadRGBAf(const float* __restrict src, int64_t n, float* __restrict r, float* __restrict g,
                         float* __restrict b, float* __restrict a) {
    for (int64_t i = 0; i < n; ++i) {
        r[i] = src[4 * i];
        g[i] = src[4 * i + 1];
        b[i] = src[4 * i + 2];
        a[i] = src[4 * i + 3];
    }
}

// toByte for 16 values at once: the same clamp (a maximum and a minimum that
// send not-a-number to 0) and rounding, written as vectors because the
// compiler's own form of the scalar loop was a long chain of masked moves.
HV_INLINE v16u toBytes(v16f v) {
    const v16f zero = {};
    const v16f one = zero + 1.0f;
    v = v > zero ? v : zero;
    v = v < one ? v : one;
    return (v16u)__builtin_convertvector(v * 255.0f + 0.5f, v16i);
}

HV_KERNEL void storeRGBA8(const float* __restrict r, const float* __restrict g, const float* __restrict b,
                          const float* __restrict a, int64_t n, uint8_t* __restrict dst) {
    int64_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const v16u p = toBytes(loadV16(r + i)) | (toBytes(loadV16(g + i)) << 8) | (toBytes(loadV16(b + i)) << 16) |
                       (toBytes(loadV16(a + i)) << 24);
        std::memcpy(dst + 4 * i, &p, sizeof p);
    }
    for (; i < n; ++i) {
        uint32_t p = packRGBA(r[i], g[i], b[i], a[i]);
        std::memcpy(dst + 4 * i, &p, 4);
    }
}

HV_KERNEL void storeRGBAf(const float* __restrict r, const float* __restrict g, const float* __restrict b,
                          const float* __restrict a, int64_t n, float* __restrict dst) {
    for (int64_t i = 0; i < n; ++i) {
        dst[4 * i] = r[i];
        dst[4 * i + 1] = g[i];
        dst[4 * i + 2] = b[i];
        dst[4 * i + 3] = a[i];
    }
}

HV_KERNEL void scaleRGB(float* __restrict r, float* __restrict g, float* __restrict b, int64_t n, float factor) {
    for (int64_t i = 0; i < n; ++i) {
        r[i] *= factor;
        g[i] *= factor;
        b[i] *= factor;
    }
}

namespace {

template <bool kOpaque>
HV_INLINE void colorControlsLoop(float* __restrict r, float* __restrict g, float* __restrict b,
                                 const float* __restrict a, int64_t n, float saturation, float contrast,
                                 float brightness) {
    for (int64_t i = 0; i < n; ++i) {
        const float al = kOpaque ? 1.0f : a[i], inv = kOpaque ? 1.0f : reciprocalOrZero(al);
        float cr = r[i] * inv, cg = g[i] * inv, cb = b[i] * inv;
        float y = 0.2126f * cr + 0.7152f * cg + 0.0722f * cb;
        cr = ((y + (cr - y) * saturation) - 0.5f) * contrast + 0.5f + brightness;
        cg = ((y + (cg - y) * saturation) - 0.5f) * contrast + 0.5f + brightness;
        cb = ((y + (cb - y) * saturation) - 0.5f) * contrast + 0.5f + brightness;
        r[i] = cr * al;
        g[i] = cg * al;
        b[i] = cb * al;
    }
}

template <bool kOpaque>
HV_INLINE void desaturateLoop(float* __restrict r, float* __restrict g, float* __restrict b,
                              const float* __restrict a, int64_t n, float k) {
    for (int64_t i = 0; i < n; ++i) {
        const float al = kOpaque ? 1.0f : a[i], inv = kOpaque ? 1.0f : reciprocalOrZero(al);
        float cr = r[i] * inv, cg = g[i] * inv, cb = b[i] * inv;
        float y = 0.299f * cr + 0.587f * cg + 0.114f * cb;
        r[i] = (y + (cr - y) * k) * al;
        g[i] = (y + (cg - y) * k) * al;
        b[i] = (y + (cb - y) * k) * al;
    }
}

template <bool kOpaque>
HV_INLINE void vibranceLoop(float* __restrict r, float* __restrict g, float* __restrict b, const float* __restrict a,
                            int64_t n, float amount) {
    const float A = amount;
    const float v0 = 3.0f * A, v1 = -4.5f * A * A - 1.5f * A, v2 = 4.5f * A * A * A - 0.5f * A,
                v3 = -4.5f * A * A * A + 4.5f * A * A - A;
    for (int64_t i = 0; i < n; ++i) {
        const float al = kOpaque ? 1.0f : a[i], inv = kOpaque ? 1.0f : reciprocalOrZero(al);
        float cr = r[i] * inv, cg = g[i] * inv, cb = b[i] * inv;
        float pr = clampFast(cr, 0.0001f, 0.9999f), pg = clampFast(cg, 0.0001f, 0.9999f), pb = clampFast(cb, 0.0001f, 0.9999f);
        float gr = (pr + pg + pb) * 0.33333f;
        // 1/(1-g) and 1/g from one division.
        float q = 1.0f / (gr * (1.0f - gr));
        float invUp = gr * q, invDown = (1.0f - gr) * q;
        float rsr = std::max((pr - gr) * invUp, (gr - pr) * invDown);
        float rsg = std::max((pg - gr) * invUp, (gr - pg) * invDown);
        float rsb = std::max((pb - gr) * invUp, (gr - pb) * invDown);
        float sat = std::max(rsr, std::max(rsg, rsb));
        float skin = std::min(pr - pg, 2.0f * pg - pb) * 4.0f * (1.0f - rsr) * invDown;
        skin = 0.15f + 0.7f * clampFast(skin, 0.0f, 1.0f);
        float boost = (v0 + sat * (v1 + sat * (v2 + sat * v3))) * (1.0f - skin);
        r[i] = (clampFast(pr + (pr - gr) * boost, 0.0f, 1.0f) + (cr - pr)) * al;
        g[i] = (clampFast(pg + (pg - gr) * boost, 0.0f, 1.0f) + (cg - pg)) * al;
        b[i] = (clampFast(pb + (pb - gr) * boost, 0.0f, 1.0f) + (cb - pb)) * al;
    }
}

} // namespace

HV_KERNEL void colorControls(float* __restrict r, float* __restrict g, float* __restrict b, const float* __restrict a,
                             int64_t n, float saturation, float contrast, float brightness) {
    if (allOpaque(a, n)) colorControlsLoop<true>(r, g, b, a, n, saturation, contrast, brightness);
    else colorControlsLoop<false>(r, g, b, a, n, saturation, contrast, brightness);
}

HV_KERNEL void vibrance(float* __restrict r, float* __restrict g, float* __restrict b, const float* __restrict a,
                        int64_t n, float amount) {
    const bool opaque = allOpaque(a, n);
    if (amount < 0.0f) {
        // Plain desaturation towards Rec. 601 luma.
        if (opaque) desaturateLoop<true>(r, g, b, a, n, 1.0f + amount);
        else desaturateLoop<false>(r, g, b, a, n, 1.0f + amount);
    } else if (opaque) {
        vibranceLoop<true>(r, g, b, a, n, amount);
    } else {
        vibranceLoop<false>(r, g, b, a, n, amount);
    }
}

HV_KERNEL void matrix3(float* __restrict r, float* __restrict g, float* __restrict b, int64_t n, const float m[9]) {
    const float m0 = m[0], m1 = m[1], m2 = m[2], m3 = m[3], m4 = m[4], m5 = m[5], m6 = m[6], m7 = m[7], m8 = m[8];
    for (int64_t i = 0; i < n; ++i) {
        float cr = r[i], cg = g[i], cb = b[i];
        r[i] = m0 * cr + m1 * cg + m2 * cb;
        g[i] = m3 * cr + m4 * cg + m5 * cb;
        b[i] = m6 * cr + m7 * cg + m8 * cb;
    }
}

HV_KERNEL void vignetteRow(float* __restrict r, float* __restrict g, float* __restrict b, int64_t n, float x0,
                           float dy, float invRadius, float intensity) {
    // cos(min(t pi/5, pi/2))^4 with t = distance * invRadius, all from squares.
    constexpr float kAngle = 3.14159265f / 5.0f, kQuarterTurn2 = 1.57079633f * 1.57079633f;
    const float k2 = kAngle * kAngle * invRadius * invRadius;
    const float dy2 = dy * dy;
    for (int64_t i = 0; i < n; ++i) {
        float dx = x0 + float(i);
        float a2 = std::min((dx * dx + dy2) * k2, kQuarterTurn2);
        float c = cosFromSquare(a2);
        c = c * c;
        float f = 1.0f - intensity * (1.0f - c * c);
        r[i] *= f;
        g[i] *= f;
        b[i] *= f;
    }
}


namespace {

// Luminance of pixel i as the highlight/shadow maths takes it (without the guard).
template <bool kLumPlane, bool kOpaque>
HV_INLINE float toneLuminance(const float* __restrict r, const float* __restrict g, const float* __restrict b,
                              const float* __restrict a, const float* __restrict lum, int64_t i) {
    if constexpr (kLumPlane) return lum[i];
    else if constexpr (kOpaque) return 0.3f * (r[i] + g[i] + b[i]);
    else return 0.3f * (r[i] + g[i] + b[i]) * reciprocalOrZero(a[i]);
}

// Gains read from the tabulated curve: new luminance against sqrt(L), which
// keeps the steep start of the shadow term smooth enough for linear
// interpolation (error far below one level). A round of pixels with a
// luminance outside [0, 1] (float intermediates) takes the exact formula.
template <bool kShadows, bool kHighlights, bool kLumPlane, bool kOpaque>
HV_INLINE void toneCurveLoop(float* __restrict r, float* __restrict g, float* __restrict b, const float* __restrict a,
                             const float* __restrict lum, int64_t n, float eS, float eH,
                             const float* __restrict curve) {
    constexpr float kSteps = float(kToneCurveSteps);
    alignas(64) float L[kChunk], frac[kChunk], level[kChunk];
    alignas(64) int cell[kChunk];
    for (int64_t start = 0; start < n; start += kChunk) {
        const int m = int(std::min<int64_t>(kChunk, n - start));
        float* R = r + start;
        float* G = g + start;
        float* B = b + start;
        const float* A = a + start;
        const float* Y = kLumPlane ? lum + start : nullptr;
        int outside = 0;
        for (int j = 0; j < m; ++j) {
            float l = toneLuminance<kLumPlane, kOpaque>(R, G, B, A, Y, j) + 0.001f;
            outside |= !(l >= 0.0f && l <= 1.0f);
            float x = std::sqrt(clampTo(l, 0.0f, 1.0f)) * kSteps;
            int k = std::min(int(x), kToneCurveSteps - 1);
            L[j] = l;
            cell[j] = k;
            frac[j] = x - float(k);
        }
        if (outside) {
            highlightShadowLoop<kShadows, kHighlights, kLumPlane, kOpaque>(R, G, B, A, Y, m, eS, eH);
            continue;
        }
        for (int j = 0; j < m; ++j) {
            const float lo = curve[cell[j]], hi = curve[cell[j] + 1];
            level[j] = lo + frac[j] * (hi - lo);
        }
        for (int j = 0; j < m; ++j) {
            float gain = level[j] / L[j];  // L >= 0.001 here
            R[j] *= gain;
            G[j] *= gain;
            B[j] *= gain;
        }
    }
}

template <bool kShadows, bool kHighlights>
HV_INLINE void highlightShadowPick(float* __restrict r, float* __restrict g, float* __restrict b,
                                   const float* __restrict a, const float* __restrict lum, int64_t n, float eS,
                                   float eH, const float* __restrict curve) {
    const bool opaque = !lum && allOpaque(a, n);
    if (curve) {
        if (lum) toneCurveLoop<kShadows, kHighlights, true, false>(r, g, b, a, lum, n, eS, eH, curve);
        else if (opaque) toneCurveLoop<kShadows, kHighlights, false, true>(r, g, b, a, lum, n, eS, eH, curve);
        else toneCurveLoop<kShadows, kHighlights, false, false>(r, g, b, a, lum, n, eS, eH, curve);
        return;
    }
    if (lum) highlightShadowLoop<kShadows, kHighlights, true, false>(r, g, b, a, lum, n, eS, eH);
    else if (opaque) highlightShadowLoop<kShadows, kHighlights, false, true>(r, g, b, a, lum, n, eS, eH);
    else highlightShadowLoop<kShadows, kHighlights, false, false>(r, g, b, a, lum, n, eS, eH);
}

} // namespace

HV_KERNEL void highlightShadow(float* __restrict r, float* __restrict g, float* __restrict b,
                               const float* __restrict a, const float* __restrict lum, int64_t n, float highlight,
                               float shadow, const float* __restrict curve) {
    // Negative shadow amounts leave shadows alone.
    const float eS = 1.0f / (shadow + 1.0f), eH = 1.0f / (2.0f - highlight);
    const bool shadows = shadow > 0.0f, highlights = highlight != 1.0f;
    if (shadows && highlights) highlightShadowPick<true, true>(r, g, b, a, lum, n, eS, eH, curve);
    else if (shadows) highlightShadowPick<true, false>(r, g, b, a, lum, n, eS, eH, curve);
    else if (highlights) highlightShadowPick<false, true>(r, g, b, a, lum, n, eS, eH, curve);
    else highlightShadowPick<false, false>(r, g, b, a, lum, n, eS, eH, curve);
}

HV_KERNEL void colorCube(float* __restrict r, float* __restrict g, float* __restrict b, float* __restrict a, int64_t n,
                         const float* __restrict table, int N) {
    const float scale = float(N - 1);
    const int maxCell = N - 2;
    alignas(64) int index[kChunk];
    alignas(64) float fx[kChunk], fy[kChunk], fz[kChunk];
    for (int64_t start = 0; start < n; start += kChunk) {
        const int m = int(std::min<int64_t>(kChunk, n - start));
        float* R = r + start;
        float* G = g + start;
        float* B = b + start;
        float* A = a + start;
        for (int j = 0; j < m; ++j) {
            float inv = reciprocalOrZero(A[j]);
            int x = cubeCell(R[j] * inv, scale, maxCell, fx[j]);
            int y = cubeCell(G[j] * inv, scale, maxCell, fy[j]);
            int z = cubeCell(B[j] * inv, scale, maxCell, fz[j]);
            index[j] = (z * N + y) * N + x;
        }
        for (int j = 0; j < m; ++j) {
            v4f t = cubeSample(table, index[j], N, fx[j], fy[j], fz[j]) * A[j];
            R[j] = t[0];
            G[j] = t[1];
            B[j] = t[2];
            A[j] = t[3];
        }
    }
}

HV_KERNEL void overlay(float* __restrict sr, float* __restrict sg, float* __restrict sb, float* __restrict sa,
                       const float* __restrict br, const float* __restrict bg, const float* __restrict bb,
                       const float* __restrict ba, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
        float as = sa[i], ab = ba[i];
        sr[i] = overlayChannel(sr[i], br[i], as, ab);
        sg[i] = overlayChannel(sg[i], bg[i], as, ab);
        sb[i] = overlayChannel(sb[i], bb[i], as, ab);
        sa[i] = as + ab - as * ab;
    }
}

HV_KERNEL void screen(float* __restrict sr, float* __restrict sg, float* __restrict sb, float* __restrict sa,
                      const float* __restrict br, const float* __restrict bg, const float* __restrict bb,
                      const float* __restrict ba, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
        sr[i] = sr[i] + br[i] - sr[i] * br[i];
        sg[i] = sg[i] + bg[i] - sg[i] * bg[i];
        sb[i] = sb[i] + bb[i] - sb[i] * bb[i];
        sa[i] = sa[i] + ba[i] - sa[i] * ba[i];
    }
}

HV_KERNEL void blendWithMask(float* __restrict fr, float* __restrict fg, float* __restrict fb, float* __restrict fa,
                             const float* __restrict br, const float* __restrict bg, const float* __restrict bb,
                             const float* __restrict ba, const float* __restrict m, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
        float k = m[i];
        fr[i] = br[i] + k * (fr[i] - br[i]);
        fg[i] = bg[i] + k * (fg[i] - bg[i]);
        fb[i] = bb[i] + k * (fb[i] - bb[i]);
        fa[i] = ba[i] + k * (fa[i] - ba[i]);
    }
}

HV_KERNEL void blendWithConstantMask(float* __restrict fr, float* __restrict fg, float* __restrict fb,
                                     float* __restrict fa, const float* __restrict br, const float* __restrict bg,
                                     const float* __restrict bb, const float* __restrict ba, float m, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
        fr[i] = br[i] + m * (fr[i] - br[i]);
        fg[i] = bg[i] + m * (fg[i] - bg[i]);
        fb[i] = bb[i] + m * (fb[i] - bb[i]);
        fa[i] = ba[i] + m * (fa[i] - ba[i]);
    }
}

HV_KERNEL void screenThenBlendWithConstantMask(float* __restrict r, float* __restrict g, float* __restrict b,
                                               float* __restrict a, const float* __restrict tr,
                                               const float* __restrict tg, const float* __restrict tb,
                                               const float* __restrict ta, float m, int64_t n) {
    // Each step written as in screen and blendWithConstantMask, so the
    // result is theirs to the bit.
    for (int64_t i = 0; i < n; ++i) {
        const float sr = r[i], sg = g[i], sb = b[i], sa = a[i];
        const float fr = sr + tr[i] - sr * tr[i];
        const float fg = sg + tg[i] - sg * tg[i];
        const float fb = sb + tb[i] - sb * tb[i];
        const float fa = sa + ta[i] - sa * ta[i];
        r[i] = sr + m * (fr - sr);
        g[i] = sg + m * (fg - sg);
        b[i] = sb + m * (fb - sb);
        a[i] = sa + m * (fa - sa);
    }
}

HV_KERNEL void luma(const float* __restrict r, const float* __restrict g, const float* __restrict b,
                    const float* __restrict a, int64_t n, float wr, float wg, float wb, float* __restrict y) {
    for (int64_t i = 0; i < n; ++i) y[i] = (wr * r[i] + wg * g[i] + wb * b[i]) * reciprocalOrZero(a[i]);
}

// The convolutions keep 16 sums in a vector register across all taps, so each
// output is written once (explicit vectors: the compiler's own choice here was
// a scalar loop).
HV_KERNEL void convolveRow(const float* __restrict in, int64_t n, const float* __restrict w, int radius,
                           float* __restrict out) {
    const int taps = 2 * radius + 1;
    int64_t i = 0;
    for (; i + 16 <= n; i += 16) {
        v16f acc = w[0] * loadV16(in + i);
        for (int k = 1; k < taps; ++k) acc += w[k] * loadV16(in + i + k);
        std::memcpy(out + i, &acc, sizeof acc);
    }
    for (; i < n; ++i) {
        float acc = w[0] * in[i];
        for (int k = 1; k < taps; ++k) acc += w[k] * in[i + k];
        out[i] = acc;
    }
}

HV_KERNEL void convolveColumns(const float* const* __restrict rows, int64_t n, const float* __restrict w, int taps,
                               float* __restrict out) {
    int64_t i = 0;
    for (; i + 16 <= n; i += 16) {
        v16f acc = w[0] * loadV16(rows[0] + i);
        for (int k = 1; k < taps; ++k) acc += w[k] * loadV16(rows[k] + i);
        std::memcpy(out + i, &acc, sizeof acc);
    }
    for (; i < n; ++i) {
        float acc = w[0] * rows[0][i];
        for (int k = 1; k < taps; ++k) acc += w[k] * rows[k][i];
        out[i] = acc;
    }
}

HV_KERNEL void sharpenApply(float* __restrict r, float* __restrict g, float* __restrict b, const float* __restrict a,
                            const float* __restrict y, const float* __restrict yb, int64_t n, float sharpness) {
    for (int64_t i = 0; i < n; ++i) {
        // Adding the same detail to every channel: premultiplied it scales by alpha.
        float d = sharpness * (y[i] - yb[i]) * a[i];
        r[i] += d;
        g[i] += d;
        b[i] += d;
    }
}

HV_KERNEL void resampleRow(const float* __restrict in, ptrdiff_t stride, int64_t w, int64_t h, double u0, double v0,
                           double du, double dv, int64_t n, float* const out[4]) {
    // Coordinates are relative to a buffer of a few hundred pixels, so float
    // steps from the row start are exact to far below a pixel.
    const float maxU = float(w - 1), maxV = float(h - 1);
    const float su = float(u0), sv = float(v0), fdu = float(du), fdv = float(dv);
    // One-pixel-wide buffers come padded to two (see the straighten node).
    const int cellX = int(std::max<int64_t>(w - 2, 0)), cellY = int(std::max<int64_t>(h - 2, 0)), s = int(stride);
    alignas(64) int index[kChunk];
    alignas(64) float fx[kChunk], fy[kChunk], sampled[kChunk * 4];
    for (int64_t start = 0; start < n; start += kChunk) {
        const int m = int(std::min<int64_t>(kChunk, n - start));
        for (int j = 0; j < m; ++j) {
            // Clamping the coordinate is the same as clamping each tap to the
            // edge; the cell is kept one short of the edge so both taps exist.
            float u = clampTo(su + float(start + j) * fdu, 0.0f, maxU);
            float v = clampTo(sv + float(start + j) * fdv, 0.0f, maxV);
            int x0 = std::min(int(u), cellX), y0 = std::min(int(v), cellY);
            fx[j] = u - float(x0);
            fy[j] = v - float(y0);
            index[j] = (y0 * s + x0) * 4;
        }
        for (int j = 0; j < m; ++j) {
            const float* p = in + index[j];
            v8f top = loadV8(p), bottom = loadV8(p + size_t(s) * 4);  // (x0, x0 + 1) on two rows
            v8f c = top + fy[j] * (bottom - top);
            v4f left = __builtin_shufflevector(c, c, 0, 1, 2, 3);
            v4f right = __builtin_shufflevector(c, c, 4, 5, 6, 7);
            v4f o = left + fx[j] * (right - left);
            std::memcpy(sampled + 4 * j, &o, sizeof o);
        }
        for (int j = 0; j < m; ++j) {
            out[0][start + j] = sampled[4 * j];
            out[1][start + j] = sampled[4 * j + 1];
            out[2][start + j] = sampled[4 * j + 2];
            out[3][start + j] = sampled[4 * j + 3];
        }
    }
}

} // namespace halvane::detail::kernels
