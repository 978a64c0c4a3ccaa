// The film data reader and the film model's building blocks.
#include <cmath>

#include <gtest/gtest.h>

#include "filmgen/FilmData.h"
#include "filmgen/FilmModel.h"
#include "filmgen/GrainModel.h"

using namespace halvane;
using namespace halvane::filmgen;

namespace {

const char* kMinimal = "[grain]\niso-steps = 100 400\n[0] Original\nkind = identity\n";

} // namespace

TEST(FilmData, ReadsRecordsWithDefaultsAndScaledRows) {
    FilmData data;
    std::string error;
    ASSERT_TRUE(parseFilmData(std::string(kMinimal) +
                                  "; comment\n[7] Kodak Something 400\ncontrast = 1.2 ; trailing comment\n"
                                  "crosstalk = 2 0 0  1 1 0  0 0 4\nmix = 1 2 1\ntone = sepia 0.5\n",
                              "t.ini", data, &error))
        << error;
    ASSERT_EQ(data.films.size(), 2u);
    const FilmLook* look = data.find(7);
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->name, "Kodak Something 400");
    EXPECT_EQ(look->kind, FilmKind::Color);
    EXPECT_DOUBLE_EQ(look->contrast, 1.2);
    EXPECT_DOUBLE_EQ(look->saturation, 1.0);
    EXPECT_DOUBLE_EQ(look->crosstalk[0], 1.0);
    EXPECT_DOUBLE_EQ(look->crosstalk[3], 0.5);
    EXPECT_DOUBLE_EQ(look->crosstalk[8], 1.0);
    EXPECT_DOUBLE_EQ(look->mix[1], 0.5);
    EXPECT_LT(look->tone[0], 1.0); // sepia warms: red lifted, blue lowered
    EXPECT_GT(look->tone[2], 1.0);
    EXPECT_EQ(data.grain.isoSteps, (std::vector<int>{100, 400}));
}

