// The fused film look on 8-bit pixels: colour cube, overlay on the grain and
// the store to bytes in one pass, four pixels to a round in 16-float vectors
// (pixel order RGBA within the vector). Every lane does exactly the scalar
// maths of the planar kernels (colorCube, overlay, storeRGBA8) in the same
// order; built without contraction into fused multiply-adds, so every
// processor gives the same bytes.

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/filters/Kernels.h"

#ifndef HV_KERNEL
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define HV_KERNEL __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define HV_KERNEL
#endif
#endif

#ifndef HV_INLINE
#define HV_INLINE inline __attribute__((always_inline))
#endif

// The helpers pass 512-bit vectors but are always inlined; GCC 12's AVX-512
// headers start vectors as undefined, which it then reports as uninitialised.
#pragma GCC diagnostic ignored "-Wpsabi"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace halvane::detail::kernels {

namespace look {

typedef float f16v __attribute__((vector_size(64)));
typedef float f8v __attribute__((vector_size(32)));
typedef int32_t i16v __attribute__((vector_size(64)));
typedef uint8_t u16b __attribute__((vector_size(16)));
typedef uint32_t u16w __attribute__((vector_size(64)));
typedef uint32_t u4w __attribute__((vector_size(16)));

// Pixels q * 4 .. q * 4 + 3 of sixteen loaded as words, as floats
// v = byte / 255 with the channels in RGBA order: each pixel's word is spread
// over its four lanes and shifted down to the lane's byte (sixteen pixels are
// loaded at once because the compiler widens narrower loads lane by lane).
template <int kOrder>
HV_INLINE f16v pixelsOf(u16w words, int q) {
    const u16w pick = (u16w{0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3} + u16w(i16v{} + 4 * q));
    const u16w shift = kOrder == 0 ? u16w{0, 8, 16, 24, 0, 8, 16, 24, 0, 8, 16, 24, 0, 8, 16, 24}
                                   : u16w{16, 8, 0, 24, 16, 8, 0, 24, 16, 8, 0, 24, 16, 8, 0, 24};
    const u16w spread = __builtin_shuffle(words, pick);
    const i16v levels = i16v((spread >> shift) & 255u);
    return __builtin_convertvector(levels, f16v) * (1.0f / 255.0f);
}

HV_INLINE u16w load16(const uint8_t* p) {
    u16w w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Each pixel's alpha in all four of its lanes.
HV_INLINE f16v alphas(f16v v) {
    return __builtin_shufflevector(v, v, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
}

// Clamp that sends not-a-number to the low end.
HV_INLINE f16v clamp01(f16v v) {
    const f16v zero = {}, one = zero + 1.0f;
    v = v > zero ? v : zero;
    return v < one ? v : one;
}

HV_INLINE f8v load8(const float* p) {
    f8v v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Texels (x0, x0 + 1) at one (y, z) for two pixels: first pixel low half.
HV_INLINE f16v pairOf(const float* a, const float* b) {
    return __builtin_shufflevector(load8(a), load8(b), 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

// The cube's trilinear lookup for two pixels up to the last step along red:
// each half holds its pixel's texels at x0 and at x0 + 1 interpolated in
// green and blue, as the per-pixel sample does it.
HV_INLINE f16v sampleYZ(const float* table, int a, int b, size_t dy, size_t dz, f16v fy, f16v fz) {
    const float* p = table + a;
    const float* q = table + b;
    f16v c00 = pairOf(p, q), c10 = pairOf(p + dy, q + dy), c01 = pairOf(p + dz, q + dz),
         c11 = pairOf(p + dz + dy, q + dz + dy);
    f16v c0 = c00 + fy * (c10 - c00);
    f16v c1 = c01 + fy * (c11 - c01);
    return c0 + fz * (c1 - c0);
}

// Pixels per block. A block goes through three passes (cells, lookups in
// green and blue, the rest), each a loop of independent steps, so the
// processor overlaps many pixels; one pass per pixel would be a single long
// dependency chain from the bytes through the table to the bytes out.
constexpr int kBlock = 64;
constexpr int kQuads = kBlock / 4;

template <int kSrcOrder, int kGrainOrder, bool kGrain, bool kOpaque>
HV_INLINE void block(const uint8_t* src, const uint8_t* grain, const float* table, int N, uint8_t* dst) {
    const f16v zero = {}, one = zero + 1.0f;
    alignas(64) f16v frac[kQuads];
    alignas(64) f16v sampled[kQuads * 2];
    alignas(64) int index[kBlock];
    const i16v maxCell = (i16v{} + N) - 2;
    const i16v weights = {4, 4 * N, 4 * N * N, 0, 4, 4 * N, 4 * N * N, 0,
                          4, 4 * N, 4 * N * N, 0, 4, 4 * N, 4 * N * N, 0};
    const float scale = float(N - 1);

    // Cells and fractions of the unpremultiplied colour (a clear pixel looks up black).
    for (int q = 0; q < kQuads; ++q) {
        const f16v s = pixelsOf<kSrcOrder>(load16(src + 64 * (q / 4)), q % 4);
        f16v c = s;
        if constexpr (!kOpaque) {
            const f16v a = alphas(s);
            c = s * (a > zero ? one / (a > zero ? a : one) : zero);
        }
        const f16v x = clamp01(c) * scale;
        i16v cell = __builtin_convertvector(x, i16v);
        cell = cell < maxCell ? cell : maxCell;
        frac[q] = x - __builtin_convertvector(cell, f16v);
        // Each pixel's texel offset, ((z N + y) N + x) 4 floats, summed within its lanes.
        i16v offset = cell * weights;
        offset += __builtin_shufflevector(offset, offset, 1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
        offset += __builtin_shufflevector(offset, offset, 2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13);
        for (int k = 0; k < 4; ++k) index[4 * q + k] = offset[4 * k];
    }

    // Green and blue, two pixels at a time.
    const size_t dy = size_t(N) * 4, dz = size_t(N) * size_t(N) * 4;
    for (int q = 0; q < kQuads; ++q) {
        const f16v f = frac[q];
        const f16v fy01 = __builtin_shufflevector(f, f, 1, 1, 1, 1, 1, 1, 1, 1, 5, 5, 5, 5, 5, 5, 5, 5);
        const f16v fz01 = __builtin_shufflevector(f, f, 2, 2, 2, 2, 2, 2, 2, 2, 6, 6, 6, 6, 6, 6, 6, 6);
        const f16v fy23 = __builtin_shufflevector(f, f, 9, 9, 9, 9, 9, 9, 9, 9, 13, 13, 13, 13, 13, 13, 13, 13);
        const f16v fz23 = __builtin_shufflevector(f, f, 10, 10, 10, 10, 10, 10, 10, 10, 14, 14, 14, 14, 14, 14, 14, 14);
        sampled[2 * q] = sampleYZ(table, index[4 * q], index[4 * q + 1], dy, dz, fy01, fz01);
        sampled[2 * q + 1] = sampleYZ(table, index[4 * q + 2], index[4 * q + 3], dy, dz, fy23, fz23);
    }

    // Red, the picture's alpha, the overlay and the bytes.
    for (int q = 0; q < kQuads; ++q) {
        const f16v c01 = sampled[2 * q], c23 = sampled[2 * q + 1], f = frac[q];
        const f16v lo = __builtin_shufflevector(c01, c23, 0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27);
        const f16v hi = __builtin_shufflevector(c01, c23, 4, 5, 6, 7, 12, 13, 14, 15, 20, 21, 22, 23, 28, 29, 30, 31);
        const f16v fx = __builtin_shufflevector(f, f, 0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
        f16v out = lo + fx * (hi - lo);
        // Times the picture's alpha; 1 for opaque pixels, where it changes nothing.
        if constexpr (!kOpaque) out *= alphas(pixelsOf<kSrcOrder>(load16(src + 64 * (q / 4)), q % 4));
        if constexpr (kGrain) {
            const f16v b = pixelsOf<kGrainOrder>(load16(grain + 64 * (q / 4)), q % 4);
            const f16v as = alphas(out), ab = alphas(b);
            const f16v common = out * (1.0f - ab) + b * (1.0f - as);
            const f16v dark = 2.0f * out * b;
            const f16v light = as * ab - 2.0f * (ab - b) * (as - out);
            const f16v colour = (2.0f * b <= ab ? dark : light) + common;
            const f16v alpha = as + ab - as * ab;
            out = __builtin_shufflevector(colour, alpha, 0, 1, 2, 19, 4, 5, 6, 23, 8, 9, 10, 27, 12, 13, 14, 31);
        }
        const i16v levels = __builtin_convertvector(clamp01(out) * 255.0f + 0.5f, i16v);
        u16b bytes = __builtin_convertvector(levels, u16b);
        // Narrowed in a register and stored after: the narrowing store is slow.
        __asm__("" : "+x"(bytes));
        std::memcpy(dst + 16 * q, &bytes, sizeof bytes);
    }
}

// True when all pixels of the block are opaque.
HV_INLINE bool opaqueBlock(const uint8_t* src) {
    u16w all = u16w{} + 0xffffffffu;
    for (int k = 0; k < kBlock / 16; ++k) all &= load16(src + 64 * k);
    u16w high = all >> 24;
    unsigned opaque = 255;
    for (int k = 0; k < 16; ++k) opaque &= high[k];
    return opaque == 255;
}

template <int kSrcOrder, int kGrainOrder, bool kGrain>
HV_INLINE void anyBlock(const uint8_t* src, const uint8_t* grain, const float* table, int N, uint8_t* dst) {
    if (opaqueBlock(src)) block<kSrcOrder, kGrainOrder, kGrain, true>(src, grain, table, N, dst);
    else block<kSrcOrder, kGrainOrder, kGrain, false>(src, grain, table, N, dst);
}

template <int kSrcOrder, int kGrainOrder, bool kGrain>
HV_INLINE void run(const uint8_t* __restrict src, const uint8_t* __restrict grain, int64_t n,
                   const float* __restrict table, int N, uint8_t* __restrict dst) {
    int64_t i = 0;
    for (; i + kBlock <= n; i += kBlock)
        anyBlock<kSrcOrder, kGrainOrder, kGrain>(src + 4 * i, kGrain ? grain + 4 * i : nullptr, table, N, dst + 4 * i);
    if (i == n) return;
    // The last pixels through a padded block (clear pixels fill it).
    alignas(64) uint8_t s[kBlock * 4] = {}, g[kBlock * 4] = {}, d[kBlock * 4];
    const size_t bytes = size_t(n - i) * 4;
    std::memcpy(s, src + 4 * i, bytes);
    if constexpr (kGrain) std::memcpy(g, grain + 4 * i, bytes);
    anyBlock<kSrcOrder, kGrainOrder, kGrain>(s, g, table, N, d);
    std::memcpy(dst + 4 * i, d, bytes);
}

} // namespace look


#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define HV_LOOK_AVX512 1
#endif

#ifdef HV_LOOK_AVX512
// The same passes written for AVX-512 by hand: the compiler's own vectors
// widen bytes lane by lane and clamp in four steps where one or two do.
namespace look512 {

#define HV_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"), always_inline)) inline

template <int kOrder>
HV_AVX512 __m512 pixels(const uint8_t* p) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if constexpr (kOrder == 1)
        bytes = _mm_shuffle_epi8(bytes, _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15));
    return _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(bytes)), _mm512_set1_ps(1.0f / 255.0f));
}

HV_AVX512 __m512 alphas(__m512 v) { return _mm512_permute_ps(v, 0xff); }

// v > 0 ? v : 0 (not-a-number to 0), then v < 1 ? v : 1: exactly max and min
// with these operand orders.
HV_AVX512 __m512 clamp01(__m512 v) {
    return _mm512_min_ps(_mm512_max_ps(v, _mm512_setzero_ps()), _mm512_set1_ps(1.0f));
}

HV_AVX512 __m512 lerp(__m512 a, __m512 b, __m512 t) { return _mm512_add_ps(a, _mm512_mul_ps(t, _mm512_sub_ps(b, a))); }

HV_AVX512 __m512 pairOf(const float* a, const float* b) {
    return _mm512_insertf32x8(_mm512_castps256_ps512(_mm256_loadu_ps(a)), _mm256_loadu_ps(b), 1);
}

HV_AVX512 __m512 sampleYZ(const float* table, int a, int b, size_t dy, size_t dz, __m512 fy, __m512 fz) {
    const float* p = table + a;
    const float* q = table + b;
    const __m512 c0 = lerp(pairOf(p, q), pairOf(p + dy, q + dy), fy);
    const __m512 c1 = lerp(pairOf(p + dz, q + dz), pairOf(p + dz + dy, q + dz + dy), fy);
    return lerp(c0, c1, fz);
}

template <int kSrcOrder, int kGrainOrder, bool kGrain, bool kOpaque>
HV_AVX512 void block(const uint8_t* src, const uint8_t* grain, const float* table, int N, uint8_t* dst) {
    constexpr int kQuads = 16;
    alignas(64) __m512 frac[kQuads];
    alignas(64) __m512 sampled[kQuads * 2];
    alignas(64) int32_t parts[kQuads * 16];
    const __m512 zero = _mm512_setzero_ps(), one = _mm512_set1_ps(1.0f), scale = _mm512_set1_ps(float(N - 1));
    const __m512i maxCell = _mm512_set1_epi32(N - 2);
    const __m512i weights = _mm512_setr_epi32(4, 4 * N, 4 * N * N, 0, 4, 4 * N, 4 * N * N, 0, 4, 4 * N, 4 * N * N, 0,
                                              4, 4 * N, 4 * N * N, 0);
    for (int q = 0; q < kQuads; ++q) {
        const __m512 s = pixels<kSrcOrder>(src + 16 * q);
        __m512 x;
        if constexpr (kOpaque) {
            x = _mm512_mul_ps(s, scale);  // bytes / 255 lie in [0, 1] already
        } else {
            const __m512 a = alphas(s);
            const __mmask16 some = _mm512_cmp_ps_mask(a, zero, _CMP_GT_OQ);
            const __m512 inv = _mm512_maskz_div_ps(some, one, _mm512_mask_blend_ps(some, one, a));
            x = _mm512_mul_ps(clamp01(_mm512_mul_ps(s, inv)), scale);
        }
        const __m512i cell = _mm512_min_epi32(_mm512_cvttps_epi32(x), maxCell);
        frac[q] = _mm512_sub_ps(x, _mm512_cvtepi32_ps(cell));
        _mm512_store_si512(parts + 16 * q, _mm512_mullo_epi32(cell, weights));
    }

    const size_t dy = size_t(N) * 4, dz = size_t(N) * size_t(N) * 4;
    const __m512i y01 = _mm512_setr_epi32(1, 1, 1, 1, 1, 1, 1, 1, 5, 5, 5, 5, 5, 5, 5, 5);
    const __m512i z01 = _mm512_setr_epi32(2, 2, 2, 2, 2, 2, 2, 2, 6, 6, 6, 6, 6, 6, 6, 6);
    const __m512i y23 = _mm512_setr_epi32(9, 9, 9, 9, 9, 9, 9, 9, 13, 13, 13, 13, 13, 13, 13, 13);
    const __m512i z23 = _mm512_setr_epi32(10, 10, 10, 10, 10, 10, 10, 10, 14, 14, 14, 14, 14, 14, 14, 14);
    for (int q = 0; q < kQuads; ++q) {
        const int32_t* o = parts + 16 * q;
        int index[4];
        for (int k = 0; k < 4; ++k) index[k] = o[4 * k] + o[4 * k + 1] + o[4 * k + 2];
        const __m512 f = frac[q];
        sampled[2 * q] = sampleYZ(table, index[0], index[1], dy, dz, _mm512_permutexvar_ps(y01, f),
                                  _mm512_permutexvar_ps(z01, f));
        sampled[2 * q + 1] = sampleYZ(table, index[2], index[3], dy, dz, _mm512_permutexvar_ps(y23, f),
                                      _mm512_permutexvar_ps(z23, f));
    }

    const __m512i loIdx = _mm512_setr_epi32(0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27);
    const __m512i hiIdx = _mm512_setr_epi32(4, 5, 6, 7, 12, 13, 14, 15, 20, 21, 22, 23, 28, 29, 30, 31);
    const __m512i xIdx = _mm512_setr_epi32(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
    // Pixel 4 q + i sits in 128-bit lane i, word q after the packs.
    const __m512i order = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    constexpr __mmask16 kAlphaLanes = 0x8888;
    for (int g = 0; g < kQuads / 4; ++g) {
        __m512i levels[4];
        for (int k = 0; k < 4; ++k) {
            const int q = 4 * g + k;
            const __m512 c01 = sampled[2 * q], c23 = sampled[2 * q + 1];
            const __m512 lo = _mm512_permutex2var_ps(c01, loIdx, c23);
            const __m512 hi = _mm512_permutex2var_ps(c01, hiIdx, c23);
            __m512 out = lerp(lo, hi, _mm512_permutexvar_ps(xIdx, frac[q]));
            if constexpr (!kOpaque) out = _mm512_mul_ps(out, alphas(pixels<kSrcOrder>(src + 16 * q)));
            if constexpr (kGrain) {
                const __m512 b = pixels<kGrainOrder>(grain + 16 * q);
                const __m512 as = alphas(out), ab = alphas(b);
                const __m512 twoB = _mm512_add_ps(b, b);
                const __mmask16 darkLanes = _mm512_cmp_ps_mask(twoB, ab, _CMP_LE_OQ);
                const __mmask16 opaque = _mm512_cmp_ps_mask(as, one, _CMP_EQ_OQ) &
                                         _mm512_cmp_ps_mask(ab, one, _CMP_EQ_OQ);
                const __mmask16 special = _mm512_fpclass_ps_mask(out, 0x99);  // not-a-number or infinite
                if (opaque == 0xffff && special == 0) {
                    // Both opaque: the general form's extra terms are exactly 0.
                    const __m512 dark = _mm512_mul_ps(_mm512_add_ps(out, out), b);
                    const __m512 twoLight = _mm512_add_ps(_mm512_sub_ps(one, b), _mm512_sub_ps(one, b));
                    const __m512 light = _mm512_sub_ps(one, _mm512_mul_ps(twoLight, _mm512_sub_ps(one, out)));
                    out = _mm512_mask_blend_ps(darkLanes, light, dark);
                } else {
                    const __m512 two = _mm512_set1_ps(2.0f);
                    const __m512 common = _mm512_add_ps(_mm512_mul_ps(out, _mm512_sub_ps(one, ab)),
                                                        _mm512_mul_ps(b, _mm512_sub_ps(one, as)));
                    const __m512 dark = _mm512_mul_ps(_mm512_mul_ps(two, out), b);
                    const __m512 light = _mm512_sub_ps(_mm512_mul_ps(as, ab),
                                                       _mm512_mul_ps(_mm512_mul_ps(two, _mm512_sub_ps(ab, b)),
                                                                     _mm512_sub_ps(as, out)));
                    const __m512 colour = _mm512_add_ps(_mm512_mask_blend_ps(darkLanes, light, dark), common);
                    const __m512 alpha = _mm512_sub_ps(_mm512_add_ps(as, ab), _mm512_mul_ps(as, ab));
                    out = _mm512_mask_blend_ps(kAlphaLanes, colour, alpha);
                }
            }
            const __m512 scaled = _mm512_add_ps(_mm512_mul_ps(clamp01(out), _mm512_set1_ps(255.0f)), _mm512_set1_ps(0.5f));
            levels[k] = _mm512_cvttps_epi32(scaled);
        }
        const __m512i words = _mm512_packus_epi16(_mm512_packus_epi32(levels[0], levels[1]),
                                                  _mm512_packus_epi32(levels[2], levels[3]));
        _mm512_storeu_si512(dst + 64 * g, _mm512_permutexvar_epi32(order, words));
    }
}

__attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"))) inline bool opaqueBlock(const uint8_t* src) {
    __m512i all = _mm512_set1_epi32(-1);
    for (int k = 0; k < 4; ++k) all = _mm512_and_si512(all, _mm512_loadu_si512(src + 64 * k));
    return _mm512_cmpeq_epi32_mask(_mm512_srli_epi32(all, 24), _mm512_set1_epi32(255)) == 0xffff;
}

template <int kSrcOrder, int kGrainOrder, bool kGrain>
__attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"))) void run(const uint8_t* __restrict src,
                                                                        const uint8_t* __restrict grain, int64_t n,
                                                                        const float* __restrict table, int N,
                                                                        uint8_t* __restrict dst) {
    int64_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const uint8_t* g = kGrain ? grain + 4 * i : nullptr;
        if (opaqueBlock(src + 4 * i)) block<kSrcOrder, kGrainOrder, kGrain, true>(src + 4 * i, g, table, N, dst + 4 * i);
        else block<kSrcOrder, kGrainOrder, kGrain, false>(src + 4 * i, g, table, N, dst + 4 * i);
    }
    if (i == n) return;
    // The last pixels through a padded block (clear pixels fill it).
    alignas(64) uint8_t s[256] = {}, g[256] = {}, d[256];
    const size_t bytes = size_t(n - i) * 4;
    std::memcpy(s, src + 4 * i, bytes);
    if constexpr (kGrain) std::memcpy(g, grain + 4 * i, bytes);
    block<kSrcOrder, kGrainOrder, kGrain, false>(s, g, table, N, d);
    std::memcpy(dst + 4 * i, d, bytes);
}

#undef HV_AVX512

} // namespace look512
#endif

#define HV_LOOK_DISPATCH(ns)                                                        \
    if (!grain) {                                                                   \
        if (srcOrder == 0) ns::run<0, 0, false>(src, grain, n, table, N, dst);      \
        else ns::run<1, 0, false>(src, grain, n, table, N, dst);                    \
    } else if (srcOrder == 0) {                                                     \
        if (grainOrder == 0) ns::run<0, 0, true>(src, grain, n, table, N, dst);     \
        else ns::run<0, 1, true>(src, grain, n, table, N, dst);                     \
    } else {                                                                        \
        if (grainOrder == 0) ns::run<1, 0, true>(src, grain, n, table, N, dst);     \
        else ns::run<1, 1, true>(src, grain, n, table, N, dst);                     \
    }

HV_KERNEL void cubeOverlayRGBA8Portable(const uint8_t* __restrict src, int srcOrder, const uint8_t* __restrict grain,
                              int grainOrder, int64_t n, const float* __restrict table, int N,
                              uint8_t* __restrict dst) {
    HV_LOOK_DISPATCH(look)
}

#ifdef HV_LOOK_AVX512
namespace {
bool hasAvx512() {
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
    return has;
}
} // namespace
#endif

void cubeOverlayRGBA8(const uint8_t* __restrict src, int srcOrder, const uint8_t* __restrict grain, int grainOrder,
                      int64_t n, const float* __restrict table, int N, uint8_t* __restrict dst) {
#ifdef HV_LOOK_AVX512
    if (hasAvx512()) {
        HV_LOOK_DISPATCH(look512)
        return;
    }
#endif
    cubeOverlayRGBA8Portable(src, srcOrder, grain, grainOrder, n, table, N, dst);
}

#undef HV_LOOK_DISPATCH

} // namespace halvane::detail::kernels
