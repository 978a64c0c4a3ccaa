#include "Bokeh.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Noise.h"
#include "Random.h"

namespace halvane::texturegen {

namespace {

struct Light {
    float r, g, b;
};
// Light sources as they are found at night and in the sun.
constexpr Light kSodium{1.0f, 0.42f, 0.08f};     // street lamps
constexpr Light kTungsten{1.0f, 0.66f, 0.3f};    // windows, bulbs
constexpr Light kWarmWhite{1.0f, 0.84f, 0.6f};
constexpr Light kGold{1.0f, 0.74f, 0.18f};
constexpr Light kWhite{0.88f, 0.94f, 1.0f};      // LEDs, headlights
constexpr Light kBlue{0.22f, 0.46f, 1.0f};
constexpr Light kCyan{0.2f, 0.78f, 1.0f};
constexpr Light kRed{1.0f, 0.1f, 0.07f};         // tail lights, decorations
constexpr Light kGreen{0.22f, 1.0f, 0.32f};
constexpr Light kMagenta{1.0f, 0.22f, 0.78f};
constexpr Light kPurple{0.55f, 0.28f, 1.0f};
constexpr Light kTeal{0.08f, 0.85f, 0.7f};
constexpr Light kLeaf{0.82f, 1.0f, 0.5f};        // sun through leaves

// The lens decides the shape of every disc in one picture.
struct Lens {
    int blades = 0;             // aperture blades; 0 for a round aperture (wide open)
    float bladeRotation = 0.0f; // degrees
    float bladeCurve = 0.0f;    // 0 straight blades, 1 round
    float rim = 0.2f;           // brighter outer ring, as from spherical aberration
    float catsEye = 0.3f;       // clipping of discs towards the corners (mechanical vignetting)
    float edge = 0.03f;         // edge softness, fraction of the radius
    float fringe = 0.012f;      // colour fringe: red reaches slightly further than blue
    float texture = 0.06f;      // faint unevenness inside the disc
};

// A group of discs. Positions are fractions of the frame; radii fractions of its height.
struct Group {
    int count;
    float minRadius, maxRadius;
    std::vector<Light> lights;
    float minBrightness, maxBrightness;
    float x0 = -0.04f, x1 = 1.04f, y0 = -0.04f, y1 = 1.04f;
    // A garland: discs along a sagging line from (x0, y0) to (x1, y1) instead of
    // scattered over the rectangle.
    bool garland = false;
    float sag = 0.0f;
};

struct Recipe {
    Lens lens;
    std::vector<Group> groups;
};

const std::vector<Recipe>& recipes() {
    static const std::vector<Recipe> kRecipes = {
        // 1: street lamps: large warm discs.
        {{.rim = 0.25f, .catsEye = 0.35f},
         {{28, 0.04f, 0.1f, {kSodium, kTungsten}, 0.55f, 1.3f}}},
        // 2: a city at night far away: many small blue-white lights through a 7-blade aperture.
        {{.blades = 7, .bladeRotation = 10.0f, .bladeCurve = 0.45f, .rim = 0.15f, .catsEye = 0.2f},
         {{90, 0.014f, 0.04f, {kBlue, kCyan, kWhite}, 0.45f, 1.2f},
          {10, 0.06f, 0.1f, {kBlue, kPurple}, 0.18f, 0.4f}}},
        // 3: warm lamps and cool shop lights together.
        {{.rim = 0.3f, .catsEye = 0.4f},
         {{25, 0.03f, 0.08f, {kSodium, kTungsten}, 0.5f, 1.2f},
          {20, 0.03f, 0.08f, {kBlue, kCyan}, 0.45f, 1.1f}}},
        // 4: a stopped-down lens: golden hexagons.
        {{.blades = 6, .bladeRotation = 0.0f, .bladeCurve = 0.0f, .rim = 0.12f, .catsEye = 0.15f},
         {{30, 0.035f, 0.09f, {kGold, kTungsten, kWarmWhite}, 0.45f, 1.1f}}},
        // 5: many colours through a 7-blade aperture.
        {{.blades = 7, .bladeRotation = 25.0f, .bladeCurve = 0.3f, .rim = 0.18f, .catsEye = 0.25f},
         {{36, 0.03f, 0.08f, {kSodium, kBlue, kMagenta, kGreen, kWarmWhite, kCyan}, 0.45f, 1.1f}}},
        // 6: a fast lens wide open: cat's eyes towards the corners.
        {{.rim = 0.35f, .catsEye = 0.8f},
         {{45, 0.04f, 0.07f, {kTungsten, kWarmWhite, kSodium}, 0.5f, 1.1f}}},
        // 7: a skyline: a band of small lights low in the frame.
        {{.rim = 0.2f, .catsEye = 0.35f},
         {{60, 0.014f, 0.045f, {kSodium, kWarmWhite, kBlue, kWhite}, 0.45f, 1.3f, -0.04f, 1.04f, 0.55f, 0.85f},
          {8, 0.06f, 0.11f, {kSodium, kBlue}, 0.15f, 0.35f, -0.04f, 1.04f, 0.1f, 0.6f}}},
        // 8: fairy lights: two garlands of small warm discs.
        {{.blades = 8, .bladeRotation = 5.0f, .bladeCurve = 0.6f, .rim = 0.2f, .catsEye = 0.3f},
         {{34, 0.024f, 0.04f, {kGold, kWarmWhite}, 0.6f, 1.2f, -0.05f, 1.05f, 0.12f, 0.2f, true, 0.22f},
          {30, 0.03f, 0.05f, {kGold, kTungsten}, 0.45f, 0.9f, -0.05f, 1.05f, 0.5f, 0.42f, true, 0.18f}}},
        // 9: a few huge, faint discs.
        {{.rim = 0.12f, .catsEye = 0.3f, .edge = 0.06f},
         {{9, 0.12f, 0.22f, {kWarmWhite, kTungsten, kWhite}, 0.14f, 0.34f}}},
        // 10: festive red, green and gold.
        {{.rim = 0.25f, .catsEye = 0.35f},
         {{50, 0.03f, 0.07f, {kRed, kGreen, kGold}, 0.45f, 1.1f}}},
        // 11: soap-bubble discs with bright rims, blue and white.
        {{.rim = 1.3f, .catsEye = 0.3f, .edge = 0.02f},
         {{30, 0.04f, 0.09f, {kWhite, kCyan, kBlue}, 0.3f, 0.75f}}},
        // 12: pink, magenta and violet through a 9-blade aperture.
        {{.blades = 9, .bladeRotation = 0.0f, .bladeCurve = 0.7f, .rim = 0.2f, .catsEye = 0.3f},
         {{40, 0.03f, 0.09f, {kMagenta, kPurple, kRed}, 0.45f, 1.1f}}},
        // 13: teal and orange.
        {{.rim = 0.25f, .catsEye = 0.4f},
         {{20, 0.03f, 0.1f, {kSodium}, 0.5f, 1.2f}, {20, 0.03f, 0.1f, {kTeal}, 0.45f, 1.0f}}},
        // 14: sun through leaves: a dense field of small pale discs.
        {{.blades = 6, .bladeRotation = 15.0f, .bladeCurve = 0.4f, .rim = 0.15f, .catsEye = 0.3f},
         {{140, 0.012f, 0.035f, {kLeaf, kWarmWhite, kWhite}, 0.3f, 1.0f},
          {15, 0.05f, 0.09f, {kLeaf, kWarmWhite}, 0.12f, 0.3f}}},
        // 15: traffic: tail lights, headlights and indicators in a band.
        {{.rim = 0.22f, .catsEye = 0.5f},
         {{25, 0.025f, 0.06f, {kRed}, 0.5f, 1.2f, -0.04f, 1.04f, 0.5f, 0.78f},
          {18, 0.025f, 0.06f, {kWhite, kWarmWhite}, 0.5f, 1.1f, -0.04f, 1.04f, 0.5f, 0.75f},
          {6, 0.025f, 0.05f, {kSodium}, 0.5f, 1.0f, -0.04f, 1.04f, 0.5f, 0.75f}}},
        // 16: a warm cluster in the top right, a few faint discs elsewhere.
        {{.rim = 0.25f, .catsEye = 0.45f},
         {{18, 0.03f, 0.08f, {kTungsten, kSodium, kWarmWhite}, 0.5f, 1.2f, 0.62f, 1.04f, -0.04f, 0.42f},
          {4, 0.05f, 0.09f, {kTungsten}, 0.15f, 0.3f, -0.04f, 0.6f, 0.4f, 1.04f}}},
    };
    return kRecipes;
}

struct Disc {
    float cx, cy, radius; // pixels
    Light light;
    float brightness;
};

// Adds one disc of light to the RGB planes.
void addDisc(FloatImage& image, const Lens& lens, const Disc& disc, uint64_t seed) {
    const int width = image.width();
    const int height = image.height();
    const float radius = std::max(disc.radius, 1.0f);
    const float edge = std::max(lens.edge, 1.2f / radius);
    const float reach = radius * (1.0f + lens.fringe + edge) + 1.0f;

    // Towards the corners the lens barrel cuts the aperture: the disc becomes the
    // overlap of two circles, a cat's eye, long side across the radius.
    const float fcx = 0.5f * float(width);
    const float fcy = 0.5f * float(height);
    const float halfDiagonal = std::sqrt(fcx * fcx + fcy * fcy);
    float ux = disc.cx - fcx;
    float uy = disc.cy - fcy;
    float off = std::sqrt(ux * ux + uy * uy);
    float cut = lens.catsEye * std::pow(std::min(off / halfDiagonal, 1.2f), 2.0f);
    if (off > 0.0f) {
        ux /= off;
        uy /= off;
    }

    std::vector<float> normals;
    float polygonScale = 1.0f;
    if (lens.blades >= 3) {
        const float step = 6.2831853f / float(lens.blades);
        for (int k = 0; k < lens.blades; ++k) {
            float a = lens.bladeRotation * 3.14159265f / 180.0f + step * (float(k) + 0.5f);
            normals.push_back(std::cos(a));
            normals.push_back(std::sin(a));
        }
        polygonScale = 1.0f / std::cos(step * 0.5f); // corners at radius 1
    }

    int bx0 = std::max(0, int(std::floor(disc.cx - reach)));
    int bx1 = std::min(width - 1, int(std::ceil(disc.cx + reach)));
    int by0 = std::max(0, int(std::floor(disc.cy - reach)));
    int by1 = std::min(height - 1, int(std::ceil(disc.cy + reach)));
    const float fringe[3] = {1.0f + lens.fringe, 1.0f, 1.0f - lens.fringe};
    const float colour[3] = {disc.light.r * disc.brightness, disc.light.g * disc.brightness,
                             disc.light.b * disc.brightness};
    for (int y = by0; y <= by1; ++y) {
        float qy = (float(y) + 0.5f - disc.cy) / radius;
        for (int x = bx0; x <= bx1; ++x) {
            float qx = (float(x) + 0.5f - disc.cx) / radius;
            float rho = std::sqrt(qx * qx + qy * qy);
            if (rho > 1.0f + lens.fringe + edge) continue;
            if (!normals.empty()) {
                float polygon = 0.0f;
                for (size_t k = 0; k < normals.size(); k += 2)
                    polygon = std::max(polygon, qx * normals[k] + qy * normals[k + 1]);
                polygon *= polygonScale;
                rho = polygon + lens.bladeCurve * (rho - polygon);
            }
            if (cut > 0.0f) {
                float sx = qx + cut * ux;
                float sy = qy + cut * uy;
                rho = std::max(rho, std::sqrt(sx * sx + sy * sy));
            }
            float inside = 1.0f + lens.rim * smoothstep(0.6f, 1.0f, rho);
            if (lens.texture > 0.0f) inside *= 1.0f + lens.texture * gradientNoise(qx * 2.5f, qy * 2.5f, seed);
            for (int c = 0; c < 3; ++c) {
                float coverage = smoothstep(fringe[c] + edge, fringe[c] - edge, rho);
                if (coverage > 0.0f) image.at(c, x, y) += colour[c] * inside * coverage;
            }
        }
    }
}

} // namespace

int bokehCount() { return int(recipes().size()); }

FloatImage renderBokeh(int number, int width, int height) {
    FloatImage image(width, height, 3);
    if (number < 1 || number > bokehCount()) return image;
    const Recipe& recipe = recipes()[size_t(number - 1)];
    Rng root(hashCombine(0xb0ce, uint64_t(number)));

    std::vector<Disc> discs;
    for (size_t g = 0; g < recipe.groups.size(); ++g) {
        const Group& group = recipe.groups[g];
        Rng rng = root.fork(g);
        for (int i = 0; i < group.count; ++i) {
            Disc disc{};
            float fx;
            float fy;
            if (group.garland) {
                // Evenly strung with a little slack, hanging in a parabola.
                float t = (float(i) + rng.uniform(0.3f, 0.7f)) / float(group.count);
                fx = group.x0 + t * (group.x1 - group.x0);
                fy = group.y0 + t * (group.y1 - group.y0) + 4.0f * group.sag * t * (1.0f - t);
                fx += rng.normal() * 0.004f;
                fy += rng.normal() * 0.01f;
            } else {
                fx = rng.uniform(group.x0, group.x1);
                fy = rng.uniform(group.y0, group.y1);
            }
            disc.cx = fx * float(width);
            disc.cy = fy * float(height);
            disc.radius = rng.logUniform(group.minRadius, group.maxRadius) * float(height);
            Light light = group.lights[size_t(rng.range(0, int(group.lights.size()) - 1))];
            // No two lamps are quite the same colour.
            float jitter = 0.08f;
            light.r = std::clamp(light.r * (1.0f + jitter * rng.normal()), 0.0f, 1.2f);
            light.g = std::clamp(light.g * (1.0f + jitter * rng.normal()), 0.0f, 1.2f);
            light.b = std::clamp(light.b * (1.0f + jitter * rng.normal()), 0.0f, 1.2f);
            disc.light = light;
            disc.brightness = rng.uniform(group.minBrightness, group.maxBrightness);
            discs.push_back(disc);
        }
    }
    // Always the same order: float sums, and so the bytes, are the same on every run.
    for (size_t i = 0; i < discs.size(); ++i) addDisc(image, recipe.lens, discs[i], hashCombine(number, i));

    // Light adds up; overlapping discs saturate towards white rather than clip.
    for (int c = 0; c < 3; ++c) {
        float* p = image.plane(c);
        for (size_t i = 0; i < image.planeSize(); ++i) p[i] = 1.0f - std::exp(-p[i]);
    }
    return image;
}

} // namespace halvane::texturegen
