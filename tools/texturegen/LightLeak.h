#pragma once

#include "Raster.h"

namespace halvane::texturegen {

// Light leaks 1..count: warm fogging from an edge, a corner or a streak, on
// black. Number 0 (and anything out of range) is black.
int lightLeakCount();
FloatImage renderLightLeak(int number, int width, int height);

} // namespace halvane::texturegen
