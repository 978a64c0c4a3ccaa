#include "platform/image/PixelLimit.h"

#include <algorithm>

#include "platform/image/Bitmap.h"

namespace halvane {

std::string pixelLimitRefusal(int64_t width, int64_t height, int64_t maxPixels) {
    const int64_t limit = std::min(maxPixels, Bitmap::kMaxPixels);
    if (width * height <= limit) return {};
    return "picture too large: " + std::to_string(width) + " x " + std::to_string(height) + " exceeds the limit of " +
           std::to_string(limit) + " pixels";
}

} // namespace halvane
