#pragma once

#include <string>
#include <vector>

#include "filmgen/FilmData.h"
#include "platform/image/Bitmap.h"

namespace halvane::filmgen {

// The sizes a grain texture comes in: the full texture, and the same grain as
// it looks on a picture shown at 75, 50 and 25 % (name suffixes "_75" ...).
struct GrainVariant {
    const char* suffix;
    int percent;
};
const std::vector<GrainVariant>& grainVariants();

// Strength (standard deviation in 8-bit levels of the full texture) and size
// (sigma of the single grains in pixels) at an ISO.
double grainStrength(const GrainSettings& settings, int iso);
double grainSize(const GrainSettings& settings, int iso);

// A grain field on a torus: zero mean, unit standard deviation, side x side
// floats, row-major. Single grains are white noise blurred to the grain size;
// clumps are a second, coarser layer. All filtering wraps around, so the
// texture tiles without a seam. Deterministic for a seed and ISO.
std::vector<float> grainField(const GrainSettings& settings, int iso);

// The field averaged down to percent/100 of its side (75, 50 or 25): what the
// same film grain looks like on a picture at that scale.
std::vector<float> downsampleGrain(const std::vector<float>& field, int side, int percent);

// Opaque grey texture: 128 + strength * field, rounded, mean moved to 128.
BitmapRef grainBitmap(const std::vector<float>& field, int side, double strength);

// grain_<iso><suffix>.png
std::string grainFileName(int iso, const char* suffix);

} // namespace halvane::filmgen
