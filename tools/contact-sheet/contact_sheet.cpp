// halvane-contact-sheet: every film (or every texture) over a few photographs,
// one labelled cell each, so the looks can be judged side by side.
//   halvane-contact-sheet [--textures] [-o FOLDER] [PHOTO...]
// Without photographs it uses sample photographs from mate-backgrounds plus a
// chart of colour patches, skin tones and a grey ramp.
//   halvane-contact-sheet --halation [-o FOLDER] [PHOTO...]
// One sheet per halation strength: the photographs and a night scene of
// lamps with the glow at that strength.
//   halvane-contact-sheet --icons [--names FILE] [-o FOLDER]
// Every named picture of the names list at 2x on a light and on a dark
// ground (templates tinted light there; film boxes on their makers' cards with
// the picker's labels), one sheet per family of the list.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "film/FilmEngine.h"
#include "film/FilmLook.h"
#include "foundation/ImageExtensions.h"
#include "foundation/Settings.h"
#include "foundation/Util.h"
#include "layers/Halation.h"
#include "layers/LayerEngine.h"
#include "layers/LayerKinds.h"
#include "platform/Paths.h"
#include "platform/TextRenderer.h"
#include "platform/filters/CIContext.h"
#include "platform/image/ImageCodec.h"

using namespace halvane;

