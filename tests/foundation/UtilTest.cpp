// Utilities without a screen: fitting, colours, fonts, dates, identifiers,
// base64, documents files, camera values, device classes and resource look-up.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "foundation/Settings.h"
#include "foundation/Util.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/image/PngCodec.h"
#include "support/TestSupport.h"

using namespace halvane;
using namespace halvane::test;

namespace {

class UtilTest : public IsolatedHomeTest {
protected:
    void TearDown() override {
        Util::setScreenModel(ScreenModel{});
        Util::setDarkMode(false);
        Paths::setResourceFolder("");
        IsolatedHomeTest::TearDown();
    }
};

// A picture whose width tells which file it came from.
BitmapRef pictureOfWidth(int width) {
    BitmapRef b = Bitmap::create(width, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = b->pixel(x, y);
            p[0] = uint8_t(x * 40), p[1] = 200, p[2] = uint8_t(y * 90), p[3] = 255;
        }
    return b;
}

void writePng(const std::string& path, int width) { writeFile(path, *encodePng(*pictureOfWidth(width))); }

std::chrono::system_clock::time_point utc(int year, int month, int day, int hour, int minute) {
    std::tm tm {};
    tm.tm_year = year - 1900, tm.tm_mon = month - 1, tm.tm_mday = day, tm.tm_hour = hour, tm.tm_min = minute;
    return std::chrono::system_clock::from_time_t(timegm(&tm));
}

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
        tzset();
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
        tzset();
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

} // namespace

TEST_F(UtilTest, SizeThatFitsKeepsAspectAndTruncates) {
    struct Case {
        Util::Size size, box, expected;
    };
    const Case cases[] = {
        {{4000, 3000}, {375, 500}, {375, 281}},
        {{3000, 4000}, {375, 400}, {300, 400}},
        {{100, 100}, {50, 50}, {50, 50}},
        {{10, 20}, {100.9, 1000}, {100, 201}},
        {{0, 100}, {375, 500}, {0, 0}},
        {{100, 100}, {0, 500}, {0, 0}},
        {{std::nan(""), 100}, {375, 500}, {0, 0}},
    };
    for (const Case& c : cases) {
        Util::Size got = Util::getSizeThatFitsInCGSize(c.size, c.box);
        EXPECT_EQ(got, c.expected) << c.size.width << "x" << c.size.height << " into " << c.box.width << "x"
                                   << c.box.height << " gave " << got.width << "x" << got.height;
    }
}

TEST_F(UtilTest, ColourFromHexText) {
    EXPECT_EQ(Util::colorFromHexString("#ffa200"), (Color{1.0, 162 / 255.0, 0.0, 1.0}));
    EXPECT_EQ(Util::colorFromHexString("#282326"), (Color{40 / 255.0, 35 / 255.0, 38 / 255.0, 1.0}));
    EXPECT_EQ(Util::colorFromHexString("#0x0000FF"), (Color{0, 0, 1, 1}));
    EXPECT_EQ(Util::colorFromHexString("#12g"), (Color{0, 0, 18 / 255.0, 1}));
    LogCapture log;
    for (const char* bad : {"", "#", "#zz"}) {
        EXPECT_EQ(Util::colorFromHexString(bad), (Color{0, 0, 0, 1})) << bad;
    }
    EXPECT_EQ(log.lines().size(), 3u);
}

TEST_F(UtilTest, AlmostBlackAndWhiteSwapInDarkMode) {
    const Color dark = Util::colorFromHexString("#282326");
    const Color light = Util::colorFromHexString("#eeeeee");
    EXPECT_FALSE(Util::useDarkMode());
    EXPECT_EQ(Util::getAlmostBlack(), dark);
    EXPECT_EQ(Util::getAlmostWhite(), light);
    Util::setDarkMode(true);
    EXPECT_TRUE(Util::useDarkMode());
    EXPECT_EQ(Util::getAlmostBlack(), light);
    EXPECT_EQ(Util::getAlmostWhite(), dark);
}

