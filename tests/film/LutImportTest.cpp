// Lookups from other programs (.cube text, Hald CLUT pictures) read into the
// 64-level lookup picture.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "film/FilmLook.h"
#include "film/LutExport.h"
#include "film/LutImport.h"
#include "foundation/Util.h"
#include "platform/Paths.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/PngCodec.h"
#include "support/TestSupport.h"

using namespace halvane;

namespace {

using Rgb = std::array<double, 3>;
using Mapping = std::function<Rgb(double r, double g, double b)>;

Rgb identity(double r, double g, double b) { return {r, g, b}; }

// A .cube of size n whose entry at lattice (i, j, k) is f of the lattice's
// input values over [lo, hi]; `header` goes before the size line.
std::string cubeText(int n, const Mapping& f, const std::string& header = "", double lo = 0, double hi = 1) {
    std::string text = header + "LUT_3D_SIZE " + std::to_string(n) + "\n";
    char line[96];
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                auto at = [&](int i) { return lo + (hi - lo) * i / (n - 1); };
                Rgb v = f(at(r), at(g), at(b));
                std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", v[0], v[1], v[2]);
                text += line;
            }
    return text;
}

// The largest difference of the picture from f at every 64-level input.
int worstDifference(const Bitmap& picture, const Mapping& f) {
    int worst = 0;
    for (int b = 0; b < 64; ++b)
        for (int g = 0; g < 64; ++g)
            for (int r = 0; r < 64; ++r) {
                const uint8_t* p = picture.pixel((b % 8) * 64 + r, (b / 8) * 64 + g);
                Rgb want = f(r / 63.0, g / 63.0, b / 63.0);
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(int(p[c]) - int(std::lround(std::clamp(want[c], 0.0, 1.0) * 255))));
                if (p[3] != 255) return 999;
            }
    return worst;
}

int worstDifference(const Bitmap& a, const Bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height()) return 999;
    int worst = 0;
    for (size_t i = 0; i < a.byteCount(); ++i) worst = std::max(worst, std::abs(int(a.data()[i]) - int(b.data()[i])));
    return worst;
}

std::string pngBytes(const Bitmap& image) { return *encodePng(image); }

// A Hald CLUT picture of the level for f.
BitmapRef haldOf(int level, const Mapping& f) {
    const int n = level * level, side = n * level;
    BitmapRef image = Bitmap::create(side, side);
    for (int i = 0; i < side * side; ++i) {
        Rgb v = f(double(i % n) / (n - 1), double(i / n % n) / (n - 1), double(i / (n * n)) / (n - 1));
        uint8_t* p = image->pixel(i % side, i / side);
        for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::lround(v[c] * 255));
        p[3] = 255;
    }
    return image;
}

} // namespace

TEST(LutImport, GoodCubesGiveTheirLook) {
    const Mapping warm = [](double r, double g, double b) { return Rgb {0.05 + 0.9 * r * r, g, 0.2 + 0.6 * b}; };
    const Mapping half = [](double r, double g, double b) { return Rgb {r / 2, g / 2, b / 2}; };
    struct Case {
        const char* name;
        std::string text;
        Mapping expected;
        int tolerance;
    } cases[] = {
        {"identity 64", cubeText(64, identity), identity, 0},
        {"identity 2 (the smallest)", cubeText(2, identity), identity, 1},
        {"identity 128 (the largest)", cubeText(128, identity), identity, 1},
        {"odd size, curved look", cubeText(33, warm), warm, 1},
        {"title, comments, blank lines, CRLF, BOM, other keywords",
         std::string("\xEF\xBB\xBF# made elsewhere\r\nTITLE \"Warm # one\"\r\n\r\nLUT_IN_VIDEO_RANGE\r\n") +
             "DOMAIN_MIN 0 0 0 # the usual\r\n" + cubeText(17, identity, "# size next\r\n"),
         identity, 1},
        // The entries stand for inputs 0..2: the picture's inputs 0..1 use the lower half.
        {"DOMAIN_MAX 2", cubeText(9, identity, "DOMAIN_MIN 0 0 0\nDOMAIN_MAX 2.0 2.0 2.0\n", 0, 2), identity, 1},
        {"LUT_3D_INPUT_RANGE", cubeText(9, half, "LUT_3D_INPUT_RANGE 0 2\n", 0, 2),
         [](double r, double g, double b) { return Rgb {r / 2, g / 2, b / 2}; }, 1},
        {"values outside 0..1 are clamped",
         cubeText(5, [](double r, double g, double b) { return Rgb {r * 3 - 1, g, -b}; }),
         [](double r, double g, double) { return Rgb {std::clamp(r * 3 - 1, 0.0, 1.0), g, 0.0}; }, 1},
    };
    for (const auto& c : cases) {
        std::string error, title;
        BitmapRef picture = LutImport::lookupPictureFromBytes(c.text, &error, &title);
        ASSERT_TRUE(picture) << c.name << ": " << error;
        EXPECT_EQ(picture->width(), 512) << c.name;
        EXPECT_EQ(picture->height(), 512) << c.name;
        EXPECT_LE(worstDifference(*picture, c.expected), c.tolerance) << c.name;
    }
    std::string title;
    LutImport::lookupPictureFromBytes("TITLE \"Warm # one\"\n" + cubeText(2, identity), nullptr, &title);
    EXPECT_EQ(title, "Warm # one");
}

