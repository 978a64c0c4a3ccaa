#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/filters/CIFilter.h"
#include "platform/filters/CIImage.h"
#include "platform/image/Bitmap.h"

namespace halvane {

// The three operations that make a film's look: the colour cube from its
// lookup picture, the grain tiled from its ISO's texture, and their overlay.
// The darkroom's film layer and the camera preview use them alike.
class FilmLook {
public:
    // A CIColorCube filter whose cube comes from the named lookup picture (a
    // grid of N x N tiles, tile t holding blue level t); nothing, with
    // "Invalid colorLUT" logged, when the picture breaks the grid rule. The cube
    // of the last picture converted is reused while the name stays the same.
    static CIFilterRef filterWithLUT(const std::string& imageName, int dimension);

    // The picture's pixels as RGBA8, alpha premultiplied and last, rows from the
    // top; nothing when memory cannot be had.
    static std::unique_ptr<uint8_t[]> createRGBABitmapFromImage(const Bitmap& image);

    // The cube data of a lookup picture, or nothing when it breaks the grid rule.
    static CIFloatData cubeDataFromLUTImage(const Bitmap& lut, int dimension);

    // The picture through the cube, then overlaid on the grain (the grain is the
    // backdrop, so mid-grey grain leaves the cube's colour as it is, and so does
    // a transparent one: the grain of a missing texture and of ISO 0, the
    // grainless "Original").
    static CIImageRef applyFilmLook(const CIFilterRef& cube, const CIImageRef& picture, const CIImageRef& grain);

    // Leaves the grain out of every film look of the process (the command
    // line's --no-grain, for comparing colour alone).
    static void setGrainEnabled(bool enabled);
    static bool isGrainEnabled();
};

} // namespace halvane
