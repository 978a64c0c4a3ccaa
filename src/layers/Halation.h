#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/image/Bitmap.h"

namespace halvane {

// The red glow film without an anti-halation backing shows around bright
// lights: light above a threshold spreads into a soft halo, strongest in red,
// weaker in green, none in blue. Its size is a fixed share of the picture's
// long side, so the small picture on screen and the developed one look alike.
// The maths is in docs/filter-maths.md ("Halation").
namespace Halation {

// The halo's Gaussian sigma as a share of the long side.
constexpr double kSigmaShare = 0.02;
// Luma (encoded values) from which light spreads.
constexpr double kThreshold = 0.8;
// How much of the remaining headroom the halo fills per channel at strength 1.
constexpr double kGain = 2.0;
constexpr double kRed = 1.0, kGreen = 0.35, kBlue = 0.0;
// The halo is spread on a grid of cells about a quarter sigma wide.
constexpr double kCellsPerSigma = 4.0;

struct Geometry {
    int width = 0, height = 0;
    double sigma = 0;      // pixels
    int cell = 1;          // pixels per cell side
    int gridWidth = 0, gridHeight = 0;
    double cellSigma = 0;  // sigma in cells
    int radius = 0;        // kernel reach in cells
    std::vector<double> kernel;  // 2 radius + 1 weights summing to 1
};

Geometry geometryFor(int width, int height);

// Rows above and below a band of rows that its halo reads.
int marginRows(int width, int height);

// Rows [top, top + count) of a width x height picture with halation at
// `strength` (0..1), into `out` (rows outRowBytes apart). `in` holds the
// picture's rows [inTop, inTop + inCount), inRowBytes apart, which must take
// in the band with marginRows() around it (cut at the picture's edges).
// Premultiplied RGBA8. False when the rows given do not reach far enough.
bool develop(const uint8_t* in, size_t inRowBytes, int inTop, int inCount, int width, int height, double strength,
             int top, int count, uint8_t* out, size_t outRowBytes);

// The whole picture with halation; nothing for no picture.
BitmapRef apply(const Bitmap& picture, double strength);

} // namespace Halation

} // namespace halvane
