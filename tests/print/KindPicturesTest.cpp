// Each layer kind's picture, fixed: stored edits written out as text are
// developed on a fixed photograph with films and textures the test makes
// itself, and the pixels must hash to what they did when these figures were
// taken. A change to how kinds are made or stored must not change a single
// pixel; a deliberate change of a look updates the figures (a failure prints
// the new line).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "film/FilmEngine.h"
#include "film/FilmLook.h"
#include "foundation/DarkroomGeometry.h"
#include "foundation/Settings.h"
#include "layers/LayerEngine.h"
#include "platform/Paths.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/JpegCodec.h"
#include "platform/image/PngCodec.h"
#include "print/Development.h"
#include "print/PrintParser.h"
#include "support/TestSupport.h"

using namespace halvane;

namespace {

// A test photograph: red rises across x, green down y, blue is a wrapping pattern, and alpha is
// opaque. Width and height must be at least 2, since each ramp divides by the size less one. At
// width 67, x = 33 gives 33*255/66 = 127 and x = 66 gives 255.
BitmapRef makePhoto(int width, int height) {
    auto photo = Bitmap::createUninitialized(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = photo->pixel(x, y);
            p[0] = uint8_t(x * 255 / (width - 1));
            p[1] = uint8_t(y * 255 / (height - 1));
            // Blue wraps at 256 to give fine detail: x = 10, y = 3 gives 70 + 39 = 109.
            p[2] = uint8_t((x * 7 + y * 13) % 256);
            p[3] = 255;
        }
    return photo;
}

// Fills each pixel's red, green and blue from the callback, called once per channel with c = 0, 1,
// 2, and sets alpha to 255. The grain and textures below are drawn this way.
BitmapRef picture(int width, int height, uint8_t (*channel)(int x, int y, int c)) {
    auto bitmap = Bitmap::createUninitialized(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = bitmap->pixel(x, y);
            for (int c = 0; c < 3; ++c) p[c] = channel(x, y, c);
            p[3] = 255;
        }
    return bitmap;
}

// A look of its own: warm, lifted blacks; and a black and white one.
BitmapRef lookLut(bool mono) {
    // Starts from the identity table and rewrites every entry in place from its own red, green and
    // blue.
    BitmapRef lut = test::identityLutImage();
    for (int y = 0; y < lut->height(); ++y)
        for (int x = 0; x < lut->width(); ++x) {
            uint8_t* p = lut->pixel(x, y);
            const int r = p[0], g = p[1], b = p[2];
            if (mono) {
                // The weights 77 + 150 + 29 add up to 256, so the shift by 8 is a weighted mean
                // and white stays 255 (255*256 >> 8).
                p[0] = p[1] = p[2] = uint8_t((r * 77 + g * 150 + b * 29) >> 8);
            } else {
                // Blacks are lifted to (18, 12, 25). At full red and green, red is 18 + 230 + 5 =
                // 253 and green is 12 + 225 = 237. With blue and red at full, blue reaches 25 +
                // 200 = 225.
                p[0] = uint8_t(std::min(255, 18 + r * 230 / 255 + (g > 200 ? 5 : 0)));
                p[1] = uint8_t(12 + g * 225 / 255);
                p[2] = uint8_t(25 + (b * 180 + r * 20) / 255);
            }
        }
    return lut;
}

// Films, grain and textures under names no other test gives them: the
// program keeps looks and grain by name for as long as it runs.
void writeResources(const test::TempDir& dir) {
    // The file names of the tables and grain below carry the same numbers as this list's filmid
    // (9001, 9081) and iso (12, 13) attributes.
    test::writeFile(dir.file("filmer.xml"),
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<films>\n"
                    "\t\t<film package=\"Color\" manufacturer=\"Kodak\" filmid=\"9001\" filmname=\"Portra 400\" "
                    "iso=\"12\" changediso=\"0\" favorite=\"NO\" />\n"
                    "\t\t<film package=\"Bw\" manufacturer=\"Kodak\" filmid=\"9081\" filmname=\"T-Max 100\" "
                    "iso=\"13\" changediso=\"0\" favorite=\"NO\" />\n</films>");
    test::writeFile(dir.file("lut_9001.png"), *encodePng(*lookLut(false)));
    test::writeFile(dir.file("lut_9081.png"), *encodePng(*lookLut(true)));
    // Grey grain from a coordinate hash: the remainder 0..63 plus 96 keeps every value in 96..159,
    // the same on all three channels. The unsigned products wrap rather than overflow.
    auto noise = [](int x, int y, int) { return uint8_t(96 + ((x * 73856093u ^ y * 19349663u) % 64)); };
    test::writeFile(dir.file("grain_12.png"), *encodePng(*picture(48, 48, noise)));
    test::writeFile(dir.file("grain_13.png"), *encodePng(*picture(32, 32, noise)));
    // Red ramps from 0 to 255 across the 300 columns (x = 299 gives 255), green repeats every 120
    // of x*y, and blue rises to 49 down the 200 rows.
    test::writeFile(dir.file("light_leak_3.png"), *encodePng(*picture(300, 200, [](int x, int y, int c) {
                        return uint8_t(c == 0 ? x * 255 / 299 : c == 1 ? (x * y) % 120 : y / 4);
                    })));
    // Specks of 230 on black where 31x + 17y is a multiple of 97, plus a line where x equals (2y)
    // mod 300, because % binds before ==.
    test::writeFile(dir.file("dust_2.jpg"), *encodeJpeg(*picture(300, 200, [](int x, int y, int) {
                        return uint8_t(((x * 31 + y * 17) % 97) == 0 || (x == 2 * y % 300) ? 230 : 0);
                    }), 0.9));
    // Discs of squared radius under 300 sit at the centre of each 60 by 50 tile, coloured 120,
    // 160, 200 on channels 0, 1, 2.
    test::writeFile(dir.file("bokeh_5.jpg"), *encodeJpeg(*picture(300, 200, [](int x, int y, int c) {
                        const int dx = x % 60 - 30, dy = y % 50 - 25;
                        return uint8_t(dx * dx + dy * dy < 300 ? 120 + 40 * c : 0);
                    }), 0.9));
}

// A 64-bit FNV-1a over width*4 bytes of every row, read through row(), so any bytes a row holds
// past its pixels never reach the hash.
uint64_t fnv1a(const Bitmap& bitmap) {
    uint64_t hash = 1469598103934665603ull;
    for (int y = 0; y < bitmap.height(); ++y) {
        const uint8_t* row = bitmap.row(y);
        for (size_t i = 0; i < size_t(bitmap.width()) * 4; ++i) hash = (hash ^ row[i]) * 1099511628211ull;
    }
    return hash;
}

// One stored layer as the print file holds it.
std::string record(int type, const std::string& name, double value, const std::string& extra = "") {
    char head[256];
    std::snprintf(head, sizeof head,
                  "\n<layerinformation>\n\t<layerName value=\"%s\" />\n\t<layertype value=\"%d.000000\" />"
                  "\n\t<uuid value=\"00000000-0000-0000-0000-%012d\" />\n\t<visible value=\"1.000000\" />"
                  "\n\t<filtervalue value=\"%f\" />",
                  name.c_str(), type, type, value);
    return head + extra + "\n</layerinformation>";
}

// Every extra value is written with six decimals too, so an id such as filmid 9001 reads as
// 9001.000000.
std::string key(const std::string& name, double value) {
    char text[160];
    std::snprintf(text, sizeof text, "\n\t<%s value=\"%f\" />", name.c_str(), value);
    return text;
}

// A kind 9 record with value 0.5, carrying the rectangle's origin and size, the angle and croptype
// 1 as extra keys.
std::string crop(double x, double y, double w, double h, double angle) {
    return record(9, "Crop", 0.5,
                  key("cropProcRect.origin.x", x) + key("cropProcRect.origin.y", y) +
                      key("cropProcRect.size.width", w) + key("cropProcRect.size.height", h) + key("angle", angle) +
                      key("croptype", 1));
}

// Records go into the print in the order given, so the everything case lists its crop first.
std::string print(const std::vector<std::string>& records) {
    std::string xml = "<print>";
    for (const std::string& r : records) xml += r;
    return xml + "\n</print>";
}

// One pixel hash for each orientation of the photograph, so a kind that depends on the picture's
// shape is checked both ways.
struct Case {
    const char* name;
    std::string xml;
    uint64_t landscape;  // 67 x 45
    uint64_t portrait;   // 45 x 67
};

// Each case holds one layer, except everything, which stacks crop, light leak, film, dust,
// exposure, contrast, vignette and sharpen in that order.
std::vector<Case> cases() {
    return {
        {"exposure", print({record(1, "Exposure", 0.7)}), 0xf2e53ec9453c99ddull, 0xc757253d79f2e916ull},
        {"contrast", print({record(2, "Contrast", 1.4)}), 0x771d842a4d33913dull, 0x39f54187c0ec0e82ull},
        {"vibrance", print({record(3, "Vibrance", 60)}), 0xfcb5145150c423abull, 0x8eaf5c47ae5e48f6ull},
        {"saturation", print({record(4, "Saturation", 0.4)}), 0x114aedd1119279deull, 0xeb4a0db8a00df71cull},
        {"sharpen", print({record(5, "Sharpen", 0.8)}), 0x37b6edcdfa4add61ull, 0x7f3798278bdf6c69ull},
        {"temperature", print({record(6, "Temperature", 4200)}), 0xbf46216e30738ef9ull, 0x479b04385fef3ddcull},
        {"tint", print({record(7, "Tint", 35)}), 0xf71bdc40afa9c096ull, 0x476f8d2ec2364a1dull},
        {"vignette", print({record(8, "Vignette", 1.5)}), 0x9faf6bbae1516b07ull, 0xc4dd7773c06ade55ull},
        {"crop", print({crop(0.13, 0.21, 0.61, 0.55, 0.0)}), 0x62d63f4deaad0e2bull, 0x2b9059e4054b225eull},
        {"straightened crop", print({crop(0.1, 0.1, 0.8, 0.8, 0.05)}), 0x82f517899abfcf14ull, 0xebc55243432eb9c9ull},
        {"film", print({record(10, "Kodak Portra 400", 0.5, key("filmid", 9001) + key("filmiso", 12))}), 0x86bf50f91a8e11e1ull, 0x94a905569bbeb49ull},
        {"black and white film", print({record(10, "Kodak T-Max 100", 0.5, key("filmid", 9081))}), 0x9ea98da3b4418a1cull, 0x123976600b35d391ull},
        {"light leak", print({record(11, "Light Leak", 0.7, key("lightleakid", 3))}), 0x23cdc5457dcc52d8ull, 0x2ebdaa33a3c3d1a1ull},
        {"highlight", print({record(12, "Highlight", 0.3)}), 0x1ed99158e3dbb9d0ull, 0xa63979738921e70bull},
        {"shadow", print({record(13, "Shadow", 0.6)}), 0xd80d06c7358b150eull, 0x5f9fd6a314a9102eull},
        {"dust", print({record(14, "Dust and scratch", 0.8, key("dustid", 2))}), 0x561ddb79a01a1c9aull, 0x6f72a7f23ce01de5ull},
        {"date", print({record(15, "Date", 0)}), 0xe47f68d38d0520dcull, 0x4bf8799e30e30364ull},
        {"bokeh", print({record(16, "Bokeh", 0.6, key("bokehid", 5))}), 0x575b6a866b66fe20ull, 0x87a5400d511b34caull},
        {"everything",
         print({crop(0.05, 0.1, 0.9, 0.8, 0.0), record(11, "Light Leak", 0.7, key("lightleakid", 3)),
                record(10, "Film", 0.5, key("filmid", 9001) + key("filmiso", 12)),
                record(14, "Dust and scratch", 1.0, key("dustid", 2)), record(1, "Exposure", 0.3),
                record(2, "Contrast", 1.2), record(8, "Vignette", 1.0), record(5, "Sharpen", 0.4)}),
         0x64fbcfbabeea7702ull, 0x8e45fd419865118dull},
    };
}

// Each test runs with its own home and settings, and with the resource folder pointed at the films
// and textures written here.
class KindPicturesTest : public test::IsolatedHomeTest {
protected:
    void SetUp() override {
        IsolatedHomeTest::SetUp();
        Settings::reloadInstanceForTesting();
        // The files are written and the folder is set before the films are loaded, so the load
        // reads this list. Grain is switched on so every run develops with it.
        writeResources(resources_);
        Paths::setResourceFolder(resources_.path());
        FilmEngine::getInstance().loadAndInitAllFilms();
        FilmLook::setGrainEnabled(true);
    }
    void TearDown() override {
        // Clears the folder so later tests do not read this temporary directory.
        Paths::setResourceFolder("");
        IsolatedHomeTest::TearDown();
    }

