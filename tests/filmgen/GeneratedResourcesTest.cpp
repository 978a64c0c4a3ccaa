// The lookup pictures and grain textures the build made, read back as the
// program reads them.
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "filmgen/Catalogue.h"
#include "filmgen/FilmData.h"
#include "filmgen/FilmModel.h"
#include "filmgen/GrainModel.h"
#include "platform/image/ImageCodec.h"

using namespace halvane;
using namespace halvane::filmgen;

namespace {

struct Fixture {
    FilmData data;
    std::vector<CatalogueFilm> catalogue;
    std::map<int, BitmapRef> luts;
};

// Read once for all tests: 80-odd lookup pictures.
const Fixture& fixture() {
    static const Fixture f = [] {
        Fixture f;
        std::string error;
        EXPECT_TRUE(readFilmData(HALVANE_FILM_DATA_FILE, f.data, &error)) << error;
        EXPECT_TRUE(readCatalogue(HALVANE_FILM_CATALOGUE_FILE, f.catalogue, &error)) << error;
        for (const FilmLook& look : f.data.films)
            f.luts[look.id] = decodeImageFile(std::string(HALVANE_RESOURCE_DIR) + "/lut_" + std::to_string(look.id) + ".png");
        return f;
    }();
    return f;
}

// Every film's lookup picture was made and reads back at the grid size; the
// tests that walk all films need them all.
bool allLookupsRead() {
    for (const auto& [id, lut] : fixture().luts)
        if (!lut || lut->width() != kLutSize || lut->height() != kLutSize) return false;
    return !fixture().luts.empty();
}

const uint8_t* lattice(const Bitmap& lut, int r, int g, int b) {
    return lut.pixel((b % kLutColumns) * kLutLevels + r, (b / kLutColumns) * kLutLevels + g);
}

bool isInfrared(const FilmLook& look) {
    return look.kind == FilmKind::ColorInfrared || look.kind == FilmKind::BlackAndWhiteInfrared;
}

// Patches to compare films by: a grey ramp, hues at several strengths and
// lightnesses, and skin tones.
std::vector<Triple> chart() {
    std::vector<Triple> patches;
    for (int i = 0; i <= 10; ++i) patches.push_back({i / 10.0, i / 10.0, i / 10.0});
    for (int h = 0; h < 12; ++h)
        for (double value : {0.35, 0.65, 0.9})
            for (double sat : {0.3, 0.7}) {
                Triple c;
                for (int k = 0; k < 3; ++k) {
                    const double x = std::fmod(5.0 - 2.0 * k + h / 2.0, 6.0);
                    c[k] = value * (1.0 - sat * (1.0 - std::max(0.0, std::min({x, 4.0 - x, 1.0}))));
                }
                patches.push_back(c);
            }
    for (const Triple& skin : std::vector<Triple>{{0.96, 0.80, 0.69}, {0.87, 0.67, 0.60}, {0.80, 0.60, 0.47}, {0.55, 0.38, 0.28}})
        patches.push_back(skin);
    return patches;
}

struct GrainStats {
    double mean = 0, sd = 0;
    bool grey = true, opaque = true;
    // Mean absolute step across each column (row) boundary, the wrap-around
    // one last.
    std::vector<double> columnSteps, rowSteps;
};

GrainStats measure(const Bitmap& b) {
    GrainStats s;
    const int w = b.width(), h = b.height();
    double sum = 0, sum2 = 0;
    s.columnSteps.assign(size_t(w), 0.0);
    s.rowSteps.assign(size_t(h), 0.0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = b.pixel(x, y);
            s.grey = s.grey && p[0] == p[1] && p[1] == p[2];
            s.opaque = s.opaque && p[3] == 255;
            sum += p[0];
            sum2 += double(p[0]) * p[0];
            s.columnSteps[size_t(x)] += std::abs(int(p[0]) - int(b.pixel((x + 1) % w, y)[0])) / double(h);
            s.rowSteps[size_t(y)] += std::abs(int(p[0]) - int(b.pixel(x, (y + 1) % h)[0])) / double(w);
        }
    const double n = double(w) * h;
    s.mean = sum / n;
    s.sd = std::sqrt(sum2 / n - s.mean * s.mean);
    return s;
}

// The wrap-around boundary must look like any other boundary: within four
// standard deviations of the interior boundaries' mean step. A texture that
// was not made on a torus has a seam well outside that.
void expectSeamless(const std::vector<double>& steps, const std::string& what) {
    const size_t n = steps.size() - 1;
    double mean = 0, var = 0;
    for (size_t i = 0; i < n; ++i) mean += steps[i] / double(n);
    for (size_t i = 0; i < n; ++i) var += (steps[i] - mean) * (steps[i] - mean) / double(n);
    EXPECT_NEAR(steps.back(), mean, 4.0 * std::sqrt(var) + 1e-9) << what;
}

} // namespace

