/*
 * Gathers process-wide helpers used by the screens. It holds the current screen model behind a
 * mutex, and the device-class checks, resource picture names and inset height all derive from it
 * or from Settings. A dark-mode flag, kept as an atomic, swaps the two near-black and near-white
 * colours. The rest is conversion code: hex colours, font names, the UI language from the
 * environment, date texts, random UUIDs, nearest camera steps, and loading and saving pictures in
 * the documents folder. setScreenModel must run before the device checks and candidate names mean
 * anything, since until then they read a default-constructed model.
 */
#include "foundation/Util.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <sys/random.h>

#include "foundation/Settings.h"
#include "platform/AtomicFile.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/PngCodec.h"

namespace halvane {

namespace {

// Function-local statics are made on first use, so helpers called during start-up never meet them
// uninitialised.
std::mutex& screenMutex() {
    static std::mutex m;
    return m;
}
ScreenModel& screenModel() {
    static ScreenModel model;
    return model;
}
std::atomic<bool>& darkMode() {
    static std::atomic<bool> dark{false};
    return dark;
}

// Uses the larger side so a check gives the same answer in either orientation.
double largerScreenSide() {
    ScreenModel s = Util::getScreenModel();
    return std::max(s.width, s.height);
}

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}
// rfind starting at 0 can only match at the start, so this tests for a prefix without scanning the
// whole text.
bool startsWith(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

// Names come from article files fetched from the web: one that is absolute or
// climbs with ".." must not place a file outside the documents folder.
bool escapesDocumentsFolder(const std::string& name) {
    // An empty name would refer to the folder itself, and one starting with '/' would replace the
    // folder when appended to it.
    if (name.empty() || name[0] == '/') return true;
    // Checks each path component, so "a/../../b" is caught, while a name that merely contains
    // dots, such as "a..b", is allowed.
    for (const auto& part : std::filesystem::path(name))
        if (part == "..") return true;
    return false;
}

std::tm localTime(std::chrono::system_clock::time_point date) {
    std::time_t t = std::chrono::system_clock::to_time_t(date);
    std::tm tm {};
    // If the conversion fails, the fields stay zero-initialised.
    localtime_r(&t, &tm);
    return tm;
}

} // namespace

// ---- screen ------------------------------------------------------------------

void Util::setScreenModel(const ScreenModel& model) {
    std::lock_guard<std::mutex> lock(screenMutex());
    screenModel() = model;
}

ScreenModel Util::getScreenModel() {
    std::lock_guard<std::mutex> lock(screenMutex());
    return screenModel();
}

double Util::getScreenScale() { return getScreenModel().scale; }
double Util::getNativeScreenScale() { return getScreenModel().nativeScale; }
double Util::getScreenWidth() { return getScreenModel().width; }
double Util::getScreenHeight() { return getScreenModel().height; }

// Reads the inset through Settings, so it is 37.5 until a height has been stored there.
double Util::adjustForiPhoneX() { return Settings::getInstance().getInsetHeight(); }

Util::Size Util::getSizeThatFitsInCGSize(Size size, Size box) {
    auto usable = [](Size s) {
        return std::isfinite(s.width) && std::isfinite(s.height) && s.width > 0 && s.height > 0;
    };
    // A zero, negative, infinite or NaN side in either size gives a default-constructed Size.
    if (!usable(size) || !usable(box)) return {};
    double ratio = size.height / size.width;
    // For example, a 100x200 picture in a 300x300 box: the box ratio 1 is not above 2, so the
    // result is height-bound at 150x300. A 200x100 picture in the same box is width-bound at
    // 300x150. Both sides are truncated toward zero.
    if (box.height / box.width <= ratio) return {std::trunc(box.height / ratio), std::trunc(box.height)};
    return {std::trunc(box.width), std::trunc(box.width * ratio)};
}

// ---- device classes ------------------------------------------------------------

bool Util::isIPhone_4() { return largerScreenSide() == 480; }
// Each device check compares the larger side to one fixed value exactly, so a model with a
// fractional or unlisted size matches none of them.
bool Util::isIPhone_5() { return largerScreenSide() == 568; }
bool Util::isIPhone_6() { return largerScreenSide() == 667; }
// Same larger side as isIPhone_6, told apart only by a scale of 3.
bool Util::isIPhone_6_Plus_ZoomedView() { return isIPhone_6() && getScreenScale() == 3; }
bool Util::isIPhone_6_Plus() { return largerScreenSide() == 736; }
bool Util::isIPhone_X() { return largerScreenSide() == 812; }
bool Util::isIPhone_X_Max() { return largerScreenSide() == 896; }
bool Util::isIPad() { return largerScreenSide() == 1024 && getScreenScale() == 1; }
// Includes every size that isIPadPro accepts.
bool Util::isIPadRetina() { return (largerScreenSide() == 1024 && getScreenScale() > 1) || isIPadPro(); }
bool Util::isIPadPro() { return largerScreenSide() == 1366 && getScreenScale() > 1; }

// ---- colours -------------------------------------------------------------------

void Util::setDarkMode(bool dark) { darkMode() = dark; }
bool Util::useDarkMode() { return darkMode(); }

// The two colours swap in dark mode, so text drawn in one over the other keeps its contrast.
Color Util::getAlmostBlack() { return colorFromHexString(useDarkMode() ? "#eeeeee" : "#282326"); }
Color Util::getAlmostWhite() { return colorFromHexString(useDarkMode() ? "#282326" : "#eeeeee"); }

Color Util::colorFromHexString(const std::string& text) {
    // Scanned like a hexadecimal integer: an optional 0x, then hex digits up
    // to the first other character; too many digits saturate.
    size_t i = text.empty() ? 0 : 1;
    // The first character is always skipped (the '#'), so "0x" is looked for only after it.
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) i += 2;
    uint64_t v = 0;
    size_t digits = 0;
    for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
        char c = text[i];
        int d = c <= '9' ? c - '0' : (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
        // Capped at 32 bits, so a long run of digits cannot overflow and ends as all ones, which
        // the masks below turn into white.
        v = std::min<uint64_t>(v * 16 + uint64_t(d), 0xFFFFFFFFu);
    }
    if (digits == 0) Log::message("Not a colour: \"" + text + "\"; black is used");
    // Only the low 24 bits are used, as red, green and blue bytes, and alpha is always 1. For
    // example, "#ff8000" gives red 1, green 128/255 and blue 0.
    return Color{double((v >> 16) & 255) / 255.0, double((v >> 8) & 255) / 255.0, double(v & 255) / 255.0, 1.0};
}

