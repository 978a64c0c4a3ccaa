#include "Dust.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Noise.h"
#include "Random.h"

namespace halvane::texturegen {

namespace {

// How many of each thing one texture holds. Counts are for the whole frame;
// sizes are in pixels of a 2667-pixel-high frame and scale with the height.
struct Recipe {
    int specks;              // sharp grains of dust
    float speckMaxRadius;    // the largest of them
    int softSpecks;          // dust out of the focal plane: larger, dim, blurred
    float softMaxRadius;
    int clumps;              // little clusters of grains
    int fibres;              // short, curly threads
    int hairs;               // long, gently curved hairs
    int scratches;           // long thin lines along the film
    bool verticalScratches;  // across the film instead (a projector's gate)
};

const std::vector<Recipe>& recipes() {
    static const std::vector<Recipe> kRecipes = {
        // 1: a light sprinkle: a few specks, a hair and a scratch.
        {.specks = 70, .speckMaxRadius = 4.0f, .softSpecks = 12, .softMaxRadius = 6.0f, .clumps = 1, .fibres = 2,
         .hairs = 1, .scratches = 1, .verticalScratches = false},
        // 2: an ordinary dusty negative.
        {.specks = 260, .speckMaxRadius = 4.5f, .softSpecks = 30, .softMaxRadius = 7.0f, .clumps = 3, .fibres = 6,
         .hairs = 3, .scratches = 2, .verticalScratches = false},
        // 3: mostly scratches along the film.
        {.specks = 90, .speckMaxRadius = 3.5f, .softSpecks = 10, .softMaxRadius = 6.0f, .clumps = 0, .fibres = 2,
         .hairs = 1, .scratches = 9, .verticalScratches = false},
        // 4: heavy dust with clusters.
        {.specks = 900, .speckMaxRadius = 5.5f, .softSpecks = 80, .softMaxRadius = 8.0f, .clumps = 10, .fibres = 18,
         .hairs = 5, .scratches = 3, .verticalScratches = false},
        // 5: hairs and fibres.
        {.specks = 110, .speckMaxRadius = 4.0f, .softSpecks = 20, .softMaxRadius = 7.0f, .clumps = 2, .fibres = 22,
         .hairs = 9, .scratches = 1, .verticalScratches = false},
        // 6: fine powdery dust only.
        {.specks = 2600, .speckMaxRadius = 1.6f, .softSpecks = 40, .softMaxRadius = 4.0f, .clumps = 0, .fibres = 0,
         .hairs = 0, .scratches = 0, .verticalScratches = false},
        // 7: an old, worn negative: everything.
        {.specks = 1800, .speckMaxRadius = 7.0f, .softSpecks = 120, .softMaxRadius = 9.0f, .clumps = 14,
         .fibres = 30, .hairs = 10, .scratches = 11, .verticalScratches = false},
        // 8: dust out of focus: soft blobs, only a few sharp grains.
        {.specks = 60, .speckMaxRadius = 3.0f, .softSpecks = 260, .softMaxRadius = 14.0f, .clumps = 0, .fibres = 3,
         .hairs = 2, .scratches = 0, .verticalScratches = false},
        // 9: a run through a worn gate: scratches across the film.
        {.specks = 200, .speckMaxRadius = 4.0f, .softSpecks = 20, .softMaxRadius = 6.0f, .clumps = 2, .fibres = 4,
         .hairs = 2, .scratches = 9, .verticalScratches = true},
    };
    return kRecipes;
}

constexpr float kReferenceHeight = 2667.0f;

struct Canvas {
    float* plane;
    int width;
    int height;
    float scale; // pixels per reference pixel
};

// A grain. The smallest are dots; larger ones get an irregular, often
// elongated outline, and some have a smaller grain stuck to them.
void drawSpeck(Canvas& canvas, Rng& rng, float x, float y, float radius, float value, float softness) {
    if (radius < 1.2f * canvas.scale) {
        drawDisc(canvas.plane, canvas.width, canvas.height, x, y, radius, softness, value);
        return;
    }
    drawBlob(canvas.plane, canvas.width, canvas.height, x, y, radius, rng.uniform(1.0f, 2.2f),
             rng.uniform(0.0f, 3.14159265f), rng.uniform(0.15f, 0.45f), rng.next(), softness, value);
    if (rng.chance(0.3f)) {
        float angle = rng.uniform(0.0f, 6.2831853f);
        float distance = radius * rng.uniform(0.7f, 1.2f);
        drawDisc(canvas.plane, canvas.width, canvas.height, x + distance * std::cos(angle),
                 y + distance * std::sin(angle), radius * rng.uniform(0.3f, 0.6f), softness,
                 value * rng.uniform(0.7f, 1.0f));
    }
}

// Radius from a power law: many tiny grains, few large ones.
float speckRadius(Rng& rng, float maxRadius) {
    float r = 0.45f * std::pow(1.0f - rng.unit() * 0.999f, -1.0f / 1.6f);
    return std::min(r, maxRadius);
}

// A thread or hair: a walk whose turning rate itself wanders, so it bends in
// smooth arcs and S-curves. Thin at both ends.
void drawThread(Canvas& canvas, Rng& rng, float length, float width, float value, float curl) {
    float x = rng.uniform(-0.05f, 1.05f) * float(canvas.width);
    float y = rng.uniform(-0.05f, 1.05f) * float(canvas.height);
    float heading = rng.uniform(0.0f, 6.2831853f);
    float turn = rng.normal() * curl;
    const float step = 1.5f * canvas.scale;
    const int steps = std::max(2, int(length * canvas.scale / step));
    uint64_t seed = rng.next();
    for (int i = 0; i < steps; ++i) {
        float t = float(i) / float(steps);
        float taper = smoothstep(0.0f, 0.12f, t) * smoothstep(1.0f, 0.85f, t);
        turn += rng.normal() * curl * 0.35f;
        turn *= 0.97f; // keeps it from curling up for ever
        heading += turn * step / canvas.scale;
        float nx = x + step * std::cos(heading);
        float ny = y + step * std::sin(heading);
        // Brightness varies a little along its length, as a thread catches the light.
        float shade = 0.8f + 0.2f * gradientNoise(t * 6.0f, 0.5f, seed);
        drawSegment(canvas.plane, canvas.width, canvas.height, x, y, nx, ny,
                    width * canvas.scale * (0.45f + 0.55f * taper), value * shade * (0.3f + 0.7f * taper));
        x = nx;
        y = ny;
    }
}

// A scratch: long, nearly straight along the film, wavering slightly, fading
// in and out with gaps. Grit often cuts two or three side by side.
void drawScratch(Canvas& canvas, Rng& rng, bool vertical) {
    const float along = float(vertical ? canvas.height : canvas.width);
    const float across = float(vertical ? canvas.width : canvas.height);
    float length = along * rng.uniform(0.15f, 1.1f);
    float start = rng.uniform(-0.2f, 1.0f) * along;
    float offset = rng.uniform(0.02f, 0.98f) * across;
    float slope = rng.normal() * 0.012f;
    float wander = rng.logUniform(1.0f, 12.0f) * canvas.scale;
    float width = rng.uniform(0.55f, 1.6f) * canvas.scale;
    float value = rng.uniform(0.25f, 0.85f);
    uint64_t seed = rng.next();
    int lines = rng.chance(0.3f) ? rng.range(2, 3) : 1;
    for (int line = 0; line < lines; ++line) {
        float shift = float(line) * rng.uniform(3.0f, 9.0f) * canvas.scale;
        float lineValue = value * (line == 0 ? 1.0f : rng.uniform(0.4f, 0.8f));
        const float step = 6.0f * canvas.scale;
        float prevA = start;
        float prevB = offset + shift + wander * fbm(0.0f, 0.0f, seed, 3);
        for (float s = step; s <= length; s += step) {
            float a = start + s;
            float u = s / (400.0f * canvas.scale);
            float b = offset + shift + slope * s + wander * fbm(u, 0.0f, seed, 3);
            float strength =
                smoothstep(-0.15f, 0.25f, fbm(s / (900.0f * canvas.scale), 3.3f + float(line), seed + 1, 3) + 0.15f);
            float v = lineValue * strength;
            if (v > 0.01f) {
                if (vertical)
                    drawSegment(canvas.plane, canvas.width, canvas.height, prevB, prevA, b, a, width, v);
                else
                    drawSegment(canvas.plane, canvas.width, canvas.height, prevA, prevB, a, b, width, v);
            }
            prevA = a;
            prevB = b;
        }
    }
}

} // namespace

int dustCount() { return int(recipes().size()); }

FloatImage renderDust(int number, int width, int height) {
    FloatImage image(width, height, 1);
    if (number < 1 || number > dustCount()) return image;
    const Recipe& recipe = recipes()[size_t(number - 1)];
    const float scale = float(height) / kReferenceHeight;

    // Sharp things go on one plane, things out of focus on another that is blurred.
    FloatImage soft(width, height, 1);
    Canvas sharp{image.plane(0), width, height, scale};
    Canvas blurred{soft.plane(0), width, height, scale};
    Rng root(hashCombine(0xd057, uint64_t(number)));

    Rng specks = root.fork(1);
    for (int i = 0; i < recipe.specks; ++i) {
        Rng rng = specks.fork(uint64_t(i));
        float x = rng.unit() * float(width);
        float y = rng.unit() * float(height);
        float r = speckRadius(rng, recipe.speckMaxRadius) * scale;
        drawSpeck(sharp, rng, x, y, r, rng.uniform(0.45f, 1.0f), 0.9f * scale);
    }
    Rng softSpecks = root.fork(2);
    for (int i = 0; i < recipe.softSpecks; ++i) {
        Rng rng = softSpecks.fork(uint64_t(i));
        float x = rng.unit() * float(width);
        float y = rng.unit() * float(height);
        float r = rng.logUniform(1.5f, recipe.softMaxRadius) * scale;
        drawSpeck(blurred, rng, x, y, r, rng.uniform(0.18f, 0.5f), 1.5f * scale);
    }
    Rng clumps = root.fork(3);
    for (int i = 0; i < recipe.clumps; ++i) {
        Rng rng = clumps.fork(uint64_t(i));
        float cx = rng.unit() * float(width);
        float cy = rng.unit() * float(height);
        float spread = rng.uniform(6.0f, 28.0f) * scale;
        int grains = rng.range(6, 25);
        for (int g = 0; g < grains; ++g) {
            float r = speckRadius(rng, 2.5f) * scale;
            drawSpeck(sharp, rng, cx + rng.normal() * spread, cy + rng.normal() * spread, r, rng.uniform(0.5f, 1.0f),
                      0.8f * scale);
        }
    }
    Rng fibres = root.fork(4);
    for (int i = 0; i < recipe.fibres; ++i) {
        Rng rng = fibres.fork(uint64_t(i));
        Canvas& target = rng.chance(0.2f) ? blurred : sharp;
        drawThread(target, rng, rng.uniform(25.0f, 190.0f), rng.uniform(0.7f, 1.5f), rng.uniform(0.5f, 0.95f),
                   rng.uniform(0.02f, 0.06f));
    }
    Rng hairs = root.fork(5);
    for (int i = 0; i < recipe.hairs; ++i) {
        Rng rng = hairs.fork(uint64_t(i));
        Canvas& target = rng.chance(0.35f) ? blurred : sharp;
        drawThread(target, rng, rng.uniform(220.0f, 950.0f), rng.uniform(1.4f, 2.8f), rng.uniform(0.55f, 0.95f),
                   rng.uniform(0.003f, 0.012f));
    }
    Rng scratches = root.fork(6);
    for (int i = 0; i < recipe.scratches; ++i) {
        Rng rng = scratches.fork(uint64_t(i));
        drawScratch(sharp, rng, recipe.verticalScratches);
    }

    gaussianBlur(soft, 2.2f * scale);
    float* out = image.plane(0);
    const float* glow = soft.plane(0);
    for (size_t i = 0; i < image.planeSize(); ++i) out[i] = std::min(1.0f, std::max(out[i], glow[i]));
    return image;
}

} // namespace halvane::texturegen
