#include <gtest/gtest.h>

#include "platform/TextRenderer.h"

using namespace halvane;

namespace {
// Leftmost and rightmost columns holding ink.
std::pair<int, int> inkColumns(const Bitmap& b) {
    int lo = b.width(), hi = -1;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (b.pixel(x, y)[3] > 0) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
    return {lo, hi};
}
} // namespace

TEST(TextRenderer, SevenSegmentDateIsDrawnInColourAndAlignedRight) {
    ASSERT_NE(findFontFile("DSEG7 Classic").find("DSEG7Classic"), std::string::npos);
    TextLabel label{"'24 05 17", "DSEG7 Classic", 400, 40.0, {1.0, 162 / 255.0, 0.0, 1.0},
                    TextAlignment::Right, 400, 120};
    auto right = renderTextLabel(label);
    ASSERT_TRUE(right);
    auto [lo, hi] = inkColumns(*right);
    EXPECT_GE(hi, 390);
    EXPECT_GT(lo, 100);
    // A fully covered pixel carries the colour exactly.
    bool found = false;
    for (size_t i = 0; i < right->byteCount() && !found; i += 4) {
        const uint8_t* p = right->data() + i;
        if (p[3] == 255) {
            EXPECT_EQ(p[0], 255);
            EXPECT_EQ(p[1], 162);
            EXPECT_EQ(p[2], 0);
            found = true;
        }
    }
    EXPECT_TRUE(found);

    label.alignment = TextAlignment::Left;
    auto left = renderTextLabel(label);
    EXPECT_LE(inkColumns(*left).first, 10);
    label.width = 0;
    EXPECT_EQ(renderTextLabel(label), nullptr);
}
