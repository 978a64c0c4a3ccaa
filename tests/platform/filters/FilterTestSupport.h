#pragma once

#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "FilterReference.h"
#include "platform/Log.h"
#include "platform/filters/CIContext.h"
#include "platform/filters/CIFilter.h"

namespace halvane::test {

using Param = std::pair<std::string, CIFilter::Value>;

// The output of a named filter with the given parameters.
inline CIImageRef applyFilter(const std::string& name, const std::vector<Param>& params) {
    auto f = CIFilter::filterWithName(name);
    if (!f) return nullptr;
    for (const auto& [key, value] : params) {
        std::visit(
            [&, k = key](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (!std::is_same_v<T, std::monostate>) f->setValue(v, k);
            },
            value);
    }
    return f->outputImage();
}

// A w x h float picture, premultiplied pixels given top-down.
inline CIImageRef floatImage(int w, int h, const std::vector<ref::Px>& px) {
    auto data = std::make_shared<std::vector<float>>();
    for (const auto& p : px)
        for (double v : p) data->push_back(float(v));
    return CIImage::imageWithBitmapData(data, w, h);
}
inline CIImageRef pixelImage(ref::Px p) { return floatImage(1, 1, {p}); }

// Float RGBA of an area, rows top-down.
inline std::vector<float> renderFloat(const CIImageRef& image, const CIRect& r) {
    std::vector<float> out(size_t(r.width * r.height * 4), -1.0f);
    auto ctx = CIContext::context();
    EXPECT_TRUE(ctx->render(image, out.data(), size_t(r.width) * 16, r));
    return out;
}
inline ref::Px renderPixel(const CIImageRef& image, double x = 0, double y = 0) {
    auto v = renderFloat(image, CIRect::make(x, y, 1, 1));
    return {v[0], v[1], v[2], v[3]};
}

// A premultiplied RGBA8 picture: the edge pixels first (clear, black, white,
// mid-grey, translucent, primaries), then random valid pixels.
inline BitmapRef testBitmap(int w, int h, unsigned seed, bool opaque = false) {
    auto b = Bitmap::create(w, h);
    std::mt19937 rng(seed);
    const uint8_t edges[][4] = {{0, 0, 0, 0},     {0, 0, 0, 255},    {255, 255, 255, 255}, {128, 128, 128, 255},
                                {64, 32, 0, 128}, {255, 0, 0, 255},  {0, 255, 0, 255},     {0, 0, 255, 255},
                                {1, 1, 1, 1},     {10, 200, 90, 200}, {3, 0, 2, 3},        {127, 127, 127, 127}};
    size_t i = 0;
    for (int k = 0; k < h; ++k)
        for (int x = 0; x < w; ++x, ++i) {
            uint8_t* p = b->pixel(x, k);
            if (i < std::size(edges) && !(opaque && edges[i][3] != 255)) {
                std::copy(edges[i], edges[i] + 4, p);
                continue;
            }
            int a = opaque ? 255 : int(rng() % 256);
            if (!opaque && rng() % 2) a = 255;
            for (int c = 0; c < 3; ++c) p[c] = uint8_t(a ? rng() % (a + 1) : 0);
            p[3] = uint8_t(a);
        }
    return b;
}

// Largest byte difference between a rendered bitmap and reference pixels.
inline int maxByteDifference(const Bitmap& got, const ref::Image& want, std::string* where = nullptr) {
    int worst = 0;
    for (int k = 0; k < want.h; ++k)
        for (int x = 0; x < want.w; ++x)
            for (int c = 0; c < 4; ++c) {
                int d = std::abs(int(got.pixel(x, k)[c]) - int(ref::toByte(want.at(x, k)[size_t(c)])));
                if (d > worst) {
                    worst = d;
                    if (where)
                        *where = "pixel (" + std::to_string(x) + "," + std::to_string(k) + ") channel " +
                                 std::to_string(c) + " got " + std::to_string(got.pixel(x, k)[c]) + " want " +
                                 std::to_string(want.at(x, k)[size_t(c)] * 255);
                }
            }
    return worst;
}

inline ref::Image mapPixels(const ref::Image& in, const std::function<ref::Px(const ref::Px&, int x, int k)>& fn) {
    ref::Image out = in;
    for (int k = 0; k < in.h; ++k)
        for (int x = 0; x < in.w; ++x) out.at(x, k) = fn(in.at(x, k), x, k);
    return out;
}

// Cube data from a function of the lattice point (i, j, k).
inline CIFloatData makeCube(int N, const std::function<ref::Px(int, int, int)>& fn) {
    auto data = std::make_shared<std::vector<float>>(size_t(N) * N * N * 4);
    for (int k = 0; k < N; ++k)
        for (int j = 0; j < N; ++j)
            for (int i = 0; i < N; ++i) {
                ref::Px t = fn(i, j, k);
                for (int c = 0; c < 4; ++c) (*data)[size_t(((k * N + j) * N + i) * 4 + c)] = float(t[size_t(c)]);
            }
    return data;
}
inline CIFloatData identityCube(int N) {
    return makeCube(N, [N](int i, int j, int k) {
        return ref::Px{double(i) / (N - 1), double(j) / (N - 1), double(k) / (N - 1), 1.0};
    });
}

} // namespace halvane::test