TEST_F(UtilTest, FontsMapToInstalledFamilies) {
    EXPECT_EQ(Util::getAppFontForSize(14), (FontDescription{"Roboto", 400, 14}));
    EXPECT_EQ(Util::getBoldAppFontForSize(12.5), (FontDescription{"Roboto", 700, 12.5}));
    EXPECT_EQ(Util::getEditorialTitleFontForSize(30), (FontDescription{"Quicksand", 400, 30}));
    EXPECT_EQ(Util::fontWithName("Segment7Standard", 20), (FontDescription{"DSEG7 Classic", 400, 20}));
    EXPECT_EQ(Util::fontWithName("HelveticaNeue-Bold", 10), (FontDescription{"DejaVu Sans", 700, 10}));
    EXPECT_EQ(Util::fontWithName("ArialMT", 10), (FontDescription{"DejaVu Sans", 400, 10}));
    EXPECT_EQ(Util::fontWithName("Some Family", 9), (FontDescription{"Some Family", 400, 9}));
}

TEST_F(UtilTest, ChineseIsTheSimplifiedScript) {
    const std::pair<const char*, bool> cases[] = {
        {"zh_CN.UTF-8", true}, {"zh_SG", true},       {"zh-Hans", true}, {"zh", true},      {"en_US.UTF-8", false},
        {"zh_TW.UTF-8", false}, {"zh_HK", false},     {"sv_SE", false},  {"C", false},
    };
    ScopedEnv noLanguageList("LANGUAGE", nullptr), noAll("LC_ALL", nullptr), noMessages("LC_MESSAGES", nullptr);
    for (const auto& [lang, expected] : cases) {
        ScopedEnv env("LANG", lang);
        EXPECT_EQ(Util::isPhoneUsingChinese(), expected) << lang;
    }
    // The first entry of the preference list decides.
    ScopedEnv lang("LANG", "zh_CN.UTF-8");
    ScopedEnv list("LANGUAGE", "en_GB:zh_CN");
    EXPECT_FALSE(Util::isPhoneUsingChinese());
}

TEST_F(UtilTest, DatesAreWrittenInTheLocalTimeZone) {
    struct Case {
        const char* tz;
        std::chrono::system_clock::time_point moment;
    };
    // Each moment is 17 May 2024 where the zone says, but another day in UTC.
    const Case cases[] = {
        {"UTC0", utc(2024, 5, 17, 12, 0)},
        {"EAST-14", utc(2024, 5, 16, 10, 30)}, // 00:30 local
        {"WEST+10", utc(2024, 5, 18, 9, 0)},   // 23:00 local
    };
    for (const Case& c : cases) {
        ScopedEnv tz("TZ", c.tz);
        EXPECT_EQ(Util::convertDateToString(c.moment, true), "'24 05 17") << c.tz;
        EXPECT_EQ(Util::convertDateToString(c.moment, false), "17 05 '24") << c.tz;
        EXPECT_EQ(Util::convertDateToSaveString(c.moment), "2024-05-17") << c.tz;
    }
    ScopedEnv tz("TZ", "UTC0");
    EXPECT_EQ(Util::convertDateToString(utc(2001, 1, 2, 0, 0), true), "'01 01 02");
    EXPECT_EQ(Util::convertDateToSaveString(utc(1999, 12, 31, 0, 0)), "1999-12-31");
}

TEST_F(UtilTest, UuidsAreRandomVersionFourUpperCase) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        std::string id = Util::createUUID();
        ASSERT_EQ(id.size(), 36u);
        for (size_t k = 0; k < id.size(); ++k) {
            if (k == 8 || k == 13 || k == 18 || k == 23) EXPECT_EQ(id[k], '-') << id;
            else EXPECT_TRUE(std::isdigit(id[k]) || (id[k] >= 'A' && id[k] <= 'F')) << id;
        }
        EXPECT_EQ(id[14], '4') << id;
        EXPECT_NE(std::string("89AB").find(id[19]), std::string::npos) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 50u);
}

TEST_F(UtilTest, Base64) {
    const std::pair<std::string, std::string> pairs[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"åäö", "w6XDpMO2"},
    };
    for (const auto& [plain, encoded] : pairs) {
        EXPECT_EQ(Util::base64Encode(plain), encoded);
        EXPECT_EQ(Util::base64Decode(encoded), plain) << encoded;
    }
    // Not base64, or bytes that are not UTF-8 (the platform's base64 takes any
    // bytes; this one is for text).
    for (const char* bad : {"Zg=", "Zg=a", "Z===", "=Zg=", "Zm9v\n", "Zm 9", "!!!!", "Zg==Zg==", "/w==", "wA=="})
        EXPECT_FALSE(Util::base64Decode(bad).has_value()) << bad;
}

