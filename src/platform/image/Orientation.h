#pragma once

#include "platform/image/Bitmap.h"

namespace halvane {

// A new bitmap holding the picture as it is meant to be seen for an EXIF
// orientation code (1..8): 2 mirror left-right, 3 half turn, 4 mirror top-
// bottom, 5 transpose, 6 quarter turn clockwise, 7 transverse, 8 quarter turn
// anticlockwise. Codes 5..8 swap width and height. Metadata is carried over.
// Nothing when memory cannot be had; a plain copy for 1 or unknown codes.
BitmapRef applyOrientation(const Bitmap& stored, int orientation);

} // namespace halvane
