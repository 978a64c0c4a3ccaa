#pragma once

#include <optional>
#include <string>

#include "platform/filters/CIFilter.h"

namespace halvane {

// A film's colour cube written for other programs: the ".cube" text format
// (LUT_3D_SIZE, red fastest) and the Hald CLUT picture (level L holds an L^2
// cube in an L^3 x L^3 picture, red fastest, row by row).
std::string cubeFileText(const std::vector<float>& cube, int dimension, const std::string& title);
// Nothing when the dimension is not the square of a whole number.
BitmapRef haldClutImage(const std::vector<float>& cube, int dimension);

} // namespace halvane
