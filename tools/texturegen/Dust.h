#pragma once

#include "Raster.h"

namespace halvane::texturegen {

// Dust and scratches 1..count: specks, hairs, fibres and scratches, white on
// black, one grey plane. Number 0 (and anything out of range) is black.
int dustCount();
FloatImage renderDust(int number, int width, int height);

} // namespace halvane::texturegen