    test::TempDir resources_;

    // Returns 0 when the text does not parse or development gives no picture. The photo is added
    // without fitting, under the default window's fit box. The development neither restores the
    // engine nor posts progress.
    uint64_t develop(const std::string& xml, int width, int height) {
        auto parser = PrintParser::parseXMLFromData(xml);
        if (!parser || !parser->getPrint()) return 0;
        LayerEngine engine;
        engine.setDisplayFitBox(DarkroomGeometry::defaultWindow().displayFitBox());
        engine.addNegativeWithoutFitting(makePhoto(width, height));
        Development::Options options;
        options.restoreEngine = false;
        options.postProgress = false;
        Development development(engine, parser->getPrint(), options);
        BitmapRef developed = development.developNow();
        return developed ? fnv1a(*developed) : 0;
    }
};

TEST_F(KindPicturesTest, EveryKindDevelopsTheSamePixelsAsBefore) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // The same print is developed on a 67 by 45 and a 45 by 67 photograph.
        const uint64_t landscape = develop(c.xml, 67, 45), portrait = develop(c.xml, 45, 67);
        // Zero stands for a failed parse or development, never for a figure.
        EXPECT_NE(landscape, 0u);
        // On a mismatch, prints the case's name and both new hashes in hex, as a line shaped like
        // the table's entries and ready to paste.
        EXPECT_EQ(landscape, c.landscape) << std::hex << "{\"" << c.name << "\", 0x" << landscape << "ull, 0x"
                                          << portrait << "ull}";
        EXPECT_EQ(portrait, c.portrait);
    }
}

} // namespace
