// The named pictures: every name of resources/icons/names.txt is in the
// build's resources at 1x, 2x and 3x, the drawings and the list agree, and
// every film of the catalogue has its box and its maker's card.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/image/ImageCodec.h"

namespace halvane {
namespace {

namespace fs = std::filesystem;

// Rendered pictures and the catalogue come from the build's resource folder; names.txt and the
// drawings come from the source tree.
const std::string kResources = HALVANE_RESOURCE_DIR;
const fs::path kIcons = fs::path(HALVANE_TEST_DATA_DIR) / ".." / ".." / "resources" / "icons";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Kept in file order and with duplicates, so the list test can report a name listed twice.
std::vector<std::string> listedNames() {
    std::vector<std::string> names;
    std::istringstream lines(readFile(kIcons / "names.txt"));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#') names.push_back(line);
    return names;
}

// Loaded once on first use, then searched linearly.
bool isListed(const std::string& name) {
    static const std::vector<std::string> names = listedNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// "start_1.jpg" lives as start_1.jpg, start_1@2x.jpg, ...; "search" as search.png, ...
std::string fileAtScale(const std::string& name, int scale) {
    const bool jpeg = name.size() > 4 && name.compare(name.size() - 4, 4, ".jpg") == 0;
    const std::string base = jpeg ? name.substr(0, name.size() - 4) : name;
    std::string path = kResources + "/" + base;
    if (scale != 1) {
        path += '@';
        path += std::to_string(scale);
        path += 'x';
    }
    return path + (jpeg ? ".jpg" : ".png");
}

struct Size {
    int width = 0, height = 0;
};

// Gives nullopt when no image information can be read from the file at that scale.
std::optional<Size> sizeOf(const std::string& name, int scale = 1) {
    auto info = readImageInfoFile(fileAtScale(name, scale));
    if (!info) return std::nullopt;
    return Size{info->width, info->height};
}

// Families made by generators rather than drawn one by one.
bool isGenerated(const std::string& name) {
    // Covers film boxes with a number from 1 up, maker cards of lowercase letters, numbered
    // thumbnails of the three overlay kinds, and numbered start JPEGs; these need no drawing.
    static const std::regex generated(
        R"(film_[1-9][0-9]*|film_bg_[a-z]+|(light_leak|dust|bokeh)_thumbnail_[0-9]+|start_[0-9]+\.jpg)");
    return std::regex_match(name, generated);
}

struct CatalogueFilm {
    int id;
    std::string maker;
};

// The catalogue the build puts beside the program.
std::vector<CatalogueFilm> catalogue() {
    std::vector<CatalogueFilm> films;
    const std::string text = readFile(kResources + "/filmer.xml");
    // Reads manufacturer and filmid from each film tag; the pattern needs manufacturer directly
    // before filmid, with one space between them.
    static const std::regex film(R"re(<film [^>]*manufacturer="([^"]*)" filmid="([0-9]+)")re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), film); it != std::sregex_iterator(); ++it)
        films.push_back({std::stoi((*it)[2]), (*it)[1]});
    return films;
}

std::string lower(std::string text) {
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (char& c : text) c = char(std::tolower((unsigned char)c));
    return text;
}

TEST(IconNames, ListIsCleanAndAgreesWithTheDrawings) {
    const std::vector<std::string> names = listedNames();
    ASSERT_GT(names.size(), 200u) << "names.txt not found or cut short at " << kIcons;
    std::set<std::string> seen;
    // A name is letters, digits, '_' and '-', with an optional .jpg ending; spaces or other
    // characters fail.
    static const std::regex valid(R"([A-Za-z0-9_-]+(\.jpg)?)");
    for (const std::string& name : names) {
        // insert reports false for a name already seen, which flags it as listed twice.
        EXPECT_TRUE(seen.insert(name).second) << "listed twice: " << name;
        EXPECT_TRUE(std::regex_match(name, valid)) << "not a picture name: '" << name << "'";
        if (!isGenerated(name)) {
            EXPECT_TRUE(fs::exists(kIcons / (name + ".svg"))) << "no drawing for " << name;
        }
    }
    // The reverse check: every .svg drawing's stem must be a listed name.
    for (const auto& entry : fs::directory_iterator(kIcons)) {
        if (entry.path().extension() != ".svg") continue;
        const std::string name = entry.path().stem().string();
        EXPECT_TRUE(seen.count(name)) << entry.path().filename() << " is drawn but not listed";
    }
}

TEST(IconResources, EveryNameIsRenderedAtOneTwoAndThreeTimes) {
    int checked = 0;
    for (const std::string& name : listedNames()) {
        auto one = sizeOf(name, 1);
        ASSERT_TRUE(one) << "missing " << fileAtScale(name, 1);
        for (int scale : {2, 3}) {
            auto scaled = sizeOf(name, scale);
            ASSERT_TRUE(scaled) << "missing " << fileAtScale(name, scale);
            // Pictures of fractional point sizes are rounded at each scale.
            EXPECT_LE(std::abs(scaled->width - one->width * scale), scale - 1) << fileAtScale(name, scale);
            EXPECT_LE(std::abs(scaled->height - one->height * scale), scale - 1) << fileAtScale(name, scale);
        }
        ++checked;
    }
    EXPECT_GT(checked, 200);
}

// The size a drawing declares is the size its 1x picture has.
TEST(IconResources, DrawingsKeepTheirPointSize) {
    // Takes the first svg tag's width and height, which must appear in that order with one space
    // between them.
    static const std::regex size(R"re(<svg[^>]*width="([0-9.]+)" height="([0-9.]+)")re");
    for (const auto& entry : fs::directory_iterator(kIcons)) {
        if (entry.path().extension() != ".svg") continue;
        const std::string text = readFile(entry.path());
        std::smatch m;
        ASSERT_TRUE(std::regex_search(text, m, size)) << entry.path() << " has no width and height";
        auto rendered = sizeOf(entry.path().stem().string());
        ASSERT_TRUE(rendered) << entry.path().stem();
        // lround rounds halves away from zero, so a declared width of 14.5 must render 15 pixels
        // wide.
        EXPECT_EQ(rendered->width, int(std::lround(std::stod(m[1])))) << entry.path().stem();
        EXPECT_EQ(rendered->height, int(std::lround(std::stod(m[2])))) << entry.path().stem();
    }
}

TEST(IconResources, NoPictureIsEmpty) {
    for (const std::string& name : listedNames()) {
        BitmapRef picture = decodeImageFile(fileAtScale(name, 2));
        ASSERT_TRUE(picture) << fileAtScale(name, 2);
        size_t visible = 0;
        for (int y = 0; y < picture->height(); ++y)
            for (int x = 0; x < picture->width(); ++x) visible += picture->pixel(x, y)[3] > 0;
        // More than 1% of the 2x pixels must have some opacity; a 60 x 60 picture needs at least
        // 37, since 3600 / 100 is 36.
        EXPECT_GT(visible, size_t(picture->width()) * picture->height() / 100) << name << " is (almost) empty";
    }
}

TEST(IconResources, EveryCatalogueFilmHasItsBoxAndItsMakersCard) {
    const std::vector<CatalogueFilm> films = catalogue();
    ASSERT_GT(films.size(), 10u) << "no catalogue at " << kResources;
    std::set<std::string> boxes;
    for (const CatalogueFilm& film : films) {
        if (film.id == 0 || film.maker == "Original") continue;  // the photograph without film
        const std::string box = "film_" + std::to_string(film.id);
        // The card uses the maker's name in lower case: a maker Abc needs film_bg_abc.
        const std::string card = "film_bg_" + lower(film.maker);
        boxes.insert(box);
        for (const std::string& name : {box, card}) {
            EXPECT_TRUE(isListed(name)) << name << " is not in names.txt";
            for (int scale : {1, 2, 3}) EXPECT_TRUE(sizeOf(name, scale)) << "missing " << fileAtScale(name, scale);
        }
    }
    // And no box for a film the catalogue no longer has.
    static const std::regex filmBox(R"(film_[1-9][0-9]*)");
    // film_0 does not fit the pattern, so only boxes of numbered films are compared with the
    // catalogue.
    for (const std::string& name : listedNames())
        if (std::regex_match(name, filmBox)) {
            EXPECT_TRUE(boxes.count(name)) << name << " is in no catalogue film";
        }
}

// Pictures that lie in one strip share one size: the strip's height is taken
// from one of them.
TEST(IconResources, StripsShareTheirSize) {
    // Each strip pairs a reference picture with a pattern for its members, and every listed member
    // must have the reference's 1x size.
    const struct {
        const char* reference;
        const char* members;
    } strips[] = {
        {"select_color", R"(film_[0-9]+|film_bg_[a-z]+|film_no_film|select_(favorite|color|slide|bw|instant|infrared))"},
        {"light_leak_thumbnail_1", R"((light_leak|dust|bokeh)_(thumbnail_[0-9]+|bg))"},
        {"crop_icon_1", R"(crop_icon_[0-9]+(_selected)?)"},
        {"toolbar_crop", R"(toolbar_(crop|exposure|contrast|saturation|sharpen|vignette|shaddow|highlight))"},
        {"toolbar_main_film", R"(toolbar_main_(film|tools|light_leak|dust|bokeh|date))"},
        {"start_1.jpg", R"(start_[0-9]\.jpg)"},
    };
    for (const auto& strip : strips) {
        auto reference = sizeOf(strip.reference);
        ASSERT_TRUE(reference) << strip.reference;
        const std::regex members(strip.members);
        int count = 0;
        for (const std::string& name : listedNames()) {
            if (!std::regex_match(name, members)) continue;
            auto size = sizeOf(name);
            ASSERT_TRUE(size) << name;
            EXPECT_EQ(size->width, reference->width) << name << " beside " << strip.reference;
            EXPECT_EQ(size->height, reference->height) << name << " beside " << strip.reference;
            ++count;
        }
        // Each reference fits its own pattern, so a count over 1 means at least one other member
        // was compared.
        EXPECT_GT(count, 1) << strip.reference;
    }
}

// Mean lightness of what a picture draws (its visible pixels), 0..1.
double inkLightness(const std::string& name) {
    // Applies Rec. 709 luma weights to premultiplied values and divides by the summed alpha,
    // giving an alpha-weighted mean. A white pixel at half opacity adds about 0.5 to both sums and
    // so counts as lightness 1. Returns -1 when the picture cannot be read or nothing is visible.
    BitmapRef picture = decodeImageFile(fileAtScale(name, 2));
    if (!picture) return -1.0;
    double sum = 0.0, weight = 0.0;
    for (int y = 0; y < picture->height(); ++y)
        for (int x = 0; x < picture->width(); ++x) {
            const uint8_t* p = picture->pixel(x, y);
            // Premultiplied: the colour over alpha is the drawn colour.
            if (p[3] == 0) continue;
            sum += (0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]) / 255.0;
            weight += p[3] / 255.0;
        }
    return weight > 0 ? sum / weight : -1.0;
}

bool endsWith(const std::string& text, const std::string& end) {
    // The text must be strictly longer than end, so a name that is only the suffix has no partner.
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A _dark picture is for dark grounds: it is lighter than its partner, and a
// _dark or _selected picture has its partner's size.
TEST(IconResources, VariantsMatchTheirPartners) {
    int pairs = 0;
    for (const std::string& name : listedNames()) {
        for (const std::string suffix : {"_dark", "_selected"}) {
            if (!endsWith(name, suffix)) continue;
            // "favorite_tiny_not_selected" is the other state of favorite_tiny, not a variant.
            if (suffix == std::string("_selected") && endsWith(name, "_not_selected")) continue;
            // Dropping the suffix gives the partner: "x_dark" is paired with "x".
            const std::string partner = name.substr(0, name.size() - suffix.size());
            ASSERT_TRUE(isListed(partner)) << name << " has no " << partner;
            auto a = sizeOf(name), b = sizeOf(partner);
            ASSERT_TRUE(a && b) << name;
            EXPECT_EQ(a->width, b->width) << name;
            EXPECT_EQ(a->height, b->height) << name;
            if (suffix == std::string("_dark")) {
                // A _dark picture must be lighter than its partner by more than 0.25 on the 0..1
                // scale.
                EXPECT_GT(inkLightness(name), inkLightness(partner) + 0.25) << name << " is not lighter than " << partner;
            }
            ++pairs;
        }
    }
    // At least eight pairs must be found, so the check cannot pass by matching nothing.
    EXPECT_GE(pairs, 8);
}

} // namespace
} // namespace halvane
