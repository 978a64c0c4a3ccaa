/*
 * Checks the texture resources and the generator that makes them. The resource tests read each
 * family's files from the resource folder and compare names, formats and sizes against the
 * families the generator declares and the counts expected here. They then measure pixel
 * statistics: an all-black number 0, warm light leaks, sparse dust, several bokeh discs and
 * thumbnails that lighten a grey ground. The generator tests build the set twice at a small scale
 * into temporary folders and compare the bytes. They also check that an unusable target is
 * reported and that dithering keeps the mean of slow gradients.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Raster.h"
#include "TextureSet.h"
#include "platform/AtomicFile.h"
#include "platform/image/ImageCodec.h"
#include "support/TestSupport.h"

namespace halvane::texturegen {
namespace {

// The resource folder comes from the build as a macro.
const std::string kResources = HALVANE_RESOURCE_DIR;

// What the pickers offer: textures 1..N besides the black number 0.
struct Expected {
    TextureKind kind;
    const char* name;
    int count;
};
// These counts are checked against the generator's own families, so the two cannot drift apart
// unnoticed.
const Expected kExpected[] = {
    {TextureKind::LightLeak, "light_leak", 21},
    {TextureKind::Dust, "dust", 9},
    {TextureKind::Bokeh, "bokeh", 16},
};

// Throws when the generator declares no family of that kind.
const TextureFamily& family(TextureKind kind) {
    for (const TextureFamily& f : textureFamilies())
        if (f.kind == kind) return f;
    throw std::logic_error("no such family");
}

// A failed decode is recorded as a test failure with the decoder's reason. It still returns the
// null bitmap, which callers then ASSERT on.
BitmapRef load(const std::string& name, const DecodeOptions& options = {}) {
    std::string reason;
    BitmapRef bitmap = decodeImageFile(kResources + "/" + name, options, &reason);
    EXPECT_TRUE(bitmap) << name << ": " << reason;
    return bitmap;
}

// Luma with the Rec. 601 weights on the first three channels.
double luma(const uint8_t* p) { return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]; }

int maxChannel(const uint8_t* p) { return std::max({p[0], p[1], p[2]}); }

// Fraction of pixels for which `test` holds.
double fraction(const Bitmap& bitmap, const std::function<bool(const uint8_t*)>& test) {
    size_t hits = 0;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x) hits += test(bitmap.pixel(x, y)) ? 1 : 0;
    return double(hits) / (double(bitmap.width()) * bitmap.height());
}

TEST(TextureResources, EveryFileIsThereAtItsSizeInLandscape) {
    for (const Expected& e : kExpected) {
        const TextureFamily& f = family(e.kind);
        ASSERT_EQ(f.count, e.count) << e.name;
        EXPECT_GT(f.width, f.height) << e.name;
        // Numbers 0 through count, black 0 included. Each file must be in the format its extension
        // names and at the family's upright size.
        for (int n = 0; n <= f.count; ++n) {
            std::string name = textureFileName(f, n);
            EXPECT_EQ(name, std::string(e.name) + "_" + std::to_string(n) + "." + f.extension);
            std::string reason;
            auto info = readImageInfoFile(kResources + "/" + name, &reason);
            ASSERT_TRUE(info) << name << ": " << reason;
            EXPECT_EQ(info->format, f.extension == "png" ? ImageFormat::Png : ImageFormat::Jpeg) << name;
            EXPECT_EQ(info->uprightWidth(), f.width) << name;
            EXPECT_EQ(info->uprightHeight(), f.height) << name;
        }
        // Thumbnails for the textures, all of one height so the strips line up.
        for (int n = 1; n <= f.count; ++n) {
            for (int scale : {1, 2, 3}) {
                std::string name = thumbnailFileName(f, n, scale);
                auto info = readImageInfoFile(kResources + "/" + name);
                ASSERT_TRUE(info) << name;
                EXPECT_EQ(info->width, kThumbnailWidth * scale) << name;
                EXPECT_EQ(info->height, kThumbnailHeight * scale) << name;
            }
        }
        // Literal names, so a change in thumbnailFileName cannot move the files unnoticed.
        EXPECT_TRUE(readImageInfoFile(kResources + "/" + std::string(e.name) + "_thumbnail_1.png"));
        EXPECT_TRUE(readImageInfoFile(kResources + "/" + std::string(e.name) + "_thumbnail_1@2x.png"));
        EXPECT_TRUE(readImageInfoFile(kResources + "/" + std::string(e.name) + "_thumbnail_1@3x.png"));
    }
}

TEST(TextureResources, NumberZeroIsAllBlack) {
    for (const Expected& e : kExpected) {
        BitmapRef bitmap = load(textureFileName(family(e.kind), 0));
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(fraction(*bitmap, [](const uint8_t* p) { return maxChannel(p) == 0; }), 1.0) << e.name;
        // In memory too, at any size.
        FloatImage image = renderTexture(e.kind, 0, 40, 30);
        for (int c = 0; c < image.channels(); ++c)
            for (size_t i = 0; i < image.planeSize(); ++i) ASSERT_EQ(image.plane(c)[i], 0.0f) << e.name;
    }
}

TEST(TextureResources, LightLeaksAreWarmAndLeaveMuchOfTheFrameDark) {
    const TextureFamily& f = family(TextureKind::LightLeak);
    double totals[3] = {0, 0, 0};
    for (int n = 1; n <= f.count; ++n) {
        BitmapRef bitmap = load(textureFileName(f, n));
        ASSERT_TRUE(bitmap);
        double sums[3] = {0, 0, 0};
        size_t lit = 0;
        for (int y = 0; y < bitmap->height(); ++y)
            for (int x = 0; x < bitmap->width(); ++x) {
                const uint8_t* p = bitmap->pixel(x, y);
                // Only lit pixels, those whose brightest channel is at least 24, count towards the
                // colour sums.
                if (maxChannel(p) < 24) continue;
                ++lit;
                for (int c = 0; c < 3; ++c) sums[c] += p[c];
            }
        ASSERT_GT(lit, 0u) << n;
        // Red leads in every leak (pink ones may carry more blue than green)...
        EXPECT_GT(sums[0], 1.3 * sums[1]) << "light leak " << n;
        EXPECT_GT(sums[0], 1.3 * sums[2]) << "light leak " << n;
        // Each leak adds its mean per lit pixel, so large and small leaks weigh the same in the
        // set totals.
        for (int c = 0; c < 3; ++c) totals[c] += sums[c] / double(lit);
        // ...and at least 40 % of the frame stays dark.
        double dark = fraction(*bitmap, [](const uint8_t* p) { return luma(p) < 40.0; });
        EXPECT_GE(dark, 0.4) << "light leak " << n;
        // Something is burnt in: the brightest part is well lit.
        double bright = fraction(*bitmap, [](const uint8_t* p) { return maxChannel(p) > 120; });
        EXPECT_GT(bright, 0.01) << "light leak " << n;
    }
    // Over the set: red, then green, then blue.
    EXPECT_GT(totals[0], totals[1]);
    EXPECT_GT(totals[1], totals[2]);
}

TEST(TextureResources, DustIsSparseWithVaryingDensity) {
    const TextureFamily& f = family(TextureKind::Dust);
    std::vector<double> covered;
    for (int n = 1; n <= f.count; ++n) {
        BitmapRef bitmap = load(textureFileName(f, n));
        ASSERT_TRUE(bitmap);
        // Over 97 % of the frame must be near black.
        double nearBlack = fraction(*bitmap, [](const uint8_t* p) { return maxChannel(p) < 24; });
        EXPECT_GT(nearBlack, 0.97) << "dust " << n;
        // Bright, neutral marks: dust prints white.
        double white = fraction(*bitmap, [](const uint8_t* p) {
            return maxChannel(p) > 160 && maxChannel(p) - std::min({p[0], p[1], p[2]}) < 12;
        });
        EXPECT_GT(white, 0.00001) << "dust " << n;
        // Covered is the share of pixels that are not near black. Its spread across the set is
        // checked below.
        covered.push_back(1.0 - nearBlack);
    }
    auto [lightest, heaviest] = std::minmax_element(covered.begin(), covered.end());
    // The densest dust must cover more than five times what the sparsest covers.
    EXPECT_GT(*heaviest, 5.0 * *lightest);
}

// Connected regions brighter than a threshold (4-neighbourhood) of at least minArea pixels.
int countBrightRegions(const Bitmap& bitmap, double threshold, int minArea) {
    const int w = bitmap.width();
    const int h = bitmap.height();
    std::vector<uint8_t> seen(size_t(w) * size_t(h), 0);
    std::vector<int> stack;
    int regions = 0;
    for (int start = 0; start < w * h; ++start) {
        // Each unseen bright pixel starts a region. Pixels are marked as seen when they are
        // pushed, so none is counted twice.
        if (seen[size_t(start)] || luma(bitmap.pixel(start % w, start / w)) < threshold) continue;
        int area = 0;
        stack.assign(1, start);
        seen[size_t(start)] = 1;
        while (!stack.empty()) {
            int i = stack.back();
            stack.pop_back();
            ++area;
            int x = i % w;
            int y = i / w;
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& q : next) {
                if (q[0] < 0 || q[1] < 0 || q[0] >= w || q[1] >= h) continue;
                int j = q[1] * w + q[0];
                if (seen[size_t(j)] || luma(bitmap.pixel(q[0], q[1])) < threshold) continue;
                seen[size_t(j)] = 1;
                stack.push_back(j);
            }
        }
        // Small regions stay marked as seen but are not counted. For example, with minArea 40 a
        // blob of 39 pixels adds nothing.
        if (area >= minArea) ++regions;
    }
    return regions;
}

TEST(TextureResources, BokehHasSeveralDiscsOnBlack) {
    const TextureFamily& f = family(TextureKind::Bokeh);
    DecodeOptions quarter;
    // Decoded at a quarter of the size, so the 40-pixel minimum applies to the reduced picture.
    quarter.scaleDenominator = 4;
    for (int n = 1; n <= f.count; ++n) {
        BitmapRef bitmap = load(textureFileName(f, n), quarter);
        ASSERT_TRUE(bitmap);
        // At least four bright regions of 40 pixels or more, and over 30 % of the pixels near
        // black.
        EXPECT_GE(countBrightRegions(*bitmap, 30.0, 40), 4) << "bokeh " << n;
        EXPECT_GT(fraction(*bitmap, [](const uint8_t* p) { return maxChannel(p) < 16; }), 0.3) << "bokeh " << n;
    }
}

TEST(TextureResources, ThumbnailsShowTheTextureOverGrey) {
    // The grey ground in 0..255. A kThumbnailGrey of 0.5 would give lround(127.5) = 128.
    const int grey = int(std::lround(kThumbnailGrey * 255.0));
    for (const Expected& e : kExpected) {
        const TextureFamily& f = family(e.kind);
        for (int n = 1; n <= f.count; ++n) {
            BitmapRef bitmap = load(thumbnailFileName(f, n, 2));
            ASSERT_TRUE(bitmap);
            // A screen blend only lightens, and the texture must show.
            EXPECT_EQ(fraction(*bitmap, [&](const uint8_t* p) { return std::min({p[0], p[1], p[2]}) >= grey - 1; }),
                      1.0)
                << thumbnailFileName(f, n, 2);
            // At least 0.2 % of the pixels must rise more than 24 levels above the grey, so the
            // texture is visible.
            EXPECT_GT(fraction(*bitmap, [&](const uint8_t* p) { return maxChannel(p) > grey + 24; }), 0.002)
                << thumbnailFileName(f, n, 2);
        }
    }
}

TEST(TextureGenerator, SameBytesOnEveryRunAndWithAnyNumberOfThreads) {
    test::TempDir one;
    test::TempDir two;
    GenerateOptions options;
    options.scale = 0.04;
    options.threads = 1;
    std::string error;
    ASSERT_TRUE(generateTextures(one.path(), options, &error)) << error;
    options.threads = 2;
    // Same options except for the thread count, so any difference in the bytes comes from
    // threading.
    ASSERT_TRUE(generateTextures(two.path(), options, &error)) << error;

    size_t files = 0;
    // Each file made in the first folder must have a byte-identical copy in the second.
    for (const auto& entry : std::filesystem::directory_iterator(one.path())) {
        std::string name = entry.path().filename().string();
        auto a = readWholeFile(one.file(name));
        auto b = readWholeFile(two.file(name));
        ASSERT_TRUE(a && b) << name;
        EXPECT_TRUE(*a == *b) << name;
        ++files;
    }
    size_t expected = 0;
    // Per family, count + 1 textures plus three thumbnails for each of 1..count. For the 21 light
    // leaks that is 22 + 63 = 85 files.
    for (const TextureFamily& f : textureFamilies()) expected += size_t(f.count) + 1 + 3 * size_t(f.count);
    EXPECT_EQ(files, expected);

    // And no two textures of a kind are the same.
    for (const TextureFamily& f : textureFamilies()) {
        std::set<std::string> seen;
        // The set of file contents has count entries only if no two textures of the kind are
        // equal.
        for (int n = 1; n <= f.count; ++n) seen.insert(readWholeFile(one.file(textureFileName(f, n))).value_or(""));
        EXPECT_EQ(seen.size(), size_t(f.count)) << f.name;
    }
}

TEST(TextureGenerator, UnwritableFolderIsReported) {
    test::TempDir dir;
    test::writeFile(dir.file("taken"), "a file, not a folder");
    GenerateOptions options;
    options.scale = 0.02;
    std::string error;
    // The target is an existing file, so generation must fail, and the error must name the path.
    EXPECT_FALSE(generateTextures(dir.file("taken"), options, &error));
    EXPECT_NE(error.find("taken"), std::string::npos) << error;
}

TEST(Dither, KeepsTheMeanOfSlowGradientsAndBlackStaysBlack) {
    // A ramp from 1 to 5 steps over 2048 pixels: without dither it would fall
    // into flat bands. (Below one step the dither fades out on purpose, so the
    // faintest tails of a glow end in clean black.)
    const int width = 2048;
    const int height = 64;
    FloatImage ramp(width, height, 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) ramp.at(0, x, y) = (1.0f + 4.0f * float(x) / float(width - 1)) / 255.0f;
    // The black image run through the same call must stay all zeros.
    BitmapRef bitmap = toBitmap(ramp, true, 7);
    ASSERT_TRUE(bitmap);
    FloatImage black(8, 8, 1);
    BitmapRef blackBitmap = toBitmap(black, true, 7);
    EXPECT_EQ(fraction(*blackBitmap, [](const uint8_t* p) { return maxChannel(p) == 0; }), 1.0);
    // Takes 32 blocks of 64 columns over all 64 rows. The dithered mean of each block must be
    // within 0.12 of a level of the true mean.
    for (int block = 0; block < width / 64; ++block) {
        double sum = 0.0;
        double truth = 0.0;
        for (int y = 0; y < height; ++y)
            for (int x = block * 64; x < block * 64 + 64; ++x) {
                sum += bitmap->pixel(x, y)[1];
                truth += ramp.at(0, x, y) * 255.0;
            }
        EXPECT_NEAR(sum / (64.0 * height), truth / (64.0 * height), 0.12) << "block " << block;
    }
    // Without dither the same ramp is banded: the block means stray by up to half a step.
    BitmapRef banded = toBitmap(ramp, false);
    double worst = 0.0;
    for (int block = 0; block < width / 64; ++block) {
        double sum = 0.0;
        double truth = 0.0;
        for (int x = block * 64; x < block * 64 + 64; ++x) {
            sum += banded->pixel(x, 0)[0];
            truth += ramp.at(0, x, 0) * 255.0;
        }
        // The ramp rises 4/2047 of a level per pixel, about an eighth of a level per block. Plain
        // rounding can therefore leave a block's mean up to about half a level off.
        worst = std::max(worst, std::fabs(sum - truth) / 64.0);
    }
    EXPECT_GT(worst, 0.3);
}

} // namespace
} // namespace halvane::texturegen
