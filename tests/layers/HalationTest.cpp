// Halation against its maths, written out plainly in double precision.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "layers/Halation.h"
#include "platform/image/Bitmap.h"

using namespace halvane;

namespace {

// The definition in docs/filter-maths.md ("Halation"), term by term.
BitmapRef reference(const Bitmap& in, double strength) {
    const int W = in.width(), H = in.height();
    const double sigma = 0.02 * std::max(W, H);
    const int c = std::max(1, int(std::floor(sigma / 4.0)));
    const int gw = (W + c - 1) / c, gh = (H + c - 1) / c;
    const double sc = std::max(sigma / c, 1e-3);
    const int r = int(std::ceil(3.0 * sc));
    std::vector<double> w(size_t(2 * r + 1));
    double total = 0;
    for (int k = -r; k <= r; ++k) total += w[size_t(k + r)] = std::exp(-double(k * k) / (2 * sc * sc));
    for (double& x : w) x /= total;

    auto excess = [&](int x, int y) {
        const uint8_t* p = in.pixel(x, y);
        if (p[3] == 0) return 0.0;
        const double a = p[3] / 255.0;
        const double Y = (0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]) / 255.0 / a;
        return std::clamp((Y - 0.8) / 0.2, 0.0, 1.0);
    };
    std::vector<double> E(size_t(gw * gh), 0.0);
    for (int j = 0; j < gh; ++j)
        for (int i = 0; i < gw; ++i) {
            double sum = 0;
            int n = 0;
            for (int y = j * c; y < std::min(H, (j + 1) * c); ++y)
                for (int x = i * c; x < std::min(W, (i + 1) * c); ++x, ++n) sum += excess(x, y);
            E[size_t(j * gw + i)] = sum / n;
        }
    std::vector<double> Bh(E.size()), B(E.size());
    for (int j = 0; j < gh; ++j)
        for (int i = 0; i < gw; ++i) {
            double s = 0;
            for (int k = -r; k <= r; ++k) s += w[size_t(k + r)] * E[size_t(j * gw + std::clamp(i + k, 0, gw - 1))];
            Bh[size_t(j * gw + i)] = s;
        }
    for (int j = 0; j < gh; ++j)
        for (int i = 0; i < gw; ++i) {
            double s = 0;
            for (int k = -r; k <= r; ++k) s += w[size_t(k + r)] * Bh[size_t(std::clamp(j + k, 0, gh - 1) * gw + i)];
            B[size_t(j * gw + i)] = s;
        }
    auto between = [](double u, int cells, int* i0, int* i1, double* f) {
        *i0 = *i1 = 0, *f = 0;
        if (u <= 0) return;
        *i0 = int(std::floor(u));
        if (*i0 >= cells - 1) {
            *i0 = *i1 = cells - 1;
            return;
        }
        *i1 = *i0 + 1, *f = u - *i0;
    };
    const double gains[3] = {1.0, 0.35, 0.0};
    BitmapRef out = Bitmap::create(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            int i0, i1, j0, j1;
            double fu, fv;
            between((x + 0.5) / c - 0.5, gw, &i0, &i1, &fu);
            between((y + 0.5) / c - 0.5, gh, &j0, &j1, &fv);
            auto at = [&](int i, int j) { return B[size_t(j * gw + i)]; };
            const double h = (1 - fv) * ((1 - fu) * at(i0, j0) + fu * at(i1, j0)) +
                             fv * ((1 - fu) * at(i0, j1) + fu * at(i1, j1));
            const uint8_t* p = in.pixel(x, y);
            uint8_t* q = out->pixel(x, y);
            for (int ch = 0; ch < 3; ++ch) {
                const double amount = std::min(1.0, strength * 2.0 * gains[ch] * h);
                q[ch] = uint8_t(std::lround(p[ch] + (p[3] - p[ch]) * amount));
            }
            q[3] = p[3];
        }
    return out;
}

// Dark ground with bright lamps of several sizes, a bright edge and a
// half-transparent corner.
BitmapRef lamps(int W, int H) {
    BitmapRef picture = Bitmap::create(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint8_t* p = picture->pixel(x, y);
            const double d1 = std::hypot(x - W * 0.3, y - H * 0.4), d2 = std::hypot(x - W * 0.75, y - H * 0.7);
            const bool lamp = d1 < W * 0.05 || d2 < W * 0.015 || x > W - 3;
            p[0] = lamp ? 250 : uint8_t(20 + (x * 60) / W);
            p[1] = lamp ? 245 : uint8_t(30 + (y * 50) / H);
            p[2] = lamp ? 235 : 40;
            p[3] = 255;
            if (x < W / 8 && y < H / 8) {
                p[3] = 128;
                for (int c = 0; c < 3; ++c) p[c] = uint8_t(p[c] / 2);
                if ((x + y) % 5 == 0) p[0] = p[1] = p[2] = 127;  // bright, half covered
            }
        }
    return picture;
}

