#pragma once

#include <cstdint>
#include <memory>

#include "platform/image/Bitmap.h"

namespace halvane::texturegen {

// A float picture in planes (1 = grey, 3 = RGB), values nominally 0..1 but
// free to go above while light is being added up.
class FloatImage {
public:
    FloatImage() = default;
    // All zero.
    FloatImage(int width, int height, int channels);

    int width() const { return width_; }
    int height() const { return height_; }
    int channels() const { return channels_; }
    float* plane(int c) { return data_.get() + size_t(c) * planeSize(); }
    const float* plane(int c) const { return data_.get() + size_t(c) * planeSize(); }
    float& at(int c, int x, int y) { return plane(c)[size_t(y) * size_t(width_) + size_t(x)]; }
    float at(int c, int x, int y) const { return plane(c)[size_t(y) * size_t(width_) + size_t(x)]; }
    size_t planeSize() const { return size_t(width_) * size_t(height_); }

private:
    int width_ = 0;
    int height_ = 0;
    int channels_ = 0;
    struct Free {
        void operator()(float* p) const;
    };
    std::unique_ptr<float[], Free> data_;
};

// Asks the kernel to back a large, not yet touched block with huge pages:
// these pictures are written once from end to end, and on small pages the page
// faults cost more than the drawing.
void adviseHugePages(void* data, size_t bytes);

// Gaussian blur of every plane, approximated by three box passes per axis
// (edges clamp). Cheap for any sigma: the cost does not grow with the radius.
void gaussianBlur(FloatImage& image, float sigma);

// Smooth enlargement (or reduction) with a cubic B-spline, which never rings:
// soft fields computed on a coarse grid come out without creases or halos.
FloatImage resizeSmooth(const FloatImage& image, int width, int height);

// 8-bit opaque picture; grey images become R = G = B. With `dither`, values
// above 0 get triangular dither of one step before rounding so soft gradients
// show no bands; exact black stays black either way.
BitmapRef toBitmap(const FloatImage& image, bool dither, uint64_t ditherSeed = 0);

// The picture scaled to cover width x height (aspect kept, centred, overflow
// cut), each output pixel taking the mean (or, with `keepPeaks`, a blend that
// keeps single bright pixels visible) of the source pixels under it.
FloatImage coverDownscale(const FloatImage& image, int width, int height, bool keepPeaks);

// Canvas drawing on one plane. Coordinates are in pixels, pixel centres at +0.5.
// Everything draws with max(), so crossing strokes do not add up at joints.

// A round-capped stroke from (x0, y0) to (x1, y1), anti-aliased. Strokes
// thinner than a pixel are drawn one pixel wide at proportionally lower value.
void drawSegment(float* plane, int width, int height, float x0, float y0, float x1, float y1, float strokeWidth,
                 float value);

// A filled disc with a soft edge `softness` pixels wide.
void drawDisc(float* plane, int width, int height, float cx, float cy, float radius, float softness, float value);

// An irregular grain: a disc stretched by `aspect` along `angle` (radians) whose
// outline wobbles by up to `irregularity` of the radius, from noise `seed`.
void drawBlob(float* plane, int width, int height, float cx, float cy, float radius, float aspect, float angle,
              float irregularity, uint64_t seed, float softness, float value);

// 0..1 smooth step.
inline float smoothstep(float edge0, float edge1, float x) {
    float t = (x - edge0) / (edge1 - edge0);
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return t * t * (3.0f - 2.0f * t);
}

} // namespace halvane::texturegen