namespace {

constexpr int kCellWidth = 360;
constexpr int kCellHeight = 240;
constexpr int kLabelWidth = 230;
constexpr int kGap = 6;
constexpr int kInset = 112;

void fill(Bitmap& b, int x0, int y0, int w, int h, uint8_t r, uint8_t g, uint8_t bl) {
    for (int y = std::max(0, y0); y < std::min(b.height(), y0 + h); ++y)
        for (int x = std::max(0, x0); x < std::min(b.width(), x0 + w); ++x) {
            uint8_t* p = b.pixel(x, y);
            p[0] = r, p[1] = g, p[2] = bl, p[3] = 255;
        }
}

// Colour patches (the usual reference hues), skin tones from light to dark,
// and a grey ramp from black to white.
BitmapRef makeChart() {
    auto chart = Bitmap::create(1200, 800);
    fill(*chart, 0, 0, 1200, 800, 128, 128, 128);
    static const uint8_t patches[18][3] = {
        {115, 82, 68},  {194, 150, 130}, {98, 122, 157}, {87, 108, 67},  {133, 128, 177}, {103, 189, 170},
        {214, 126, 44}, {80, 91, 166},   {193, 90, 99},  {94, 60, 108},  {157, 188, 64},  {224, 163, 46},
        {56, 61, 150},  {70, 148, 73},   {175, 54, 60},  {231, 199, 31}, {187, 86, 149},  {8, 133, 161}};
    for (int i = 0; i < 18; ++i)
        fill(*chart, 20 + (i % 6) * 195, 20 + (i / 6) * 150, 180, 135, patches[i][0], patches[i][1], patches[i][2]);
    static const uint8_t skin[6][3] = {{255, 224, 196}, {234, 192, 160}, {210, 161, 120},
                                       {170, 120, 84},  {125, 84, 56},   {80, 52, 36}};
    for (int i = 0; i < 6; ++i) fill(*chart, 20 + i * 195, 480, 180, 130, skin[i][0], skin[i][1], skin[i][2]);
    for (int x = 0; x < 1160; ++x) {
        uint8_t v = uint8_t(std::lround(x * 255.0 / 1159));
        fill(*chart, 20 + x, 630, 1, 150, v, v, v);
    }
    return chart;
}

BitmapRef render(const CIImageRef& image) {
    BitmapRef out = CIContext::sharedContext()->createCGImage(image);
    CIContext::resetSharedContext();
    return out;
}

// The picture through the film: cube, then grain of the film's ISO made at
// the picture's own size.
BitmapRef withFilm(const Film& film, const BitmapRef& picture) {
    CIFilterRef cube = FilmLook::filterWithLUT(film.getLUTImageName(), 64);
    if (!cube) return nullptr;
    BitmapRef grain = Util::createGrainImageWithSize(picture->width(), picture->height(), film.getEffectiveIso(), 1.0);
    return render(FilmLook::applyFilmLook(cube, CIImage::imageWithCGImage(picture), CIImage::imageWithCGImage(grain)));
}

void draw(BitmapRef& sheet, const BitmapRef& picture, double x, double y) {
    if (!picture) return;
    sheet = mergeImage(picture, {x + picture->width() / 2.0, y + picture->height() / 2.0}, sheet);
}

BitmapRef label(const std::string& text, int width, int height, double size, bool bold = false) {
    TextLabel l{text, "DejaVu Sans", bold ? 700 : 400, size, {0.93, 0.93, 0.93, 1.0}, TextAlignment::Left, width, height};
    return renderTextLabel(l);
}

struct Photo {
    std::string name;
    BitmapRef cell;    // covering the cell
    BitmapRef detail;  // a crop at full resolution for the grain inset
};

bool writeSheet(const BitmapRef& sheet, const std::string& path) {
    std::string reason;
    if (!writeImageFile(*sheet, path, ImageFormat::Jpeg, 0.9, &reason)) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), reason.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

int filmSheets(const std::vector<Photo>& photos, const std::string& folder) {
    std::map<std::string, std::vector<FilmRef>> groups;
    std::vector<std::string> order;
    for (const auto& film : FilmEngine::getInstance().getAllFilms()) {
        if (!groups.count(film->getPackage())) order.push_back(film->getPackage());
        groups[film->getPackage()].push_back(film);
    }
    int failures = 0;
    for (const auto& package : order) {
        const auto& films = groups[package];
        const int width = kLabelWidth + int(photos.size()) * (kCellWidth + kGap);
        const int height = int(films.size()) * (kCellHeight + kGap) + kGap;
        BitmapRef sheet = Bitmap::create(width, height);
        fill(*sheet, 0, 0, width, height, 24, 24, 24);
        for (size_t row = 0; row < films.size(); ++row) {
            const Film& film = *films[row];
            const int y = kGap + int(row) * (kCellHeight + kGap);
            draw(sheet, label(film.getManufacturer(), kLabelWidth - 16, 30, 17, true), 10, y + 70);
            draw(sheet, label(film.getFilmName(), kLabelWidth - 16, 30, 17), 10, y + 100);
            draw(sheet, label("ISO " + std::to_string(film.getIso()) + "   #" + std::to_string(film.getFilmId()),
                              kLabelWidth - 16, 26, 13),
                 10, y + 134);
            for (size_t col = 0; col < photos.size(); ++col) {
                const int x = kLabelWidth + int(col) * (kCellWidth + kGap);
                draw(sheet, withFilm(film, photos[col].cell), x, y);
                // The grain as it lands on a full-resolution picture.
                if (col == 0 && photos[col].detail)
                    draw(sheet, withFilm(film, photos[col].detail), x + kCellWidth - kInset - 4,
                         y + kCellHeight - kInset - 4);
            }
        }
        if (!writeSheet(sheet, folder + "/contact-sheet-" + package + ".jpg")) ++failures;
    }
    return failures;
}

int textureSheets(const Photo& photo, const std::string& folder) {
    struct Kind {
        const char* name;
        int layerType;
        int count;
    } kinds[] = {{"light-leak", kLayerLightLeak, 0}, {"dust", kLayerDust, 0}, {"bokeh", kLayerBokeh, 0}};
    // As many as the registry's range of texture numbers.
    for (Kind& kind : kinds)
        if (const LayerKind* registered = LayerKinds::find(kind.layerType))
            for (const LayerField& field : registered->fields)
                if (registered->dataKey && std::string(field.key) == registered->dataKey) kind.count = int(field.maxValue);
    int failures = 0;
    for (const auto& kind : kinds) {
        const int columns = 6;
        const int rows = (kind.count + 1 + columns - 1) / columns;
        const int width = columns * (kCellWidth + kGap) + kGap;
        const int height = rows * (kCellHeight + 30 + kGap) + kGap;
        BitmapRef sheet = Bitmap::create(width, height);
        fill(*sheet, 0, 0, width, height, 24, 24, 24);
        for (int n = 0; n <= kind.count; ++n) {
            LayerEngine engine;
            engine.setDisplayFitBox({double(kCellWidth), double(kCellHeight)});
            engine.addNegativeToLayerEngine(photo.cell);
            auto layer = engine.createOrReuseLayerOfType(kind.layerType, std::to_string(n));
            if (layer) layer->setFilterValue(1.0);
            engine.useAnyChangesInCurrentEditingLayer();
            const int x = kGap + (n % columns) * (kCellWidth + kGap);
            const int y = kGap + (n / columns) * (kCellHeight + 30 + kGap);
            draw(sheet, label(std::string(kind.name) + " " + std::to_string(n), kCellWidth, 26, 14), x, y);
            draw(sheet, engine.getFinalImage(), x, y + 30);
        }
        if (!writeSheet(sheet, folder + "/texture-sheet-" + kind.name + ".jpg")) ++failures;
    }
    return failures;
}

// Street lamps and lit windows at night: lights well above the halation
// threshold on a dark ground.
BitmapRef makeNight(int width, int height) {
    auto night = Bitmap::create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = night->pixel(x, y);
            const double sky = double(y) / height;
            p[0] = uint8_t(10 + 25 * sky), p[1] = uint8_t(14 + 22 * sky), p[2] = uint8_t(40 + 10 * sky), p[3] = 255;
        }
    const double lamps[][3] = {{0.2, 0.3, 0.035}, {0.5, 0.28, 0.02}, {0.8, 0.32, 0.045}, {0.65, 0.7, 0.01}};
    for (const auto& lamp : lamps)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (std::hypot(x - lamp[0] * width, y - lamp[1] * height) < lamp[2] * width) {
                    uint8_t* p = night->pixel(x, y);
                    p[0] = 255, p[1] = 244, p[2] = 214;
                }
    fill(*night, int(width * 0.1), int(height * 0.6), int(width * 0.25), int(height * 0.05), 250, 235, 190);
    return night;
}