TEST(GeneratedLookups, ExistForEveryFilmAtTheGridSize) {
    for (const auto& [id, lut] : fixture().luts) {
        ASSERT_TRUE(lut) << "lut_" << id << ".png";
        EXPECT_EQ(lut->width(), kLutSize) << id;
        EXPECT_EQ(lut->height(), kLutSize) << id;
    }
    for (const CatalogueFilm& f : fixture().catalogue) EXPECT_TRUE(fixture().luts.count(f.filmId)) << f.filmId;
}

TEST(GeneratedLookups, OriginalIsTheExactIdentity) {
    const BitmapRef& lut = fixture().luts.at(0);
    ASSERT_TRUE(lut);
    for (int b = 0; b < kLutLevels; ++b)
        for (int g = 0; g < kLutLevels; ++g)
            for (int r = 0; r < kLutLevels; ++r) {
                const uint8_t* p = lattice(*lut, r, g, b);
                ASSERT_EQ(p[0], std::lround(r * 255 / 63.0));
                ASSERT_EQ(p[1], std::lround(g * 255 / 63.0));
                ASSERT_EQ(p[2], std::lround(b * 255 / 63.0));
                ASSERT_EQ(p[3], 255);
            }
}

TEST(GeneratedLookups, GreyAxisNeverGetsDarker) {
    ASSERT_TRUE(allLookupsRead()) << "the build makes them: film_resources";
    for (const FilmLook& look : fixture().data.films) {
        if (isInfrared(look)) continue;
        const BitmapRef& lut = fixture().luts.at(look.id);
        ASSERT_TRUE(lut);
        double last = -1.0;
        for (int i = 0; i < kLutLevels; ++i) {
            const uint8_t* p = lattice(*lut, i, i, i);
            const double y = 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
            EXPECT_GE(y, last) << look.name << " at grey level " << i;
            last = y;
        }
        const uint8_t* black = lattice(*lut, 0, 0, 0);
        const uint8_t* white = lattice(*lut, 63, 63, 63);
        EXPECT_GT(0.2126 * white[0] + 0.7152 * white[1] + 0.0722 * white[2],
                  0.2126 * black[0] + 0.7152 * black[1] + 0.0722 * black[2] + 150)
            << look.name << " keeps a real tonal range";
    }
}

TEST(GeneratedLookups, NeutralStocksKeepGreysGreyAndSilverStocksColourless) {
    ASSERT_TRUE(allLookupsRead()) << "the build makes them: film_resources";
    for (const FilmLook& look : fixture().data.films) {
        const BitmapRef& lut = fixture().luts.at(look.id);
        ASSERT_TRUE(lut);
        if (look.neutral)
            for (int i = 0; i < kLutLevels; ++i) {
                const uint8_t* p = lattice(*lut, i, i, i);
                EXPECT_LE(std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}), 1) << look.name << " grey " << i;
            }
        const bool silver = look.kind == FilmKind::BlackAndWhite || look.kind == FilmKind::BlackAndWhiteInfrared;
        const bool toned = look.tone != Triple{1, 1, 1} || look.black[0] != look.black[1] || look.black[1] != look.black[2] ||
                           look.white[0] != look.white[1] || look.white[1] != look.white[2] || look.shadows != Triple{0, 0, 0} ||
                           look.highlights != Triple{0, 0, 0};
        if (!silver || toned) continue;
        for (int b = 0; b < kLutLevels; b += 3)
            for (int g = 0; g < kLutLevels; g += 3)
                for (int r = 0; r < kLutLevels; r += 3) {
                    const uint8_t* p = lattice(*lut, r, g, b);
                    ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << look.name << " at " << r << "," << g << "," << b;
                }
    }
}