TEST(FilmData, RefusesWhatItDoesNotUnderstandWithTheLine) {
    struct Case {
        const char* text;
        const char* reason;
    } cases[] = {
        {"[1] A\ncontrats = 1\n", ":6: unknown film key 'contrats'"},
        {"[1] A\n[1] B\n", ":6: film id 1 appears twice"},
        {"[1] A\ncast = 1 1\n", ":6: 'cast' wants 3 numbers, got 2"},
        {"[1] A\ncontrast = high\n", ":6: 'contrast' wants numbers"},
        {"[1] A\ncontrast = 50\n", ":6: 'contrast' must lie in"},
        {"[1] A\nkind = sepia\n", ":6: unknown kind 'sepia'"},
        {"[1]\n", ":5: film 1 has no name"},
        {"[x1] A\n", ":5: section must be"},
        {"[1] A\nno equals sign\n", ":6: expected 'key = value'"},
    };
    for (const Case& c : cases) {
        FilmData data;
        std::string error;
        EXPECT_FALSE(parseFilmData(std::string(kMinimal) + c.text, "t.ini", data, &error)) << c.text;
        EXPECT_NE(error.find(std::string("t.ini") + c.reason), std::string::npos) << error;
    }
    FilmData data;
    std::string error;
    EXPECT_FALSE(parseFilmData("[grain]\n", "t.ini", data, &error));
    EXPECT_FALSE(readFilmData("/nonexistent/films.ini", data, &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

TEST(ToneCurve, IsPinnedRisingAndTheIdentityAtContrastOne) {
    const ToneCurve identity(1.0, 6.0, 1.5, 1.5, 0.0);
    for (double x : {0.0, 0.001, 0.05, 0.18, 0.5, 1.0}) EXPECT_NEAR(identity.apply(x), x, 1e-12) << x;

    struct Case {
        double contrast, toe, shoulder, toeShape, exposure;
    } cases[] = {{1.3, 5, 1.5, 1.5, 0}, {0.85, 4, 1, 2, 0.3}, {4.5, 2.5, 3, 3, 0}, {1.1, 8, 4, 0.7, -0.4}};
    for (const Case& c : cases) {
        const ToneCurve curve(c.contrast, c.toe, c.shoulder, c.toeShape, c.exposure);
        EXPECT_NEAR(curve.apply(0.0), 0.0, 1e-12);
        EXPECT_NEAR(curve.apply(1.0), 1.0, 1e-12);
        EXPECT_NEAR(curve.apply(0.18), 0.18 * std::exp2(c.exposure), 1e-9);
        double last = -1.0;
        for (int i = 0; i <= 4000; ++i) {
            const double y = curve.apply(i / 4000.0);
            EXPECT_GT(y, last) << "contrast " << c.contrast << " at " << i;
            last = y;
        }
    }
    // Contrast above 1 deepens shadows and brightens highlights around mid-grey.
    const ToneCurve hard(1.4, 5, 1.5, 1.5, 0.0);
    EXPECT_LT(hard.apply(0.05), 0.05);
    EXPECT_GT(hard.apply(0.5), 0.5);
}

TEST(FilmModel, IdentityAndGreysOfANeutralFilm) {
    FilmLook identity;
    identity.kind = FilmKind::Identity;
    const FilmModel model(identity);
    for (double v : {0.0, 0.2, 0.73, 1.0}) {
        const Triple out = model.apply({v, 1.0 - v, 0.5});
        EXPECT_NEAR(out[0], v, 1e-9);
        EXPECT_NEAR(out[1], 1.0 - v, 1e-9);
        EXPECT_NEAR(out[2], 0.5, 1e-9);
    }
    FilmLook vivid;
    vivid.contrast = 1.3;
    vivid.saturation = 1.4;
    vivid.crosstalk = {1.2, -0.1, -0.1, -0.1, 1.2, -0.1, -0.1, -0.1, 1.2};
    const FilmModel film(vivid);
    for (double v = 0.0; v <= 1.0; v += 0.05) {
        const Triple out = film.apply({v, v, v});
        EXPECT_NEAR(out[0], out[1], 1e-6);
        EXPECT_NEAR(out[2], out[1], 1e-6);
    }
    // Saturation raises the chroma of a muted colour.
    const Triple muted{0.6, 0.45, 0.4};
    const Triple out = film.apply(muted);
    EXPECT_GT(out[0] - out[2], muted[0] - muted[2]);
}

TEST(FilmModel, SpectralMixDecidesHowRedRendersInBlackAndWhite) {
    FilmLook ortho;
    ortho.kind = FilmKind::BlackAndWhite;
    ortho.mix = {0.0, 0.6, 0.4};
    FilmLook pan = ortho;
    pan.mix = {0.3, 0.55, 0.15};
    const Triple red{0.8, 0.1, 0.1};
    const Triple o = FilmModel(ortho).apply(red), p = FilmModel(pan).apply(red);
    EXPECT_EQ(o[0], o[1]);
    EXPECT_EQ(o[1], o[2]);
    EXPECT_LT(o[0] + 0.15, p[0]) << "orthochromatic film renders red dark";
}

TEST(FilmModel, InfraredLiftsFoliageAndDarkensSky) {
    const Triple mix{0.9, 0.4, -0.3};
    const Triple grey{0.3, 0.3, 0.3}, foliage{0.08, 0.22, 0.04}, sky{0.25, 0.4, 0.8};
    EXPECT_NEAR(infraredExposure(grey, mix, 3.0), 0.3, 1e-12);
    EXPECT_GT(infraredExposure(foliage, mix, 3.0), 2.0 * luma709(foliage));
    EXPECT_LT(infraredExposure(sky, mix, 3.0), 0.6 * luma709(sky));

    FilmLook aerochrome;
    aerochrome.kind = FilmKind::ColorInfrared;
    aerochrome.mix = mix;
    aerochrome.foliage = 3.0;
    const FilmModel model(aerochrome);
    const auto encode = [](const Triple& t) { return Triple{linearToSrgb(t[0]), linearToSrgb(t[1]), linearToSrgb(t[2])}; };
    const Triple leaf = model.apply(encode(foliage));
    EXPECT_GT(leaf[0], leaf[1] + 0.2) << "foliage turns red";
    const Triple blue = model.apply(encode(sky));
    EXPECT_GT(blue[2], blue[0] + 0.1) << "sky stays blue";
}

TEST(FilmModel, LookupPictureFollowsTheGridAndInterpolates) {
    FilmLook identity;
    identity.kind = FilmKind::Identity;
    BitmapRef lut = makeLut(FilmModel(identity));
    ASSERT_TRUE(lut);
    ASSERT_EQ(lut->width(), 512);
    ASSERT_EQ(lut->height(), 512);
    // Red 63, green 0, blue 0 sits in tile 0 at the right end of its first row;
    // blue 9 is tile 9: row 1, column 1.
    const uint8_t* red = lut->pixel(63, 0);
    EXPECT_EQ(red[0], 255);
    EXPECT_EQ(red[1], 0);
    EXPECT_EQ(red[2], 0);
    const uint8_t* p = lut->pixel(64 + 5, 64 + 7);
    EXPECT_EQ(p[0], std::lround(5 * 255 / 63.0));
    EXPECT_EQ(p[1], std::lround(7 * 255 / 63.0));
    EXPECT_EQ(p[2], std::lround(9 * 255 / 63.0));
    const Triple out = lookupLut(*lut, {0.3, 0.61, 0.95});
    EXPECT_NEAR(out[0], 0.3, 0.004);
    EXPECT_NEAR(out[1], 0.61, 0.004);
    EXPECT_NEAR(out[2], 0.95, 0.004);
}

TEST(GrainModel, FieldIsDeterministicNormalisedAndGrowsWithIso) {
    GrainSettings settings;
    settings.textureSize = 128;
    const auto a = grainField(settings, 400), b = grainField(settings, 400);
    EXPECT_EQ(a, b);
    double sum = 0, sum2 = 0;
    for (float v : a) {
        sum += v;
        sum2 += double(v) * v;
    }
    EXPECT_NEAR(sum / double(a.size()), 0.0, 1e-4);
    EXPECT_NEAR(sum2 / double(a.size()), 1.0, 1e-3);
    EXPECT_NE(grainField(settings, 800), a);
    EXPECT_LT(grainStrength(settings, 25), grainStrength(settings, 100));
    EXPECT_LT(grainSize(settings, 100), grainSize(settings, 3200));
    // Averaging to a smaller scale keeps the mean and lowers the spread.
    const auto half = downsampleGrain(a, 128, 50);
    ASSERT_EQ(half.size(), 64u * 64u);
    double hs = 0, hs2 = 0;
    for (float v : half) {
        hs += v;
        hs2 += double(v) * v;
    }
    EXPECT_NEAR(hs / double(half.size()), 0.0, 1e-4);
    EXPECT_LT(hs2 / double(half.size()), 0.95);
    EXPECT_EQ(downsampleGrain(a, 128, 75).size(), 96u * 96u);
    EXPECT_EQ(grainFileName(400, "_75"), "grain_400_75.png");
}