int halationSheets(std::vector<Photo> photos, const std::string& folder) {
    photos.insert(photos.begin(), Photo{"night", makeNight(kCellWidth, kCellHeight), nullptr});
    int failures = 0;
    for (double strength : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        const int width = kLabelWidth + int(photos.size()) * (kCellWidth + kGap);
        const int height = kCellHeight + 2 * kGap;
        BitmapRef sheet = Bitmap::create(width, height);
        fill(*sheet, 0, 0, width, height, 24, 24, 24);
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", strength);
        draw(sheet, label("Halation", kLabelWidth - 16, 30, 17, true), 10, kGap + 70);
        draw(sheet, label(std::string("strength ") + text, kLabelWidth - 16, 30, 17), 10, kGap + 100);
        for (size_t col = 0; col < photos.size(); ++col)
            draw(sheet, Halation::apply(*photos[col].cell, strength), kLabelWidth + int(col) * (kCellWidth + kGap),
                 kGap);
        if (!writeSheet(sheet, folder + "/halation-" + text + ".jpg")) ++failures;
    }
    return failures;
}

struct IconGroup {
    std::string title;
    std::vector<std::string> names;
};

// The names list: one name per line; a comment line right before a run of
// names is the title of that family.
std::vector<IconGroup> readIconNames(const std::string& path) {
    std::vector<IconGroup> groups;
    std::ifstream in(path);
    std::string line, comment;
    bool inNames = false;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        if (line.empty()) {
            inNames = false;
        } else if (line[0] == '#') {
            comment = line.substr(line.find_first_not_of("# ") == std::string::npos ? line.size()
                                                                                  : line.find_first_not_of("# "));
            inNames = false;
        } else {
            if (!inNames) groups.push_back({comment, {}});
            inNames = true;
            groups.back().names.push_back(line);
        }
    }
    return groups;
}

// "start_1.jpg" is found as start_1@2x.jpg, any other name as NAME@2x.png.
std::string twoTimesFile(const std::string& name) {
    const bool jpeg = name.size() > 4 && name.compare(name.size() - 4, 4, ".jpg") == 0;
    return jpeg ? name.substr(0, name.size() - 4) + "@2x.jpg" : name + "@2x.png";
}

