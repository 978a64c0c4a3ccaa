#include "Noise.h"

#include <cmath>

#include "Random.h"

namespace halvane::texturegen {

namespace {

inline float fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

// Dot product of the hashed gradient at a grid point with the offset to it.
inline float cornerDot(int64_t ix, int64_t iy, float dx, float dy, uint64_t seed) {
    uint64_t h = hashCombine(hashCombine(seed, uint64_t(ix)), uint64_t(iy));
    // Sixteen evenly spread directions.
    static const float kDirections[16][2] = {
        {1.0f, 0.0f},        {0.92388f, 0.38268f},   {0.70711f, 0.70711f},   {0.38268f, 0.92388f},
        {0.0f, 1.0f},        {-0.38268f, 0.92388f},  {-0.70711f, 0.70711f},  {-0.92388f, 0.38268f},
        {-1.0f, 0.0f},       {-0.92388f, -0.38268f}, {-0.70711f, -0.70711f}, {-0.38268f, -0.92388f},
        {0.0f, -1.0f},       {0.38268f, -0.92388f},  {0.70711f, -0.70711f},  {0.92388f, -0.38268f}};
    const float* g = kDirections[h & 15];
    return g[0] * dx + g[1] * dy;
}

} // namespace

float gradientNoise(float x, float y, uint64_t seed) {
    float fx = std::floor(x);
    float fy = std::floor(y);
    auto ix = int64_t(fx);
    auto iy = int64_t(fy);
    float dx = x - fx;
    float dy = y - fy;
    float n00 = cornerDot(ix, iy, dx, dy, seed);
    float n10 = cornerDot(ix + 1, iy, dx - 1.0f, dy, seed);
    float n01 = cornerDot(ix, iy + 1, dx, dy - 1.0f, seed);
    float n11 = cornerDot(ix + 1, iy + 1, dx - 1.0f, dy - 1.0f, seed);
    float u = fade(dx);
    float v = fade(dy);
    float a = n00 + u * (n10 - n00);
    float b = n01 + u * (n11 - n01);
    // The raw range is about +-0.7; stretch it to about +-1.
    return 1.4f * (a + v * (b - a));
}

float fbm(float x, float y, uint64_t seed, int octaves, float gain) {
    float sum = 0.0f;
    float amplitude = 1.0f;
    float total = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        // Each octave gets its own seed and a small rotation-free offset so the
        // grid points of the octaves do not line up.
        sum += amplitude * gradientNoise(x + 17.31f * float(i), y - 9.77f * float(i), mix64(seed + uint64_t(i)));
        total += amplitude;
        amplitude *= gain;
        x *= 2.03f;
        y *= 2.03f;
    }
    return sum / total;
}

void Warp::apply(float& x, float& y) const {
    if (amount == 0.0f) return;
    float wx = fbm(x * scale, y * scale, seed, octaves);
    float wy = fbm(x * scale + 31.7f, y * scale - 12.9f, seed ^ 0x5bd1e995ull, octaves);
    x += amount * wx;
    y += amount * wy;
}

} // namespace halvane::texturegen
