#include "LightLeak.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Noise.h"
#include "Random.h"

namespace halvane::texturegen {

namespace {

// Stray light is modelled as exposure E on colour film; each dye layer responds
// as 1 - exp(-k E) with its own sensitivity k. Red answering first, then green,
// then blue gives the real thing's run from deep red at the faint fringe through
// orange to a yellow-white core where the film is burnt.
struct Palette {
    float r, g, b;
};
constexpr Palette kAmber{2.2f, 0.95f, 0.28f};
constexpr Palette kRed{2.0f, 0.55f, 0.16f};
constexpr Palette kCrimson{1.8f, 0.32f, 0.26f};
constexpr Palette kGold{1.9f, 1.35f, 0.36f};
constexpr Palette kMagenta{1.6f, 0.36f, 0.85f};
constexpr Palette kRose{1.8f, 0.72f, 0.62f};
constexpr Palette kPeach{1.6f, 1.02f, 0.58f};

enum class Shape {
    Edge,     // a glow fading in from one side of the frame
    Flare,    // a glow spreading from a point, usually a corner just outside the frame
    Streak,   // a band across the frame along a line
    Wash,     // a faint fog over the whole frame, stronger towards one side
    Blotches, // organic patches around a point
};
enum class Side { Left, Right, Top, Bottom };

// One part of a leak. Positions are fractions of the frame's width and height;
// sizes are fractions of its height, so the look is the same at any resolution.
struct Part {
    Shape shape;
    Palette palette;
    float strength;            // peak exposure: 1 gives orange, 3 and more a yellow-white core
    Side side = Side::Left;    // Edge
    float x = 0.5f, y = 0.5f;  // Flare centre, Streak point, Wash origin, Blotches centre
    float size = 0.2f;         // Edge depth, Flare radius, Streak half width, Wash reach, Blotches radius
    float angle = 90.0f;       // Streak direction and Wash fall-off direction, degrees from +x towards +y
    float along = 0.5f;        // Edge: where along the side it is strongest (0..1); Streak: offset along its line
    float spread = 10.0f;      // how far along the side or line it reaches (large = all the way)
    float warp = 0.08f;        // outline irregularity
    float lumpiness = 0.5f;    // brightness irregularity
};

struct Recipe {
    std::vector<Part> parts;
};

// The set. Each entry is one texture; the comments say what it is meant to look like.
const std::vector<Recipe>& recipes() {
    static const std::vector<Recipe> kRecipes = {
        // 1: amber glow from the left edge, strongest a little above the middle.
        {{{.shape = Shape::Edge, .palette = kAmber, .strength = 2.6f, .side = Side::Left, .size = 0.16f,
           .along = 0.42f, .spread = 0.6f, .warp = 0.06f}}},
        // 2: red-orange flare from the top right corner with a golden core.
        {{{.shape = Shape::Flare, .palette = kRed, .strength = 2.6f, .x = 1.02f, .y = -0.04f, .size = 0.38f,
           .warp = 0.1f},
          {.shape = Shape::Flare, .palette = kGold, .strength = 1.4f, .x = 1.02f, .y = -0.04f, .size = 0.13f,
           .warp = 0.05f}}},
        // 3: narrow deep-red band on the right edge, a burnt yellow patch in it.
        {{{.shape = Shape::Edge, .palette = kCrimson, .strength = 2.2f, .side = Side::Right, .size = 0.09f,
           .warp = 0.05f},
          {.shape = Shape::Edge, .palette = kGold, .strength = 1.6f, .side = Side::Right, .size = 0.035f,
           .along = 0.62f, .spread = 0.28f, .warp = 0.03f}}},
        // 4: an orange streak down the frame, right of centre.
        {{{.shape = Shape::Streak, .palette = kAmber, .strength = 1.9f, .x = 0.64f, .y = 0.5f, .size = 0.07f,
           .angle = 86.0f, .along = 0.1f, .spread = 0.8f, .warp = 0.03f}}},
        // 5: two edges: red on the left, gold on the right.
        {{{.shape = Shape::Edge, .palette = kRed, .strength = 2.3f, .side = Side::Left, .size = 0.13f,
           .along = 0.3f, .spread = 0.5f},
          {.shape = Shape::Edge, .palette = kGold, .strength = 1.9f, .side = Side::Right, .size = 0.1f,
           .along = 0.72f, .spread = 0.45f}}},
        // 6: faint orange fog over the frame, rising from the bottom left.
        {{{.shape = Shape::Wash, .palette = kAmber, .strength = 0.85f, .x = 0.0f, .y = 1.0f, .size = 0.45f,
           .angle = -35.0f, .warp = 0.15f, .lumpiness = 0.3f}}},
        // 7: blotchy red patches rising from the bottom edge.
        {{{.shape = Shape::Blotches, .palette = kRed, .strength = 2.2f, .x = 0.5f, .y = 1.05f, .size = 0.38f,
           .warp = 0.1f},
          {.shape = Shape::Edge, .palette = kAmber, .strength = 0.9f, .side = Side::Bottom, .size = 0.06f}}},
        // 8: magenta-pink flare from the bottom left corner with a peach core.
        {{{.shape = Shape::Flare, .palette = kMagenta, .strength = 2.0f, .x = -0.03f, .y = 1.03f, .size = 0.45f,
           .warp = 0.12f},
          {.shape = Shape::Flare, .palette = kPeach, .strength = 1.8f, .x = -0.03f, .y = 1.03f, .size = 0.16f}}},
        // 9: a golden streak slanting across from the top left.
        {{{.shape = Shape::Streak, .palette = kGold, .strength = 1.7f, .x = 0.3f, .y = 0.3f, .size = 0.06f,
           .angle = 35.0f, .along = -0.1f, .spread = 0.7f, .warp = 0.06f},
          {.shape = Shape::Streak, .palette = kRed, .strength = 0.7f, .x = 0.3f, .y = 0.3f, .size = 0.2f,
           .angle = 35.0f, .along = -0.1f, .spread = 0.8f, .warp = 0.1f}}},
        // 10: a strong, burnt left edge with a magenta fringe.
        {{{.shape = Shape::Edge, .palette = kMagenta, .strength = 1.5f, .side = Side::Left, .size = 0.28f,
           .spread = 0.8f, .warp = 0.12f},
          {.shape = Shape::Edge, .palette = kAmber, .strength = 3.6f, .side = Side::Left, .size = 0.09f,
           .warp = 0.06f}}},
        // 11: red band hanging from the top edge.
        {{{.shape = Shape::Edge, .palette = kRed, .strength = 2.3f, .side = Side::Top, .size = 0.14f,
           .along = 0.55f, .spread = 0.5f}}},
        // 12: flares in two opposite corners.
        {{{.shape = Shape::Flare, .palette = kAmber, .strength = 2.5f, .x = -0.02f, .y = -0.03f, .size = 0.3f},
          {.shape = Shape::Flare, .palette = kRed, .strength = 2.0f, .x = 1.02f, .y = 1.03f, .size = 0.25f}}},
        // 13: a wide, soft amber glow from the right.
        {{{.shape = Shape::Edge, .palette = kAmber, .strength = 1.2f, .side = Side::Right, .size = 0.4f,
           .spread = 1.2f, .warp = 0.15f}}},
        // 14: organic rose and crimson patches in the top right corner.
        {{{.shape = Shape::Blotches, .palette = kRose, .strength = 1.7f, .x = 0.95f, .y = 0.1f, .size = 0.42f,
           .warp = 0.15f},
          {.shape = Shape::Flare, .palette = kCrimson, .strength = 1.0f, .x = 1.0f, .y = 0.0f, .size = 0.3f}}},
        // 15: a thin, hot vertical line near the left with a red glow around it.
        {{{.shape = Shape::Streak, .palette = kGold, .strength = 3.0f, .x = 0.12f, .y = 0.5f, .size = 0.025f,
           .angle = 89.0f, .warp = 0.03f},
          {.shape = Shape::Streak, .palette = kRed, .strength = 1.2f, .x = 0.12f, .y = 0.5f, .size = 0.12f,
           .angle = 89.0f, .warp = 0.08f}}},
        // 16: faint rose fog falling from the top.
        {{{.shape = Shape::Wash, .palette = kRose, .strength = 0.75f, .x = 0.5f, .y = 0.0f, .size = 0.32f,
           .angle = 90.0f, .warp = 0.15f, .lumpiness = 0.3f}}},
        // 17: flame-like tongues licking in from the right edge.
        {{{.shape = Shape::Edge, .palette = kAmber, .strength = 2.8f, .side = Side::Right, .size = 0.12f,
           .warp = 0.22f, .lumpiness = 0.9f},
          {.shape = Shape::Edge, .palette = kMagenta, .strength = 0.6f, .side = Side::Right, .size = 0.35f}}},
        // 18: two edges: orange at the top left, red at the bottom right.
        {{{.shape = Shape::Edge, .palette = kAmber, .strength = 1.9f, .side = Side::Top, .size = 0.1f,
           .along = 0.3f, .spread = 0.45f},
          {.shape = Shape::Edge, .palette = kRed, .strength = 1.7f, .side = Side::Bottom, .size = 0.12f,
           .along = 0.7f, .spread = 0.45f}}},
        // 19: a large flare from the bottom right burning to yellow-white.
        {{{.shape = Shape::Flare, .palette = kAmber, .strength = 4.0f, .x = 0.98f, .y = 0.95f, .size = 0.42f,
           .warp = 0.1f}}},
        // 20: two parallel vertical bands, red and orange.
        {{{.shape = Shape::Streak, .palette = kRed, .strength = 1.8f, .x = 0.22f, .y = 0.5f, .size = 0.05f,
           .angle = 92.0f, .warp = 0.03f},
          {.shape = Shape::Streak, .palette = kAmber, .strength = 2.2f, .x = 0.34f, .y = 0.5f, .size = 0.035f,
           .angle = 92.0f, .warp = 0.03f}}},
        // 21: a thin left edge with magenta blotches spilling out of it.
        {{{.shape = Shape::Edge, .palette = kAmber, .strength = 2.0f, .side = Side::Left, .size = 0.08f},
          {.shape = Shape::Blotches, .palette = kMagenta, .strength = 1.4f, .x = 0.06f, .y = 0.5f, .size = 0.36f,
           .warp = 0.12f}}},
    };
    return kRecipes;
}

constexpr float kDegrees = 3.14159265f / 180.0f;

// Exposure of one part at frame point (px, py); frame units are heights.
float exposure(const Part& part, float px, float py, float aspect, uint64_t seed) {
    float lump = std::exp(2.0f * part.lumpiness * fbm(px * 1.8f, py * 1.8f, seed + 1, 3));
    Warp warp{.amount = part.warp, .scale = 2.0f, .seed = seed + 2};
    float wx = px;
    float wy = py;
    warp.apply(wx, wy);

    switch (part.shape) {
    case Shape::Edge: {
        float depth = 0.0f;
        float t = 0.0f; // position along the side, 0..1
        switch (part.side) {
        case Side::Left: depth = wx; t = py; break;
        case Side::Right: depth = aspect - wx; t = py; break;
        case Side::Top: depth = wy; t = px / aspect; break;
        case Side::Bottom: depth = 1.0f - wy; t = px / aspect; break;
        }
        depth = std::max(depth, 0.0f);
        // The glow reaches further in some places than in others.
        float reach = part.size * std::exp(0.8f * fbm(t * 1.6f, 0.5f, seed + 3, 2));
        float envelope = std::exp(-std::pow((t - part.along) / part.spread, 2.0f));
        float glow = std::exp(-depth / reach) + 0.6f * std::exp(-depth / (0.25f * reach));
        return part.strength * lump * envelope * glow / 1.6f;
    }
    case Shape::Flare: {
        float cx = part.x * aspect;
        float dx = wx - cx;
        float dy = wy - part.y;
        float r = std::sqrt(dx * dx + dy * dy) + 1e-6f;
        // Lobes: the radius depends on the direction, read from noise on a circle.
        float lobes = std::exp(0.6f * fbm(0.9f * dx / r, 0.9f * dy / r, seed + 3, 2));
        float q = r / (part.size * lobes);
        float glow = std::exp(-std::pow(q, 1.4f)) + 0.5f * std::exp(-3.0f * q);
        return part.strength * lump * glow / 1.5f;
    }
    case Shape::Streak: {
        float ux = std::cos(part.angle * kDegrees);
        float uy = std::sin(part.angle * kDegrees);
        float ox = wx - part.x * aspect;
        float oy = wy - part.y;
        float s = ox * ux + oy * uy;   // along the line
        float d = -ox * uy + oy * ux;  // across it
        float width = part.size * std::exp(0.45f * fbm(s * 1.5f, 7.5f, seed + 3, 2));
        float envelope = std::exp(-std::pow((s - part.along) / part.spread, 2.0f));
        float glow = std::exp(-(d * d) / (width * width)) + 0.3f * std::exp(-std::fabs(d) / (2.5f * width));
        return part.strength * lump * envelope * glow / 1.3f;
    }
    case Shape::Wash: {
        float ux = std::cos(part.angle * kDegrees);
        float uy = std::sin(part.angle * kDegrees);
        float g = std::max(0.0f, (wx - part.x * aspect) * ux + (wy - part.y) * uy);
        // A faint veil everywhere, rising towards the side the light came from.
        return part.strength * lump * (0.04f + std::exp(-g / part.size));
    }
    case Shape::Blotches: {
        float dx = px - part.x * aspect;
        float dy = py - part.y;
        float region = std::exp(-(dx * dx + dy * dy) / (part.size * part.size));
        float frequency = 1.6f / part.size;
        float n = fbm(wx * frequency, wy * frequency, seed + 3, 3);
        float patches = smoothstep(-0.3f, 0.4f, n + 0.4f * (region - 0.5f));
        return part.strength * lump * region * (0.25f + patches);
    }
    }
    return 0.0f;
}

} // namespace

int lightLeakCount() { return int(recipes().size()); }

FloatImage renderLightLeak(int number, int width, int height) {
    if (number < 1 || number > lightLeakCount()) return FloatImage(width, height, 3);
    const Recipe& recipe = recipes()[size_t(number - 1)];

    // Leaks have no detail finer than a few hundredths of the frame, so the
    // exposure is computed on a coarse grid and enlarged smoothly.
    const int gridW = std::max(8, (width + 5) / 6);
    const int gridH = std::max(8, (height + 5) / 6);
    const float aspect = float(width) / float(height);
    FloatImage density(gridW, gridH, 3);
    for (size_t i = 0; i < recipe.parts.size(); ++i) {
        const Part& part = recipe.parts[i];
        uint64_t seed = hashCombine(uint64_t(number) * 0x1000, i);
        for (int gy = 0; gy < gridH; ++gy) {
            float py = (float(gy) + 0.5f) / float(gridH);
            for (int gx = 0; gx < gridW; ++gx) {
                float px = (float(gx) + 0.5f) / float(gridW) * aspect;
                float e = exposure(part, px, py, aspect, seed);
                density.at(0, gx, gy) += part.palette.r * e;
                density.at(1, gx, gy) += part.palette.g * e;
                density.at(2, gx, gy) += part.palette.b * e;
            }
        }
    }
    // A touch of blur, as light spreads in the emulsion: no hard outline survives.
    gaussianBlur(density, 0.006f * float(gridH));
    FloatImage image = resizeSmooth(density, width, height);
    for (int c = 0; c < 3; ++c) {
        float* p = image.plane(c);
        for (size_t i = 0; i < image.planeSize(); ++i) p[i] = 1.0f - std::exp(-std::max(p[i], 0.0f));
    }
    return image;
}

} // namespace halvane::texturegen
