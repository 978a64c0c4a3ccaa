#ifndef HALVANE_FILTER_KERNELS_H
#define HALVANE_FILTER_KERNELS_H

// Pixel kernels of the filter platform. Each works on spans of planar
// premultiplied float RGBA (r, g, b, a arrays of n pixels) or converts between
// those and 8-bit pixels. They are compiled for several instruction sets and
// picked at run time, so one binary uses AVX-512 or AVX2 where present.

#include <cstddef>
#include <cstdint>

namespace halvane::detail::kernels {

// 8-bit <-> float. Byte order 0 = RGBA, 1 = BGRA. v = byte / 255.
void loadRGBA8(const uint8_t* src, int64_t n, int order, float* r, float* g, float* b, float* a);
void loadRGBAf(const float* src, int64_t n, float* r, float* g, float* b, float* a);
// byte = round(clamp(v, 0, 1) * 255); not-a-number writes 0.
void storeRGBA8(const float* r, const float* g, const float* b, const float* a, int64_t n, uint8_t* dst);
void storeRGBAf(const float* r, const float* g, const float* b, const float* a, int64_t n, float* dst);

// Point operations, in place on (r, g, b, a).
void scaleRGB(float* r, float* g, float* b, int64_t n, float factor);
void colorControls(float* r, float* g, float* b, const float* a, int64_t n, float saturation, float contrast,
                   float brightness);
void vibrance(float* r, float* g, float* b, const float* a, int64_t n, float amount);
void matrix3(float* r, float* g, float* b, int64_t n, const float m[9]);
// One row of pixels whose centres lie at x = x0 + i, all at vertical offset dy
// from the vignette centre; invRadius = 1 / (radius * half diagonal).
void vignetteRow(float* r, float* g, float* b, int64_t n, float x0, float dy, float invRadius, float intensity);
// Highlight/shadow gain from each pixel's own luminance (lum == nullptr) or from
// a blurred luminance plane (0.3 (r + g + b), unpremultiplied, without the 0.001).
// curve (optional) holds kToneCurveSteps + 1 samples of the new luminance
// L + sh + hl at L = (k / kToneCurveSteps)^2; used while all luminances lie in [0, 1].
constexpr int kToneCurveSteps = 1024;
void highlightShadow(float* r, float* g, float* b, const float* a, const float* lum, int64_t n, float highlight,
                     float shadow, const float* curve);

// Colour cube, trilinear. table holds N^3 RGBA texels (red fastest).
void colorCube(float* r, float* g, float* b, float* a, int64_t n, const float* table, int N);

// Blends: the source (s) is replaced by the result; b is the backdrop.
void overlay(float* sr, float* sg, float* sb, float* sa, const float* br, const float* bg, const float* bb,
             const float* ba, int64_t n);
void screen(float* sr, float* sg, float* sb, float* sa, const float* br, const float* bg, const float* bb,
            const float* ba, int64_t n);
// out = bg + m (fg - bg), written over fg.
void blendWithMask(float* fr, float* fg, float* fb, float* fa, const float* br, const float* bg, const float* bb,
                   const float* ba, const float* m, int64_t n);

void blendWithConstantMask(float* fr, float* fg, float* fb, float* fa, const float* br, const float* bg,
                           const float* bb, const float* ba, float m, int64_t n);

// A picture (r, g, b, a) screened with a texture, then mixed back over the
// picture by m: the same values as screen followed by blendWithConstantMask
// with the picture as background, in one pass.
void screenThenBlendWithConstantMask(float* r, float* g, float* b, float* a, const float* tr, const float* tg,
                                     const float* tb, const float* ta, float m, int64_t n);

// Luminance of unpremultiplied colour: weights (wr, wg, wb).
void luma(const float* r, const float* g, const float* b, const float* a, int64_t n, float wr, float wg, float wb,
          float* y);
// Gaussian taps: out[i] = sum_k w[k] * in[i + k - radius] for i in [0, n); in must hold n + 2 radius values.
void convolveRow(const float* in, int64_t n, const float* w, int radius, float* out);
// Vertical pass: out[i] = sum_k w[k] * rows[k][i].
void convolveColumns(const float* const* rows, int64_t n, const float* w, int taps, float* out);
// out.rgb = unpremultiplied c + sharpness (y - yb), premultiplied again.
void sharpenApply(float* r, float* g, float* b, const float* a, const float* y, const float* yb, int64_t n,
                  float sharpness);

// Fused film look for 8-bit pixels: cube on the picture, overlay with the
// grain as backdrop (none: the cube alone), straight to 8-bit RGBA.
void cubeOverlayRGBA8(const uint8_t* src, int srcOrder, const uint8_t* grain, int grainOrder, int64_t n,
                      const float* table, int N, uint8_t* dst);
// The same without the hand-written AVX-512 form (same bytes); for tests.
void cubeOverlayRGBA8Portable(const uint8_t* src, int srcOrder, const uint8_t* grain, int grainOrder, int64_t n,
                              const float* table, int N, uint8_t* dst);

} // namespace halvane::detail::kernels

namespace halvane::detail::kernels {

// Bilinear resampling of one output row for the straighten filter. in holds
// w x h interleaved RGBA pixels, stride pixels apart, padded to at least two
// pixels each way by repeating the edge; sample i is
// taken at buffer pixel coordinates (u0 + i du, v0 + i dv) in pixel-index
// units (centres at integers), clamped to the buffer's edge.
void resampleRow(const float* in, ptrdiff_t stride, int64_t w, int64_t h, double u0, double v0, double du, double dv,
                 int64_t n, float* const out[4]);

} // namespace halvane::detail::kernels

#endif
