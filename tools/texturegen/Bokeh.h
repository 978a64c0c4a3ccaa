#pragma once

#include "Raster.h"

namespace halvane::texturegen {

// Bokeh 1..count: out-of-focus discs of light on black. Number 0 (and anything
// out of range) is black.
int bokehCount();
FloatImage renderBokeh(int number, int width, int height);

} // namespace halvane::texturegen
