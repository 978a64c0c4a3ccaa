#pragma once

#include <cstdint>

namespace halvane::texturegen {

// Gradient noise on the integer grid: smooth, about -1..1, zero at grid points.
float gradientNoise(float x, float y, uint64_t seed);

// Fractal sum of gradient noise: `octaves` layers, each twice the frequency and
// `gain` times the amplitude of the one before; scaled back to about -1..1.
float fbm(float x, float y, uint64_t seed, int octaves, float gain = 0.5f);

// A point moved by two independent fbm fields: irregular, organic outlines
// from regular shapes. `scale` is the noise frequency, `amount` the largest shift.
struct Warp {
    float amount = 0.0f;
    float scale = 1.0f;
    uint64_t seed = 0;
    int octaves = 3;

    void apply(float& x, float& y) const;
};

} // namespace halvane::texturegen