TEST_F(UtilTest, PicturesInTheDocumentsFolder) {
    EXPECT_EQ(Util::createDocumentFileNameForFile("a.png"), documents() + "/a.png");
    BitmapRef picture = pictureOfWidth(5);
    Util::saveImage(picture, "saved.png");
    BitmapRef back = Util::getImageFromDocumentsWithFileName("saved.png");
    ASSERT_TRUE(back);
    ASSERT_EQ(back->width(), 5);
    EXPECT_EQ(0, std::memcmp(back->data(), picture->data(), picture->byteCount()));

    Util::saveImage(nullptr, "none.png");
    EXPECT_FALSE(fileExists(documents() + "/none.png"));
    EXPECT_FALSE(Util::getImageFromDocumentsWithFileName("missing.png"));

    LogCapture log;
    writeFile(documents() + "/broken.png", "not a picture");
    EXPECT_FALSE(Util::getImageFromDocumentsWithFileName("broken.png"));
    EXPECT_TRUE(log.contains("broken.png"));
}

TEST_F(UtilTest, FailedPictureSaveIsLoggedWithTheName) {
    for (const char* name : {"no-such-folder/x.png", "../outside.png", "/tmp/absolute.png"}) {
        LogCapture log;
        Util::saveImage(pictureOfWidth(3), name);
        ASSERT_GE(log.lines().size(), 1u) << name;
        EXPECT_EQ(log.lines()[0], std::string("Kunde inte spara ") + name);
    }
    EXPECT_FALSE(fileExists(home_.file(".local/share/outside.png")));
}

TEST_F(UtilTest, CreateDirectory) {
    Util::createDirectory("editorial/inner");
    EXPECT_TRUE(std::filesystem::is_directory(documents() + "/editorial/inner"));
    writeFile(documents() + "/blocked", "x");
    LogCapture log;
    Util::createDirectory("blocked/inner");
    ASSERT_GE(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], "fel");
}

TEST_F(UtilTest, AdjustForSafeInsetComesFromTheSettings) {
    Settings::reloadInstanceForTesting();
    EXPECT_DOUBLE_EQ(Util::adjustForiPhoneX(), 37.5);
    Settings::getInstance().setInsetHeight(44);
    EXPECT_DOUBLE_EQ(Util::adjustForiPhoneX(), 44);
}

TEST_F(UtilTest, CameraValuesSnapToStandardSteps) {
    struct Case {
        double iso, shutter, expectedIso, expectedShutter;
    };
    const Case cases[] = {
        {90, 1.0 / 45, 80, 1.0 / 30},    // both ties go to the earlier step
        {6000, 2.0, 5000, 0.5},          // beyond the steps; 2 s is x = 0.5, nearest 2
        {10, 1.0 / 20000, 16, 1.0 / 16000},
        {100, 1.0 / 125, 100, 1.0 / 125},
        {112.5, 1.0 / 3, 100, 1.0 / 2},  // 112.5 ties 100 and 125; x = 3 ties 2 and 4
        {1e39, 0.0, 5000, 1.0 / 16000},  // far beyond the tables
        {std::nan(""), std::nan(""), 16, 0.5},
    };
    for (const Case& c : cases) {
        Util::IsoAndShutter got = Util::getCleanIsoAndShutterTimesWithISO(c.iso, c.shutter);
        EXPECT_EQ(got.iso, c.expectedIso) << c.iso;
        EXPECT_DOUBLE_EQ(got.shutter, c.expectedShutter) << c.shutter;
    }
}