// ---- fonts ---------------------------------------------------------------------

FontDescription Util::fontWithName(const std::string& name, double pointSize) {
    struct Mapping {
        const char* name;
        const char* family;
        int weight;
    };
    // The names the screens use, and the installed families that stand for
    // them. The platform's own sans faces map to DejaVu Sans, which every
    // desktop with fontconfig has.
    static const Mapping kFonts[] = {
        {"Roboto", "Roboto", 400},
        {"Roboto-Regular", "Roboto", 400},
        {"Roboto-Light", "Roboto", 300},
        {"Roboto-Medium", "Roboto", 500},
        {"Roboto-Bold", "Roboto", 700},
        {"Quicksand-Regular", "Quicksand", 400},
        {"Quicksand-Bold", "Quicksand", 700},
        {"Segment7Standard", "DSEG7 Classic", 400},
        {"HelveticaNeue", "DejaVu Sans", 400},
        {"Helvetica Neue", "DejaVu Sans", 400},
        {"HelveticaNeue-UltraLight", "DejaVu Sans", 200},
        {"HelveticaNeue-Thin", "DejaVu Sans", 200},
        {"HelveticaNeue-Light", "DejaVu Sans", 300},
        {"HelveticaNeue-Medium", "DejaVu Sans", 500},
        {"HelveticaNeue-Bold", "DejaVu Sans", 700},
        {"Helvetica", "DejaVu Sans", 400},
        {"Helvetica-Bold", "DejaVu Sans", 700},
        {"Arial", "DejaVu Sans", 400},
        {"ArialMT", "DejaVu Sans", 400},
        {"Arial-BoldMT", "DejaVu Sans", 700},
    };
    // The match is exact and case-sensitive: "roboto" misses the table and is passed on as a
    // family name with weight 400.
    for (const Mapping& m : kFonts)
        if (name == m.name) return {m.family, m.weight, pointSize};
    // Anything else is taken as a family name; the font system substitutes.
    return {name, 400, pointSize};
}

FontDescription Util::getAppFontForSize(double pointSize) { return fontWithName("Roboto", pointSize); }
FontDescription Util::getBoldAppFontForSize(double pointSize) { return fontWithName("Roboto-Bold", pointSize); }
FontDescription Util::getEditorialTitleFontForSize(double pointSize) {
    return fontWithName("Quicksand-Regular", pointSize);
}