int maxDifference(const Bitmap& a, const Bitmap& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width() * 4; ++x) worst = std::max(worst, std::abs(int(a.row(y)[x]) - int(b.row(y)[x])));
    return worst;
}

TEST(HalationTest, FollowsItsDoublePrecisionReference) {
    struct Size {
        int w, h;
    };
    // Cells of one pixel (small) and of several (the largest), landscape and portrait.
    for (Size size : {Size{120, 80}, Size{61, 97}, Size{900, 600}, Size{700, 1100}}) {
        for (double strength : {0.25, 0.5, 1.0}) {
            SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << " at " << strength);
            BitmapRef picture = lamps(size.w, size.h);
            BitmapRef ours = Halation::apply(*picture, strength), theirs = reference(*picture, strength);
            ASSERT_TRUE(ours);
            EXPECT_LE(maxDifference(*ours, *theirs), 1);
            EXPECT_GT(maxDifference(*ours, *picture), 10) << "a visible glow";
        }
    }
}

TEST(HalationTest, RedGlowsMostGreenLessBlueNever) {
    BitmapRef picture = lamps(400, 300);
    BitmapRef out = Halation::apply(*picture, 1.0);
    ASSERT_TRUE(out);
    // Just outside the big lamp.
    const int x = int(400 * 0.3 + 400 * 0.05 + 6), y = int(300 * 0.4);
    const uint8_t* before = picture->pixel(x, y);
    const uint8_t* after = out->pixel(x, y);
    const int red = after[0] - before[0], green = after[1] - before[1];
    EXPECT_GT(red, 5);
    EXPECT_GT(red, 2 * green);
    EXPECT_GE(green, 1);
    for (int yy = 0; yy < 300; ++yy)
        for (int xx = 0; xx < 400; ++xx) ASSERT_EQ(out->pixel(xx, yy)[2], picture->pixel(xx, yy)[2]);
}

TEST(HalationTest, NoLightAboveTheThresholdLeavesThePictureAlone) {
    struct Case {
        const char* name;
        uint8_t r, g, b;
    };
    // Luma just under 0.8, a saturated red (luma low), and plain grey.
    for (Case c : {Case{"just under", 204, 204, 204}, Case{"red", 255, 0, 0}, Case{"grey", 128, 128, 128}}) {
        SCOPED_TRACE(c.name);
        BitmapRef picture = Bitmap::create(150, 90);
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 150; ++x) {
                uint8_t* p = picture->pixel(x, y);
                p[0] = uint8_t(c.r - (x % 3)), p[1] = c.g, p[2] = c.b, p[3] = 255;
            }
        BitmapRef out = Halation::apply(*picture, 1.0);
        ASSERT_TRUE(out);
        EXPECT_EQ(maxDifference(*out, *picture), 0);
    }
    // And any picture at strength 0.
    BitmapRef bright = lamps(100, 100);
    EXPECT_EQ(maxDifference(*Halation::apply(*bright, 0.0), *bright), 0);
}

TEST(HalationTest, BandsWithTheirMarginEqualTheWhole) {
    for (auto [W, H] : {std::pair{640, 430}, std::pair{300, 800}}) {
        BitmapRef picture = lamps(W, H);
        BitmapRef whole = Halation::apply(*picture, 0.7);
        const int margin = Halation::marginRows(W, H);
        EXPECT_GT(margin, 0);
        for (int bandRows : {1, 17, 64}) {
            BitmapRef banded = Bitmap::create(W, H);
            for (int top = 0; top < H; top += bandRows) {
                const int count = std::min(bandRows, H - top);
                const int inTop = std::max(0, top - margin), inEnd = std::min(H, top + count + margin);
                ASSERT_TRUE(Halation::develop(picture->row(inTop), picture->rowBytes(), inTop, inEnd - inTop, W, H, 0.7,
                                              top, count, banded->row(top), banded->rowBytes()));
                // Fewer rows than the margin are refused rather than guessed.
                if (top > margin + 1)
                    EXPECT_FALSE(Halation::develop(picture->row(top), picture->rowBytes(), top, count, W, H, 0.7, top,
                                                   count, banded->row(top), banded->rowBytes()));
            }
            EXPECT_EQ(maxDifference(*banded, *whole), 0) << W << "x" << H << " in bands of " << bandRows;
        }
    }
}

} // namespace
