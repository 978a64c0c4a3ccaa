#pragma once

#include <array>

namespace halvane::detail {

// CIE xy chromaticity of a white given as colour temperature (kelvin) and tint,
// by Robertson's method (tint scale -3000, positive = greener white).
std::array<double, 2> whitePointXY(double temperature, double tint);

// A white given the way the temperature filter takes it: (temperature, tint),
// or an xy chromaticity when both components lie in (0, 1).
std::array<double, 2> neutralToXY(double first, double second);

// RGB matrix (row-major, sRGB/D65 primaries on the encoded values) that adapts
// a picture shot under `neutral` to `target` (Bradford). False when the whites
// give no finite matrix.
bool whiteAdaptationMatrix(const std::array<double, 2>& neutralXY, const std::array<double, 2>& targetXY,
                           std::array<double, 9>& m);

} // namespace halvane::detail
