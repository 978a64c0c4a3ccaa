#pragma once

#include <cstdint>

#include "platform/image/Bitmap.h"

namespace halvane {

// Turns straight alpha (as files store it) into the premultiplied alpha every
// Bitmap holds. Opaque pixels are left alone.
void premultiplyAlpha(Bitmap& bitmap);

// One row of a premultiplied bitmap as straight RGBA (4 bytes a pixel) or,
// with withAlpha false, RGB (3 bytes a pixel, alpha dropped).
void straightAlphaRow(const uint8_t* premultiplied, uint8_t* out, int width, bool withAlpha);

// True when no pixel is even slightly transparent.
bool isOpaque(const Bitmap& bitmap);

} // namespace halvane
