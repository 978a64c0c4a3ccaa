#pragma once

#include "platform/image/Bitmap.h"

namespace halvane {

// Good-quality resampling of premultiplied RGBA: a separable Catmull-Rom
// (bicubic, a = -0.5) kernel, widened by the reduction factor when shrinking
// so every source pixel contributes (no aliasing), applied to premultiplied
// values so transparent pixels never bleed colour. At the picture's edges the kernel
// is cut and renormalised.
// Row bands run in parallel on big pictures.

// Resamples the source rectangle (in pixels, may be fractional and may reach
// past the picture, which has no pixels there) into the destination
// rectangle of `dst`, replacing its pixels there. False when the rectangles
// are empty or the destination rectangle is not inside `dst`.
bool resampleInto(const Bitmap& src, double srcX, double srcY, double srcWidth, double srcHeight, Bitmap& dst,
                  int dstX, int dstY, int dstWidth, int dstHeight);

// The whole picture at a new size; a copy when the size is unchanged. Nothing
// for an empty or oversized target. Metadata is carried over.
BitmapRef resample(const Bitmap& src, int width, int height);

} // namespace halvane
