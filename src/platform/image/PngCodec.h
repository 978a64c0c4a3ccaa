#pragma once

#include <optional>
#include <string>

#include "platform/image/Bitmap.h"

namespace halvane {

// PNG file bytes of the picture (8-bit RGBA, or RGB when fully opaque);
// nothing when encoding fails.
std::optional<std::string> encodePng(const Bitmap& bitmap);

} // namespace halvane
