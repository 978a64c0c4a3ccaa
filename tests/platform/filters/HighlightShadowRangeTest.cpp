// Highlight and shadow amounts reach the filter unchanged, beyond the sliders' range.
#include <cmath>

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/filters/FilterTestSupport.h"

using namespace halvane;
using namespace halvane::test;

TEST(HighlightShadowRange, AmountsBeyondTheSlidersAreNotClampedAndStayFinite) {
    std::vector<std::string> logged;
    auto previous = Log::setSink([&](const std::string& line) { logged.push_back(line); });
    auto at = [](float highlight, float shadow, ref::Px px) {
        return renderPixel(applyFilter("CIHighlightShadowAdjust", {{"inputImage", pixelImage(px)},
                                                                   {"inputHighlightAmount", highlight},
                                                                   {"inputShadowAmount", shadow}}));
    };
    const ref::Px dark{0.05, 0.05, 0.05, 1.0}, bright{0.97, 0.97, 0.97, 1.0};
    // A shadow amount of 3 lifts dark tones further than 1 would (it was cut to 1).
    EXPECT_GT(at(1.0f, 3.0f, dark)[0], at(1.0f, 1.0f, dark)[0] + 0.01f);
    // Where the curve's exponent breaks (highlight 2 and beyond) the result is its limit, never NaN.
    for (float h : {1.5f, 2.0f, 5.0f, -3.0f})
        for (const ref::Px& px : {dark, bright}) {
            const ref::Px out = at(h, 0.5f, px);
            EXPECT_TRUE(std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2])) << h;
        }
    EXPECT_NEAR(at(5.0f, 0.0f, bright)[0], at(1.5f, 0.0f, bright)[0], 1e-3);
    Log::setSink(previous);
    EXPECT_TRUE(logged.empty()) << logged.front();
}
