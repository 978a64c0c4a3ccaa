#pragma once

#include "platform/image/Bitmap.h"

namespace halvane {

// Geometry in pixels (1 pixel per unit) for the picture operations below.
struct PixelPoint {
    double x = 0;
    double y = 0;
};
struct PixelSize {
    double width = 0;
    double height = 0;
};
struct PixelRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// Picture operations on premultiplied bitmaps. Every result is a new bitmap
// (the source is never changed) that carries the source's metadata; a null
// source gives a null result. A canvas side given as a fractional size takes
// the next whole pixel (281.25 -> 282).

// The part of the picture inside the rectangle: the rectangle is widened to
// whole pixels and cut to the picture; nothing when nothing is left.
BitmapRef imageAtRect(const Bitmap& image, const PixelRect& rect);
BitmapRef imageAtRect(const BitmapRef& image, const PixelRect& rect);

// A picture of exactly `size` that the source covers: scaled by the larger of
// the two ratios, centred, the overflow cut off evenly on both sides. A
// picture already of that size comes back unchanged. Logs
// "could not scale image" when no picture results.
BitmapRef imageByScalingProportionallyToMinimumSize(const Bitmap& image, const PixelSize& size);
BitmapRef imageByScalingProportionallyToMinimumSize(const BitmapRef& image, const PixelSize& size);

// The same canvas, the whole picture scaled by the smaller ratio to fit,
// centred, with transparent margins (the scaled size is rounded to whole
// pixels and the margins split with the odd pixel on the right/bottom).
// Same log on failure.
BitmapRef imageByScalingProportionallyToSize(const Bitmap& image, const PixelSize& size);
BitmapRef imageByScalingProportionallyToSize(const BitmapRef& image, const PixelSize& size);

// The picture turned clockwise by `degrees` about its centre, on a
// transparent canvas of the turned picture's bounding box. Quarter turns are
// exact pixel moves (and swap width and height); other angles sample
// bilinearly with smooth transparent edges.
BitmapRef imageRotatedByDegrees(const Bitmap& image, double degrees);
BitmapRef imageRotatedByDegrees(const BitmapRef& image, double degrees);

// Whole pixels for a canvas side; a hair over an integer (float noise) does
// not add a pixel. 0 for anything not positive or not finite.
int canvasExtent(double value);

// The picture redrawn to fill exactly `size` points on a transparent canvas
// of size x `scale` pixels (the screen's scale, passed in by the caller).
BitmapRef imageWithImage(const Bitmap& image, const PixelSize& size, double scale);
BitmapRef imageWithImage(const BitmapRef& image, const PixelSize& size, double scale);

// A transparent canvas of the larger width by the larger height of the two
// pictures; `large` drawn at the origin; `small` drawn over it at its own size
// with its centre at `position`, its top-left corner truncated toward zero.
// Either picture may be null (it is then simply not drawn); both null gives
// null.
BitmapRef mergeImage(const BitmapRef& small, const PixelPoint& position, const BitmapRef& large);

} // namespace halvane
