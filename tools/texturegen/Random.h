#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace halvane::texturegen {

// Mixes 64 bits so that neighbouring inputs give unrelated outputs (splitmix64's finaliser).
inline uint64_t mix64(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

inline uint64_t hashCombine(uint64_t a, uint64_t b) { return mix64(a ^ (mix64(b) + 0x632be59bd9b4e019ull)); }

// A uniform float in [0, 1) from a hash.
inline float hashUnit(uint64_t h) { return float(h >> 40) * (1.0f / 16777216.0f); }

// A small, fully specified generator: the same seed gives the same textures on
// every machine and library, unlike the standard distributions.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(mix64(seed)) {}

    uint64_t next() {
        state_ += 0x9e3779b97f4a7c15ull;
        return mix64(state_);
    }
    // [0, 1)
    float unit() { return hashUnit(next()); }
    float uniform(float lo, float hi) { return lo + (hi - lo) * unit(); }
    // An integer in [lo, hi].
    int range(int lo, int hi) { return lo + int(next() % uint64_t(hi - lo + 1)); }
    bool chance(float p) { return unit() < p; }
    // Standard normal (Box-Muller).
    float normal() {
        float u = std::max(unit(), 1e-7f);
        float v = unit();
        return std::sqrt(-2.0f * std::log(u)) * std::cos(6.2831853f * v);
    }
    // Between lo and hi with a log-uniform spread: as many small as large by ratio.
    float logUniform(float lo, float hi) { return lo * std::pow(hi / lo, unit()); }
    // A child generator for one element, so adding elements of one kind does not
    // reshuffle the others.
    Rng fork(uint64_t salt) { return Rng(hashCombine(next(), salt)); }

private:
    uint64_t state_;
};

} // namespace halvane::texturegen