TEST(GeneratedLookups, FilmsOfAGroupLookDifferent) {
    ASSERT_TRUE(allLookupsRead()) << "the build makes them: film_resources";
    std::map<std::string, std::vector<int>> groups;
    for (const CatalogueFilm& f : fixture().catalogue) groups[f.package].push_back(f.filmId);
    const auto patches = chart();
    for (const auto& [group, ids] : groups)
        for (size_t i = 0; i < ids.size(); ++i)
            for (size_t j = i + 1; j < ids.size(); ++j) {
                const Bitmap& a = *fixture().luts.at(ids[i]);
                const Bitmap& b = *fixture().luts.at(ids[j]);
                double diff = 0;
                for (const Triple& patch : patches) {
                    const Triple pa = lookupLut(a, patch), pb = lookupLut(b, patch);
                    for (int c = 0; c < 3; ++c) diff += std::fabs(pa[c] - pb[c]) * 255.0;
                }
                diff /= 3.0 * double(patches.size());
                EXPECT_GT(diff, 2.0) << group << ": films " << ids[i] << " and " << ids[j] << " look alike";
            }
}

TEST(GeneratedLookups, TonesAreSmoothWithoutSteps) {
    ASSERT_TRUE(allLookupsRead()) << "the build makes them: film_resources";
    // Neighbouring lattice points (4 input levels apart) may differ by the
    // film's contrast and saturation times the step, never by a jump. Infrared
    // film is allowed steeper changes where the infrared record of blue
    // things rises out of black.
    for (const FilmLook& look : fixture().data.films) {
        const Bitmap& lut = *fixture().luts.at(look.id);
        int worst = 0;
        for (int b = 0; b < kLutLevels; ++b)
            for (int g = 0; g < kLutLevels; ++g)
                for (int r = 0; r + 1 < kLutLevels; ++r)
                    for (int c = 0; c < 3; ++c) {
                        worst = std::max(worst, std::abs(int(lattice(lut, r + 1, g, b)[c]) - int(lattice(lut, r, g, b)[c])));
                        worst = std::max(worst, std::abs(int(lattice(lut, g, r + 1, b)[c]) - int(lattice(lut, g, r, b)[c])));
                        worst = std::max(worst, std::abs(int(lattice(lut, g, b, r + 1)[c]) - int(lattice(lut, g, b, r)[c])));
                    }
        EXPECT_LE(worst, isInfrared(look) ? 48 : 24) << look.name;
    }
}

TEST(GeneratedLookups, ColourStocksKeepTheOrderOfHues) {
    ASSERT_TRUE(allLookupsRead()) << "the build makes them: film_resources";
    // Walking once round the hue circle, the film's output walks once round
    // it too, always forwards: colours shift, but never swap places.
    auto hueOf = [](const Triple& c) {
        return std::atan2((c[1] - c[2]) * std::sqrt(3.0) / 2.0, c[0] - (c[1] + c[2]) / 2.0);
    };
    for (const FilmLook& look : fixture().data.films) {
        if (look.kind != FilmKind::Color) continue;
        const Bitmap& lut = *fixture().luts.at(look.id);
        for (double value : {0.45, 0.8})
            for (double sat : {0.35, 0.8}) {
                const int steps = 90;
                double travelled = 0, last = 0;
                for (int i = 0; i <= steps; ++i) {
                    Triple c;
                    for (int k = 0; k < 3; ++k) {
                        const double x = std::fmod(5.0 - 2.0 * k + 6.0 * i / steps, 6.0);
                        c[k] = value * (1.0 - sat * std::max(0.0, std::min({x, 4.0 - x, 1.0})));
                    }
                    const double hue = hueOf(lookupLut(lut, c));
                    if (i > 0) {
                        const double step = std::remainder(hue - last, 2.0 * M_PI);
                        EXPECT_GT(step, -0.02) << look.name << " turns back at hue step " << i << " (value " << value
                                              << ", saturation " << sat << ")";
                        travelled += step;
                    }
                    last = hue;
                }
                EXPECT_NEAR(std::fabs(travelled), 2.0 * M_PI, 0.05) << look.name;
            }
    }
}

