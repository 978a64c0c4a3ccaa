#pragma once

#include <cstdint>
#include <string>

namespace halvane {

// Every decoder asks this before it takes pixel memory: empty when a picture
// of width x height fits under `maxPixels` (already resolved, never 0) and
// what a Bitmap can hold; otherwise the reason it is refused.
std::string pixelLimitRefusal(int64_t width, int64_t height, int64_t maxPixels);

} // namespace halvane