TEST(LutImport, BadCubesAreRefusedWithTheirReason) {
    const std::string two = cubeText(2, identity);
    const std::string body = two.substr(two.find('\n') + 1);
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"one entry short", two.substr(0, two.rfind('\n', two.size() - 2) + 1), "needs 8 entries, the file has 7"},
        {"one entry too many", two + "0 0 0\n", "more entries than LUT_3D_SIZE 2"},
        {"NaN", "LUT_3D_SIZE 2\nnan 0 0\n" + body.substr(body.find('\n') + 1), "three finite numbers"},
        {"infinity", "LUT_3D_SIZE 2\n0 inf 0\n" + body.substr(body.find('\n') + 1), "three finite numbers"},
        {"huge exponent", "LUT_3D_SIZE 2\n0 1e999 0\n" + body.substr(body.find('\n') + 1), "three finite numbers"},
        {"two numbers", "LUT_3D_SIZE 2\n0 0\n" + body.substr(body.find('\n') + 1), "three finite numbers"},
        {"size 1", "LUT_3D_SIZE 1\n0 0 0\n", "out of range"},
        {"size 129", "LUT_3D_SIZE 129\n", "out of range"},
        {"size not a number", "LUT_3D_SIZE many\n", "a bad LUT_3D_SIZE"},
        {"size twice", "LUT_3D_SIZE 2\n" + two, "a bad LUT_3D_SIZE"},
        {"1D lookup", "LUT_1D_SIZE 4\n0 0 0\n0.3 0.3 0.3\n0.6 0.6 0.6\n1 1 1\n", "1D lookup"},
        {"entries before the size", body + "LUT_3D_SIZE 2\n", "before any LUT_3D_SIZE"},
        {"keyword after the entries", two + "DOMAIN_MAX 1 1 1\n", "after the lookup's entries"},
        {"empty domain", "DOMAIN_MIN 0 0 0.5\nDOMAIN_MAX 1 1 0.5\n" + two, "DOMAIN_MAX must be above"},
        {"not a lookup", "Dear photographer,\nhere are my notes.\n", "no LUT_3D_SIZE"},
        {"binary data", std::string("\x01\x02\0\x03", 4), "binary data"},
        {"empty file", "", "empty"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(LutImport::lookupPictureFromBytes(c.text, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

TEST(LutImport, HaldPicturesOfEveryLevelAndBadOnes) {
    // Straight in each channel, so a coarse lattice holds it exactly.
    const Mapping cool = [](double r, double g, double b) { return Rgb {0.1 + 0.8 * r, g, 1 - b}; };
    for (int level : {2, 3, 8, 11, 16}) {
        std::string error;
        BitmapRef picture = LutImport::lookupPictureFromBytes(pngBytes(*haldOf(level, cool)), &error);
        ASSERT_TRUE(picture) << level << ": " << error;
        EXPECT_LE(worstDifference(*picture, cool), 1) << "level " << level;
    }
    BitmapRef transparent = haldOf(2, identity);
    transparent->pixel(3, 3)[3] = 0;
    BitmapRef level8 = haldOf(8, identity);
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"9 x 9 is no level", pngBytes(*Bitmap::create(9, 9)), "level^3 pixels a side"},
        {"not square", pngBytes(*Bitmap::create(8, 27)), "level^3 pixels a side"},
        {"level 1", pngBytes(*Bitmap::create(1, 1)), "level^3 pixels a side"},
        {"level 17", pngBytes(*Bitmap::create(17 * 17 * 17, 1)), "level^3 pixels a side"},
        {"transparent pixels", pngBytes(*transparent), "transparent"},
        {"a JPEG", *encodeJpeg(*level8, 0.9), "must be a PNG"},
        {"a cut-off PNG", pngBytes(*level8).substr(0, 200), "cannot be read"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(LutImport::lookupPictureFromBytes(c.bytes, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

TEST(LutImport, FilesThatCannotBeReadOrAreTooLarge) {
    test::TempDir dir;
    std::string error;
    EXPECT_FALSE(LutImport::lookupPictureFromFile(dir.file("missing.cube"), &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
    EXPECT_FALSE(LutImport::lookupPictureFromFile(dir.path(), &error));
    EXPECT_NE(error.find("is not a file"), std::string::npos) << error;
    // Sparse: the size is refused before anything is read.
    const std::string huge = dir.file("huge.cube");
    test::writeFile(huge, "LUT_3D_SIZE 2\n");
    std::filesystem::resize_file(huge, LutImport::kMaxFileBytes + 1);
    EXPECT_FALSE(LutImport::lookupPictureFromFile(huge, &error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    test::writeFile(dir.file("ok.cube"), cubeText(3, identity));
    EXPECT_TRUE(LutImport::lookupPictureFromFile(dir.file("ok.cube"), &error)) << error;
}

// A shipped film's lookup written for another program and read back is the
// same 64-level picture, within one level, as .cube and as Hald CLUT.
TEST(LutImport, ExportedFilmsImportBackToTheSameLook) {
    Paths::setResourceFolder(HALVANE_RESOURCE_DIR);
    for (int filmId : {1, 80, 120}) {
        const std::string name = "lut_" + std::to_string(filmId);
        BitmapRef shipped = Util::imageForDeviceWithName(name);
        ASSERT_TRUE(shipped) << name;
        auto cube = FilmLook::cubeDataFromLUTImage(*shipped, 64);
        ASSERT_TRUE(cube) << name;
        std::string error;
        BitmapRef fromCube = LutImport::lookupPictureFromBytes(cubeFileText(*cube, 64, "Film"), &error);
        ASSERT_TRUE(fromCube) << error;
        EXPECT_LE(worstDifference(*fromCube, *shipped), 1) << name << " .cube";
        BitmapRef fromHald = LutImport::lookupPictureFromBytes(pngBytes(*haldClutImage(*cube, 64)), &error);
        ASSERT_TRUE(fromHald) << error;
        EXPECT_LE(worstDifference(*fromHald, *shipped), 1) << name << " Hald";
    }
    Paths::setResourceFolder("");
}
