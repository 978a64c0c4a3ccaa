// halvane-contact-sheet: every film (or every texture) over a few photographs,
// one labelled cell each, so the looks can be judged side by side.
//   halvane-contact-sheet [--textures] [-o FOLDER] [PHOTO...]
// Without photographs it uses sample photographs from mate-backgrounds plus a
// chart of colour patches, skin tones and a grey ramp.
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "film/FilmEngine.h"
#include "film/FilmLook.h"
#include "foundation/ImageExtensions.h"
#include "foundation/Settings.h"
#include "foundation/Util.h"
#include "layers/LayerEngine.h"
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
    } kinds[] = {{"light-leak", 11, 21}, {"dust", 14, 9}, {"bokeh", 16, 16}};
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

} // namespace

int main(int argc, char** argv) {
    bool textures = false;
    std::string folder = ".";
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--textures") textures = true;
        else if (a == "-o" && i + 1 < argc) folder = argv[++i];
        else if (a == "-h" || a == "--help") {
            std::printf("usage: halvane-contact-sheet [--textures] [-o FOLDER] [PHOTO...]\n");
            return 0;
        } else paths.push_back(a);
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

    return (textures ? textureSheets(photos[0], folder) : filmSheets(photos, folder)) == 0 ? 0 : 1;
}