bool Util::isPhoneUsingChinese() {
    // Once the program has chosen the language of its texts, that decides.
    if (const std::string chosen = chosenLanguage(); !chosen.empty()) return chosen == "zh_CN";
    // Otherwise the first preferred language, as the desktop states it.
    std::string language;
    // LANGUAGE holds a colon-separated list, and only its first entry is used.
    if (const char* list = std::getenv("LANGUAGE"); list && *list) {
        language = list;
        language = language.substr(0, language.find(':'));
    }
    // Checked only when LANGUAGE gave nothing; the first of these that is set and non-empty wins.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (!language.empty()) break;
        if (const char* value = std::getenv(variable); value && *value) language = value;
    }
    // "zh_CN.UTF-8" -> "zh-cn"
    language = language.substr(0, language.find_first_of(".@"));
    std::transform(language.begin(), language.end(), language.begin(), [](unsigned char c) {
        return c == '_' ? '-' : char(std::tolower(c));
    });
    // Locales name a region rather than a script: mainland China and Singapore
    // write the simplified script.
    if (language == "zh" || startsWith(language, "zh-cn") || startsWith(language, "zh-sg"))
        language = "zh-hans" + language.substr(2);
    return startsWith(language, "zh-hans") || endsWith(language, "zh-hans");
}

// ---- dates ---------------------------------------------------------------------

std::string Util::convertDateToString(std::chrono::system_clock::time_point date, bool showYearFirst) {
    std::tm tm = localTime(date);
    // Keeps the last two digits of the year, and the outer "+100 then %100" keeps them in 0..99
    // even for a negative year.
    int year = ((tm.tm_year + 1900) % 100 + 100) % 100;
    char text[32];
    // Year first gives "'YY MM DD"; otherwise "DD MM 'YY". Each part has two digits, separated by
    // spaces.
    if (showYearFirst) std::snprintf(text, sizeof text, "'%02d %02d %02d", year, tm.tm_mon + 1, tm.tm_mday);
    else std::snprintf(text, sizeof text, "%02d %02d '%02d", tm.tm_mday, tm.tm_mon + 1, year);
    return text;
}

std::string Util::convertDateToSaveString(std::chrono::system_clock::time_point date) {
    std::tm tm = localTime(date);
    char text[32];
    // A zero-padded year-month-day text, which sorts in date order.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return text;
}

// ---- identity ------------------------------------------------------------------

std::string Util::createUUID() {
    unsigned char bytes[16];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        // Retries until all 16 bytes are filled; a failed or short call only makes the loop call
        // getrandom again.
        ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n > 0) filled += size_t(n);
    }
    bytes[6] = (bytes[6] & 0x0F) | 0x40; // version 4: random
    bytes[8] = (bytes[8] & 0x3F) | 0x80; // RFC 4122 variant
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 layout of 36 upper-case
        // characters, which is what the reserve allows for.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 15];
    }
    return text;
}

// ---- files in the documents folder -----------------------------------------------

std::string Util::createDocumentFileNameForFile(const std::string& name) {
    // The name is not checked here; saveImage tests it with escapesDocumentsFolder before writing.
    return Paths::documentsFolder() + "/" + name;
}

BitmapRef Util::getImageFromDocumentsWithFileName(const std::string& name) {
    std::string path = createDocumentFileNameForFile(name);
    std::error_code ec;
    // A missing path, or one that is not a regular file, returns nullptr without a log; a file
    // that fails to decode is logged.
    if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
    std::string reason;
    BitmapRef image = decodeImageFile(path, &reason);
    if (!image) Log::message("Cannot read the picture " + path + ": " + reason);
    return image;
}

void Util::saveImage(const BitmapRef& image, const std::string& fileName) {
    if (!image) return;
    std::string reason;
    // The name is checked before encoding, so a rejected name costs no PNG work. Whichever step
    // fails first sets the reason that is logged.
    if (escapesDocumentsFolder(fileName)) {
        reason = "the name leads out of the documents folder";
    } else if (std::optional<std::string> png = encodePng(*image); !png) {
        reason = "the picture could not be encoded as PNG";
    } else if (writeFileAtomically(createDocumentFileNameForFile(fileName), *png, &reason)) {
        return;
    }
    Log::message("Kunde inte spara " + fileName);
    Log::message(reason);
}

void Util::createDirectory(const std::string& name) {
    std::string error;
    // makeDirectories creates the whole chain under the documents folder and fills the error text
    // on failure.
    if (makeDirectories(createDocumentFileNameForFile(name), &error)) return;
    Log::message("fel");
    Log::message("Cannot create the folder " + name + ": " + error);
}

