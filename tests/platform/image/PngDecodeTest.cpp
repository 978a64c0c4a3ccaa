#include <gtest/gtest.h>

#include <png.h>

#include "CodecTestSupport.h"
#include "platform/image/ImageCodec.h"

using namespace halvane;
using namespace halvane::test;

namespace {

struct PngCase {
    const char* name;
    RawPng png;
    std::vector<std::array<uint8_t, 4>> expected; // premultiplied RGBA, row by row
};

std::vector<PngCase> pngCases() {
    std::vector<PngCase> cases;
    {
        RawPng p{.width = 2, .height = 1, .colorType = PNG_COLOR_TYPE_GRAY, .bitDepth = 8};
        p.rows = {{0, 200}};
        cases.push_back({"grey 8-bit", p, {{0, 0, 0, 255}, {200, 200, 200, 255}}});
    }
    {
        RawPng p{.width = 3, .height = 1, .colorType = PNG_COLOR_TYPE_GRAY, .bitDepth = 1};
        p.rows = {{0b10100000}};
        cases.push_back({"grey 1-bit", p, {{255, 255, 255, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}}});
    }
    {
        RawPng p{.width = 2, .height = 1, .colorType = PNG_COLOR_TYPE_GRAY, .bitDepth = 16};
        p.rows = {{0xFF, 0xFF, 0x80, 0x80}};
        cases.push_back({"grey 16-bit", p, {{255, 255, 255, 255}, {128, 128, 128, 255}}});
    }
    {
        RawPng p{.width = 2, .height = 1, .colorType = PNG_COLOR_TYPE_GRAY, .bitDepth = 8, .trnsGrey = 7};
        p.rows = {{7, 9}};
        cases.push_back({"grey with a transparent value", p, {{0, 0, 0, 0}, {9, 9, 9, 255}}});
    }
    {
        RawPng p{.width = 1, .height = 1, .colorType = PNG_COLOR_TYPE_GRAY_ALPHA, .bitDepth = 8};
        p.rows = {{100, 128}};
        cases.push_back({"grey and alpha", p, {{50, 50, 50, 128}}});
    }
    {
        RawPng p{.width = 3, .height = 1, .colorType = PNG_COLOR_TYPE_PALETTE, .bitDepth = 2};
        p.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
        p.trnsAlpha = {255, 0};
        p.rows = {{0b00011000}};
        cases.push_back({"palette 2-bit with transparency", p, {{255, 0, 0, 255}, {0, 0, 0, 0}, {0, 0, 255, 255}}});
    }
    {
        RawPng p{.width = 2, .height = 1, .colorType = PNG_COLOR_TYPE_RGB, .bitDepth = 16};
        p.rows = {{0xFF, 0xFF, 0x80, 0x80, 0x00, 0x00, 0x12, 0x34, 0x00, 0x00, 0xFF, 0xFF}};
        cases.push_back({"RGB 16-bit", p, {{255, 128, 0, 255}, {18, 0, 255, 255}}});
    }
    {
        RawPng p{.width = 2, .height = 1, .colorType = PNG_COLOR_TYPE_RGB, .bitDepth = 8, .trnsRgb = {1, 2, 3}};
        p.rows = {{10, 20, 30, 1, 2, 3}};
        cases.push_back({"RGB with a transparent colour", p, {{10, 20, 30, 255}, {0, 0, 0, 0}}});
    }
    {
        RawPng p{.width = 2, .height = 1, .colorType = PNG_COLOR_TYPE_RGB_ALPHA, .bitDepth = 8};
        p.rows = {{200, 100, 50, 128, 9, 9, 9, 0}};
        cases.push_back({"RGBA straight alpha becomes premultiplied", p, {{100, 50, 25, 128}, {0, 0, 0, 0}}});
    }
    {
        RawPng p{.width = 1, .height = 1, .colorType = PNG_COLOR_TYPE_RGB_ALPHA, .bitDepth = 16};
        p.rows = {{0xFF, 0xFF, 0, 0, 0, 0, 0x80, 0x80}};
        cases.push_back({"RGBA 16-bit", p, {{128, 0, 0, 128}}});
    }
    {
        // Adam7 spreads an 9 x 9 picture over all seven passes.
        RawPng p{.width = 9, .height = 9, .colorType = PNG_COLOR_TYPE_RGB, .bitDepth = 8, .interlaced = true};
        std::vector<std::array<uint8_t, 4>> expected;
        for (int y = 0; y < 9; ++y) {
            std::vector<uint8_t> row;
            for (int x = 0; x < 9; ++x) {
                const uint8_t r = uint8_t(x * 20), g = uint8_t(y * 20), b = uint8_t(x * y);
                row.insert(row.end(), {r, g, b});
                expected.push_back({r, g, b, 255});
            }
            p.rows.push_back(row);
        }
        cases.push_back({"interlaced RGB", p, expected});
    }
    return cases;
}

} // namespace

TEST(PngDecode, EveryKindOfPngComesOutAsPremultipliedRgba) {
    for (const auto& c : pngCases()) {
        const std::string bytes = writeRawPng(c.png);
        std::string reason;
        auto b = decodeImage(bytes, &reason);
        ASSERT_TRUE(b) << c.name << ": " << reason;
        ASSERT_EQ(b->width(), c.png.width) << c.name;
        ASSERT_EQ(b->height(), c.png.height) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const uint8_t* p = b->data() + i * 4;
            EXPECT_EQ((std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]}), c.expected[i]) << c.name << " pixel " << i;
        }
    }
}