TEST_F(UtilTest, DeviceClassesFollowTheScreen) {
    struct Case {
        double width, height, scale;
        std::vector<bool (*)()> truths;
    };
    bool (*const all[])() = {Util::isIPhone_4,      Util::isIPhone_5,
                             Util::isIPhone_6,      Util::isIPhone_6_Plus_ZoomedView,
                             Util::isIPhone_6_Plus, Util::isIPhone_X,
                             Util::isIPhone_X_Max,  Util::isIPad,
                             Util::isIPadRetina,    Util::isIPadPro};
    const Case cases[] = {
        {320, 480, 2, {Util::isIPhone_4}},
        {320, 568, 2, {Util::isIPhone_5}},
        {375, 667, 2, {Util::isIPhone_6}},
        {375, 667, 3, {Util::isIPhone_6, Util::isIPhone_6_Plus_ZoomedView}},
        {414, 736, 3, {Util::isIPhone_6_Plus}},
        {375, 812, 3, {Util::isIPhone_X}},
        {414, 896, 1, {Util::isIPhone_X_Max}},
        {1024, 768, 1, {Util::isIPad}},
        {768, 1024, 2, {Util::isIPadRetina}},
        {1024, 1366, 2, {Util::isIPadRetina, Util::isIPadPro}},
        {1024, 1366, 1, {}},
        {800, 600, 1, {}},
    };
    for (const Case& c : cases) {
        Util::setScreenModel({c.width, c.height, c.scale, c.scale, 0});
        for (size_t i = 0; i < std::size(all); ++i) {
            bool expected = std::find(c.truths.begin(), c.truths.end(), all[i]) != c.truths.end();
            EXPECT_EQ(all[i](), expected) << c.width << "x" << c.height << "@" << c.scale << " class " << i;
        }
    }
}

TEST_F(UtilTest, DefaultScreenIsTheDesktopWindow) {
    EXPECT_EQ(Util::getScreenWidth(), 414);
    EXPECT_EQ(Util::getScreenHeight(), 896);
    EXPECT_EQ(Util::getScreenScale(), 1);
    EXPECT_EQ(Util::getNativeScreenScale(), 1);
    EXPECT_TRUE(Util::isIPhone_X_Max());
}

TEST_F(UtilTest, DeviceVariantNamesInLookUpOrder) {
    struct Case {
        ScreenModel screen;
        std::string name, type;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {{375, 812, 3, 3, 0}, "light_leak_3", "png",
         {"light_leak_3-812h@3x", "light_leak_3@3x", "light_leak_3@2x", "light_leak_3"}},
        {{414, 896, 1, 1, 0}, "bg.jpg", "jpg", {"bg@3x", "bg@1x", "bg@2x", "bg"}},
        {{375, 667, 3, 3, 0}, "x", "png", {"x-667h@2x", "x@3x", "x@2x", "x"}},
        {{1024, 768, 1, 1, 0}, "x", "png", {"x@~ipad", "x@1x", "x@2x", "x"}},
        {{1024, 1366, 2, 2, 0}, "x", "png", {"x@2x~ipad", "x@2x", "x"}},
        {{600, 800, 2, 2, 0}, "x", "png", {"x-800h@2x", "x@2x", "x"}},
    };
    for (const Case& c : cases) {
        Util::setScreenModel(c.screen);
        Util::ImageCandidates got = Util::imageCandidatesForDeviceWithName(c.name);
        EXPECT_EQ(got.type, c.type) << c.name;
        EXPECT_EQ(got.names, c.names) << c.name << " on " << c.screen.height;
    }
}

TEST_F(UtilTest, DeviceVariantPicturesAreTakenInOrderThenFromDocuments) {
    TempDir resources;
    Paths::setResourceFolder(resources.path());
    Util::setScreenModel({375, 812, 3, 3, 0});
    const std::pair<std::string, int> files[] = {
        {"light_leak_3-812h@3x.png", 1}, {"light_leak_3@3x.png", 2}, {"light_leak_3@2x.png", 3}, {"light_leak_3.png", 4}};
    for (const auto& [file, width] : files) writePng(resources.file(file), width);
    // A file that does not decode is passed over.
    writeFile(resources.file("light_leak_3-812h@3x.png"), "broken");
    for (const auto& [file, width] : files) {
        if (width == 1) continue;
        BitmapRef found = Util::imageForDeviceWithName("light_leak_3");
        ASSERT_TRUE(found) << file;
        EXPECT_EQ(found->width(), width) << file;
        std::filesystem::remove(resources.file(file));
    }
    // Then the documents folder, by the base name.
    writePng(documents() + "/light_leak_3", 7);
    BitmapRef fromDocuments = Util::imageForDeviceWithName("light_leak_3");
    ASSERT_TRUE(fromDocuments);
    EXPECT_EQ(fromDocuments->width(), 7);

    LogCapture log;
    EXPECT_FALSE(Util::imageForDeviceWithName("nowhere.jpg"));
    EXPECT_TRUE(log.contains("\n\nERROR!!!!!! KAN INTE HITTA BILDEN nowhere ÖVERHUVUDTAGET!!!!!\n\n"));
}
