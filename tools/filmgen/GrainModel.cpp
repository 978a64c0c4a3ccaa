#include "filmgen/GrainModel.h"

#include <algorithm>
#include <cmath>

namespace halvane::filmgen {

namespace {

uint64_t splitmix(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Roughly Gaussian white noise: each sample the sum of four 16-bit uniforms
// (the blur that follows finishes the job).
std::vector<float> whiteNoise(int side, uint64_t seed) {
    std::vector<float> out(size_t(side) * side);
    uint64_t state = seed;
    const double mean = 4 * 32767.5, scale = 1.0 / (65536.0 * std::sqrt(4.0 / 12.0));
    for (float& v : out) {
        const uint64_t r = splitmix(state);
        const double sum = double(r & 0xFFFF) + double((r >> 16) & 0xFFFF) + double((r >> 32) & 0xFFFF) + double(r >> 48);
        v = float((sum - mean) * scale);
    }
    return out;
}

std::vector<float> gaussianKernel(double sigma, int side) {
    int radius = std::max(1, int(std::ceil(3.0 * sigma)));
    radius = std::min(radius, side / 2 - 1);
    std::vector<float> k(size_t(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += (k[size_t(i + radius)] = float(std::exp(-0.5 * i * i / (sigma * sigma))));
    for (float& w : k) w = float(w / sum);
    return k;
}

// Separable Gaussian blur on a torus: left and right edges, top and bottom
// edges are neighbours.
void blurTorus(std::vector<float>& f, int n, double sigma) {
    const std::vector<float> k = gaussianKernel(sigma, n);
    const int radius = int(k.size() / 2);
    std::vector<float> tmp(f.size());
    std::vector<float> padded(size_t(n + 2 * radius));
    for (int y = 0; y < n; ++y) {
        const float* src = &f[size_t(y) * n];
        std::copy(src + n - radius, src + n, padded.begin());
        std::copy(src, src + n, padded.begin() + radius);
        std::copy(src, src + radius, padded.begin() + radius + n);
        float* dst = &tmp[size_t(y) * n];
        std::fill(dst, dst + n, 0.0f);
        for (int j = 0; j < int(k.size()); ++j) {
            const float w = k[size_t(j)];
            const float* shifted = &padded[size_t(j)];
            for (int x = 0; x < n; ++x) dst[x] += w * shifted[x];
        }
    }
    for (int y = 0; y < n; ++y) {
        float* dst = &f[size_t(y) * n];
        std::fill(dst, dst + n, 0.0f);
        for (int j = 0; j < int(k.size()); ++j) {
            const float w = k[size_t(j)];
            const float* src = &tmp[size_t(((y + j - radius) % n + n) % n) * n];
            for (int x = 0; x < n; ++x) dst[x] += w * src[x];
        }
    }
}

void normalise(std::vector<float>& f) {
    double sum = 0, sum2 = 0;
    for (float v : f) sum += v;
    const double mean = sum / double(f.size());
    for (float v : f) sum2 += (v - mean) * (v - mean);
    const double sd = std::sqrt(sum2 / double(f.size()));
    const double inv = sd > 0 ? 1.0 / sd : 0.0;
    for (float& v : f) v = float((v - mean) * inv);
}

// Area resampling of one line on a ring: output i covers input [i/p, (i+1)/p).
struct AreaWeights {
    std::vector<int> first;
    std::vector<std::vector<float>> weights;
};

AreaWeights areaWeights(int n, int m) {
    AreaWeights a;
    const double step = double(n) / m;
    for (int i = 0; i < m; ++i) {
        const double lo = i * step, hi = (i + 1) * step;
        const int first = int(std::floor(lo));
        std::vector<float> w;
        for (int j = first; j < hi; ++j) {
            const double overlap = std::min(hi, double(j + 1)) - std::max(lo, double(j));
            w.push_back(float(overlap / step));
        }
        a.first.push_back(first);
        a.weights.push_back(std::move(w));
    }
    return a;
}

} // namespace

const std::vector<GrainVariant>& grainVariants() {
    static const std::vector<GrainVariant> variants = {{"", 100}, {"_75", 75}, {"_50", 50}, {"_25", 25}};
    return variants;
}

double grainStrength(const GrainSettings& s, int iso) {
    return s.strengthAt100 * std::pow(iso / 100.0, s.strengthGrowth);
}

double grainSize(const GrainSettings& s, int iso) { return s.sizeAt100 * std::pow(iso / 100.0, s.sizeGrowth); }

std::vector<float> grainField(const GrainSettings& s, int iso) {
    const int n = s.textureSize;
    const double sigma = grainSize(s, iso);
    const uint64_t seed = s.seed * 1000003ull + uint64_t(iso) * 7919ull;

    std::vector<float> grains = whiteNoise(n, seed);
    blurTorus(grains, n, sigma);
    normalise(grains);

    std::vector<float> clumps = whiteNoise(n, seed ^ 0x5DEECE66Dull);
    blurTorus(clumps, n, sigma * s.clumpScale);
    normalise(clumps);

    const float a = float(1.0 - s.clumpWeight), b = float(s.clumpWeight);
    for (size_t i = 0; i < grains.size(); ++i) grains[i] = a * grains[i] + b * clumps[i];
    normalise(grains);
    return grains;
}

std::vector<float> downsampleGrain(const std::vector<float>& field, int n, int percent) {
    const int m = n * percent / 100;
    const AreaWeights a = areaWeights(n, m);
    std::vector<float> rows(size_t(n) * m);
    for (int y = 0; y < n; ++y)
        for (int i = 0; i < m; ++i) {
            float acc = 0;
            const auto& w = a.weights[size_t(i)];
            for (size_t j = 0; j < w.size(); ++j) acc += w[j] * field[size_t(y) * n + size_t((a.first[size_t(i)] + int(j)) % n)];
            rows[size_t(y) * m + size_t(i)] = acc;
        }
    std::vector<float> out(size_t(m) * m, 0.0f);
    for (int i = 0; i < m; ++i) {
        const auto& w = a.weights[size_t(i)];
        float* dst = &out[size_t(i) * m];
        for (size_t j = 0; j < w.size(); ++j) {
            const float* src = &rows[size_t((a.first[size_t(i)] + int(j)) % n) * m];
            for (int x = 0; x < m; ++x) dst[x] += w[j] * src[x];
        }
    }
    return out;
}

BitmapRef grainBitmap(const std::vector<float>& field, int side, double strength) {
    BitmapRef bitmap = Bitmap::createUninitialized(side, side);
    if (!bitmap) return nullptr;
    double sum = 0;
    for (float v : field) sum += v;
    const double mean = sum / double(field.size());
    uint8_t* p = bitmap->data();
    for (float v : field) {
        const long level = std::lround(128.0 + strength * (v - mean));
        const uint8_t byte = uint8_t(std::clamp(level, 0L, 255L));
        p[0] = p[1] = p[2] = byte;
        p[3] = 255;
        p += 4;
    }
    return bitmap;
}

std::string grainFileName(int iso, const char* suffix) {
    return "grain_" + std::to_string(iso) + suffix + ".png";
}

} // namespace halvane::filmgen