// ---- camera values -------------------------------------------------------------

Util::IsoAndShutter Util::getCleanIsoAndShutterTimesWithISO(double iso, double shutter) {
    static const double kIsoSteps[] = {16,  20,  25,  32,  40,   50,   64,   80,   100,  125,  160,  200,  250,
                                       320, 400, 500, 640, 800, 1000, 1250, 1600, 2000, 2500, 3200, 4000, 5000};
    static const double kShutterDenominators[] = {2, 4, 8, 15, 30, 60, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};

    // Beyond the last step the last step is nearest; clamping first keeps
    // huge values (and a zero shutter time) from outrunning the start distance.
    iso = std::min(iso, kIsoSteps[std::size(kIsoSteps) - 1]);
    IsoAndShutter result{16, 0.5};
    double best = FLT_MAX;
    for (double step : kIsoSteps) {
        double d = std::fabs(step - iso);
        // For example, 110 is 10 from 100 and 15 from 125, so it gives 100. A value of 112.5 ties
        // between those two and keeps 100.
        if (d < best) best = d, result.iso = step; // strictly closer: a tie keeps the smaller step
    }

    // A zero shutter time gives an infinite 1/shutter, which is clamped to 16000. A time of 1/45
    // is a tie between 30 and 60 and keeps 30, giving 1/30.
    double x = std::min(1.0 / shutter, kShutterDenominators[std::size(kShutterDenominators) - 1]);
    best = FLT_MAX;
    for (double denominator : kShutterDenominators) {
        double d = std::fabs(denominator - x);
        if (d < best) best = d, result.shutter = 1.0 / denominator; // a tie keeps the longer time
    }
    return result;
}

// ---- device-variant resource pictures --------------------------------------------

Util::ImageCandidates Util::imageCandidatesForDeviceWithName(const std::string& name) {
    ImageCandidates c;
    c.baseName = name;
    c.type = "png";
    // Any name ending in "jpg" is typed jpg, but only ".jpg" is cut from the base name; "photojpg"
    // keeps its full name.
    if (endsWith(name, "jpg")) {
        c.type = "jpg";
        if (endsWith(name, ".jpg")) c.baseName = name.substr(0, name.size() - 4);
    }
    const std::string& n = c.baseName;
    const int height = int(getScreenHeight());
    const int scale = int(getScreenScale());
    std::string first;
    // Checked in this order, so the zoomed-view case is tested before the X and X Max cases. For
    // example, base "photo" on a screen 667 high at scale 2 that matches no special case gives
    // "photo-667h@2x".
    if (isIPad()) first = n + "@~ipad";
    else if (isIPadRetina()) first = n + "@2x~ipad";
    else if (isIPhone_6_Plus_ZoomedView()) first = n + "-" + std::to_string(height) + "h@2x";
    else if (isIPhone_X()) first = n + "-" + std::to_string(height) + "h@3x";
    else if (isIPhone_X_Max()) first = n + "@3x";
    else first = n + "-" + std::to_string(height) + "h@" + std::to_string(scale) + "x";
    // Duplicates are dropped and order is kept. For example, at scale 2 this list gives
    // "photo-667h@2x", "photo@2x" and "photo".
    for (const std::string& candidate : {first, n + "@" + std::to_string(scale) + "x", n + "@2x", n})
        if (std::find(c.names.begin(), c.names.end(), candidate) == c.names.end()) c.names.push_back(candidate);
    return c;
}

BitmapRef Util::imageForDeviceWithName(const std::string& name) {
    ImageCandidates c = imageCandidatesForDeviceWithName(name);
    const std::string folder = Paths::resourceFolder();
    // The first candidate that exists and decodes wins; one that exists but fails to decode is
    // logged and the next is tried.
    for (const std::string& candidate : c.names) {
        std::string path = folder + "/" + candidate + "." + c.type;
        if (!fileExists(path)) continue;
        std::string reason;
        if (BitmapRef image = decodeImageFile(path, &reason)) return image;
        Log::message("Cannot read the picture " + path + ": " + reason);
    }
    // Downloaded article pictures live in the documents folder.
    if (BitmapRef image = getImageFromDocumentsWithFileName(c.baseName)) return image;
    Log::message("\n\nERROR!!!!!! KAN INTE HITTA BILDEN " + c.baseName + " ÖVERHUVUDTAGET!!!!!\n\n");
    return nullptr;
}

} // namespace halvane