// A picture drawn only in almost black is a template that the program tints:
// in the dark mode it shows light, so the dark pane shows it tinted almost
// white. Nothing for any other picture.
BitmapRef lightTemplate(const Bitmap& picture) {
    static const int ink[3] = {40, 35, 38};
    size_t solid = 0;  // a glyph has solid strokes; a shading has none
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const uint8_t* p = picture.pixel(x, y);
            if (p[3] < 16) continue;
            for (int c = 0; c < 3; ++c)
                if (std::abs(p[c] * 255 / p[3] - ink[c]) > 16) return nullptr;
            if (p[3] >= 250) ++solid;
        }
    if (solid == 0) return nullptr;
    BitmapRef tinted = picture.clone();
    for (int y = 0; y < tinted->height(); ++y)
        for (int x = 0; x < tinted->width(); ++x) {
            uint8_t* p = tinted->pixel(x, y);
            p[0] = p[1] = p[2] = uint8_t((238 * p[3] + 127) / 255);
        }
    return tinted;
}

// A film box as the picker shows it: over its maker's card, with maker and
// name printed at 0.81 and 0.92 of its height in the film's name colour.
BitmapRef asFilmButton(const std::string& name, const BitmapRef& box) {
    if (!box || name.rfind("film_", 0) != 0 || name.find_first_not_of("0123456789", 5) != std::string::npos ||
        name.size() == 5)
        return box;
    FilmRef film = FilmEngine::getInstance().getFilmWithId(std::stoi(name.substr(5)));
    if (!film || film->getFilmId() == 0) return box;
    std::string maker = film->getManufacturer();
    for (char& c : maker) c = char(std::tolower((unsigned char)c));
    BitmapRef button = decodeImageFile(Paths::resourceFolder() + "/film_bg_" + maker + "@2x.png");
    if (!button) return box;
    button = mergeImage(box, {button->width() / 2.0, button->height() / 2.0}, button);
    const int h = button->height();
    for (auto [text, at] : {std::pair{film->getManufacturer(), 0.81}, std::pair{film->getFilmName(), 0.92}}) {
        TextLabel l{text, "Roboto", 500, 16, film->getTextColor(), TextAlignment::Center, button->width(), 90};
        button = mergeImage(renderTextLabel(l), {button->width() / 2.0, h * at}, button);
    }
    return button;
}

int iconSheets(const std::string& namesFile, const std::string& folder) {
    FilmEngine::getInstance().loadAndInitAllFilms();
    const std::vector<IconGroup> groups = readIconNames(namesFile);
    if (groups.empty()) {
        std::fprintf(stderr, "%s: no names\n", namesFile.c_str());
        return 1;
    }
    constexpr int kMaxPane = 220;  // larger pictures are shown reduced
    constexpr int kPad = 10;
    constexpr int kLabel = 24;
    constexpr int kTitle = 40;
    int failures = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        const IconGroup& group = groups[g];
        std::vector<BitmapRef> pictures;
        int paneW = 60, paneH = 40;
        for (const std::string& name : group.names) {
            BitmapRef picture = asFilmButton(name, decodeImageFile(Paths::resourceFolder() + "/" + twoTimesFile(name)));
            if (!picture) {
                std::fprintf(stderr, "missing: %s\n", twoTimesFile(name).c_str());
                ++failures;
            } else if (picture->width() > kMaxPane || picture->height() > kMaxPane) {
                picture = imageByScalingProportionallyToSize(picture, {double(kMaxPane), double(kMaxPane)});
            }
            pictures.push_back(picture);
            if (picture) paneW = std::max(paneW, picture->width()), paneH = std::max(paneH, picture->height());
        }
        paneW += 2 * kPad, paneH += 2 * kPad;
        const int cellW = std::max(2 * paneW, 240), cellH = paneH + kLabel;
        const int columns = std::max(1, std::min(int(group.names.size()), 1800 / (cellW + kGap)));
        const int rows = (int(group.names.size()) + columns - 1) / columns;
        const int width = std::max(columns * (cellW + kGap) + kGap, 1200);
        const int height = kTitle + rows * (cellH + kGap) + kGap;
        BitmapRef sheet = Bitmap::create(width, height);
        fill(*sheet, 0, 0, width, height, 24, 24, 24);
        draw(sheet, label(group.title, width - 2 * kGap, 30, 17, true), kGap, 6);
        for (size_t i = 0; i < group.names.size(); ++i) {
            const int x = kGap + int(i) % columns * (cellW + kGap);
            const int y = kTitle + int(i) / columns * (cellH + kGap);
            const int left = x + cellW / 2 - paneW;
            fill(*sheet, left, y, paneW, paneH, 238, 238, 238);       // almost white
            fill(*sheet, left + paneW, y, paneW, paneH, 40, 35, 38);  // almost black
            if (const BitmapRef& p = pictures[i]) {
                BitmapRef onDark = lightTemplate(*p);
                for (int pane = 0; pane < 2; ++pane)
                    draw(sheet, pane == 1 && onDark ? onDark : p, left + pane * paneW + (paneW - p->width()) / 2,
                         y + (paneH - p->height()) / 2);
            }
            draw(sheet, label(group.names[i], cellW, kLabel - 4, 12), x + 2, y + paneH + 3);
        }
        char file[32];
        std::snprintf(file, sizeof file, "/icons-%02zu.png", g + 1);
        std::string reason;
        if (!writeImageFile(*sheet, folder + file, ImageFormat::Png, 1.0, &reason)) {
            std::fprintf(stderr, "%s%s: %s\n", folder.c_str(), file, reason.c_str());
            ++failures;
        } else {
            std::printf("%s%s  %s\n", folder.c_str(), file, group.title.c_str());
        }
    }
    return failures;
}

} // namespace