TEST(GeneratedGrain, ExistsForEveryIsoAndScaleAndBehavesLikeGrain) {
    const std::vector<int> isos = grainIsos(fixture().catalogue, fixture().data.grain.isoSteps);
    ASSERT_FALSE(isos.empty());
    const int side = fixture().data.grain.textureSize;
    for (const GrainVariant& variant : grainVariants()) {
        double lastSd = 0;
        for (int iso : isos) {
            const std::string name = grainFileName(iso, variant.suffix);
            std::string reason;
            BitmapRef grain = decodeImageFile(std::string(HALVANE_RESOURCE_DIR) + "/" + name, &reason);
            ASSERT_TRUE(grain) << name << ": " << reason;
            EXPECT_EQ(grain->width(), side * variant.percent / 100) << name;
            EXPECT_EQ(grain->height(), side * variant.percent / 100) << name;
            const GrainStats s = measure(*grain);
            EXPECT_TRUE(s.grey) << name;
            EXPECT_TRUE(s.opaque) << name;
            EXPECT_NEAR(s.mean, 128.0, 1.0) << name;
            EXPECT_GT(s.sd, lastSd) << name << " is no stronger than the ISO below it";
            lastSd = s.sd;
            expectSeamless(s.columnSteps, name + " between its left and right edges");
            expectSeamless(s.rowSteps, name + " between its top and bottom edges");
        }
        EXPECT_GT(lastSd, 10.0) << "fast film has strong grain";
    }
}

TEST(GeneratedGrain, ExistsForEveryIsoAFilmCanHaveAndNotForTheGrainlessOriginal) {
    // Listed here, not taken from the generator, so that a texture the
    // generator forgets is caught: every step the film controls offer, the ISO
    // the first start's repair gives film 100, and every nominal ISO.
    std::set<int> isos = {10, 25, 32, 40, 50, 64, 80, 100, 125, 160, 200, 320, 400, 500, 640, 800, 1000, 1250, 1600, 3200};
    isos.insert(160);
    ASSERT_GE(fixture().catalogue.size(), 50u);
    for (const CatalogueFilm& f : fixture().catalogue)
        if (f.filmId != 0) {
            EXPECT_GT(f.iso, 0) << f.manufacturer << " " << f.filmName;
            isos.insert(f.iso);
        }
    for (int iso : isos)
        for (const GrainVariant& variant : grainVariants()) {
            const std::string name = "grain_" + std::to_string(iso) + variant.suffix + ".png";
            EXPECT_TRUE(std::filesystem::is_regular_file(std::string(HALVANE_RESOURCE_DIR) + "/" + name))
                << name << " is missing";
        }
    // "Original" is ISO 0 in every group and finds no texture, so it stays grainless.
    for (const CatalogueFilm& f : fixture().catalogue)
        if (f.filmId == 0) {
            EXPECT_EQ(f.iso, 0) << f.package;
        }
    for (const GrainVariant& variant : grainVariants())
        EXPECT_FALSE(std::filesystem::exists(std::string(HALVANE_RESOURCE_DIR) + "/grain_0" + variant.suffix + ".png"));
}

TEST(GeneratedGrain, ClumpsRatherThanPixelNoise) {
    // Film grain is correlated over a few pixels: neighbouring pixels differ
    // far less than two independent ones would (sqrt(2) * sd on average).
    const std::string path = std::string(HALVANE_RESOURCE_DIR) + "/" + grainFileName(1600, "");
    BitmapRef grain = decodeImageFile(path);
    ASSERT_TRUE(grain) << path;
    const GrainStats s = measure(*grain);
    double step = 0;
    for (double v : s.columnSteps) step += v / double(s.columnSteps.size());
    EXPECT_LT(step, 0.8 * s.sd * std::sqrt(2.0) * std::sqrt(2.0 / M_PI));
}
