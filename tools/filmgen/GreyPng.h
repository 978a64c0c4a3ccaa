#pragma once

#include <optional>
#include <string>

#include "platform/image/Bitmap.h"

namespace halvane::filmgen {

// PNG bytes of an opaque grey picture (red = green = blue, alpha 255) as an
// 8-bit greyscale PNG: a third of the data of RGB, which matters for 96 grain
// textures of noise that hardly compresses. Decoders give back r = g = b and
// alpha 255. Nothing when the picture is not opaque grey or encoding fails.
std::optional<std::string> encodeGreyPng(const Bitmap& bitmap);

} // namespace halvane::filmgen