int main(int argc, char** argv) {
    bool textures = false;
    bool icons = false;
    bool halation = false;
#ifdef HALVANE_ICON_NAMES
    std::string namesFile = HALVANE_ICON_NAMES;
#else
    std::string namesFile = "resources/icons/names.txt";
#endif
    std::string folder = ".";
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--textures") textures = true;
        else if (a == "--halation") halation = true;
        else if (a == "--icons") icons = true;
        else if (a == "--names" && i + 1 < argc) namesFile = argv[++i];
        else if (a == "-o" && i + 1 < argc) folder = argv[++i];
        else if (a == "-h" || a == "--help") {
            std::printf("usage: halvane-contact-sheet [--textures | --halation] [-o FOLDER] [PHOTO...]\n"
                        "       halvane-contact-sheet --icons [--names FILE] [-o FOLDER]\n");
            return 0;
        } else paths.push_back(a);
    }
    if (icons) {
        makeDirectories(folder);
        return iconSheets(namesFile, folder) == 0 ? 0 : 1;
    }
    if (paths.empty())
        paths = {"/usr/share/backgrounds/mate/nature/Garden.jpg", "/usr/share/backgrounds/mate/nature/Dune.jpg",
                 "/usr/share/backgrounds/mate/nature/GreenMeadow.jpg"};
    makeDirectories(folder);
    FilmEngine::getInstance().loadAndInitAllFilms();

    std::vector<Photo> photos;
    for (const auto& path : paths) {
        std::string reason;
        BitmapRef picture = decodeImageFile(path, &reason);
        if (!picture) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), reason.c_str());
            return 1;
        }
        Photo photo;
        photo.name = path;
        photo.cell = imageByScalingProportionallyToMinimumSize(picture, {kCellWidth, kCellHeight});
        // A busy part of the frame, so the grain shows on detail and on smooth tones.
        photo.detail = imageAtRect(picture, {picture->width() * 0.3, picture->height() * 0.45, kInset, kInset});
        photos.push_back(photo);
    }
    BitmapRef chart = makeChart();
    photos.push_back({"chart", imageByScalingProportionallyToMinimumSize(chart, {kCellWidth, kCellHeight}), nullptr});

    if (halation) return halationSheets(photos, folder) == 0 ? 0 : 1;
    return (textures ? textureSheets(photos[0], folder) : filmSheets(photos, folder)) == 0 ? 0 : 1;
}
