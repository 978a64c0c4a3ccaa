// halvane-filmpreview: a contact sheet of films applied to a photograph or to
// a colour chart, for judging the looks by eye.
//
//   halvane-filmpreview --lutdir DIR [--image PHOTO]... [--chart] --ids 0,1,3
//                       [--width 480] [--grain] [--catalogue filmer.xml] --out sheet.png
//
// Each film is drawn through its lookup picture with trilinear interpolation,
// and with --grain overlaid with the grain texture of its ISO, as the program
// does it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "filmgen/Catalogue.h"
#include "filmgen/FilmModel.h"
#include "filmgen/GrainModel.h"
#include "platform/image/ImageCodec.h"

using namespace halvane;
using namespace halvane::filmgen;

namespace {

// Box-filtered downscale to the given width (opaque pictures).
BitmapRef shrink(const Bitmap& src, int width) {
    if (src.width() <= width) return src.clone();
    const int height = std::max(1, int(std::lround(double(src.height()) * width / src.width())));
    BitmapRef out = Bitmap::create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int x0 = x * src.width() / width, x1 = std::max(x0 + 1, (x + 1) * src.width() / width);
            const int y0 = y * src.height() / height, y1 = std::max(y0 + 1, (y + 1) * src.height() / height);
            double acc[3] = {0, 0, 0};
            for (int yy = y0; yy < y1; ++yy)
                for (int xx = x0; xx < x1; ++xx)
                    for (int c = 0; c < 3; ++c) acc[c] += src.pixel(xx, yy)[c];
            const double n = double((x1 - x0) * (y1 - y0));
            uint8_t* p = out->pixel(x, y);
            for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::lround(acc[c] / n));
            p[3] = 255;
        }
    return out;
}

double hueChannel(double h, int c) {
    const double k = std::fmod(5.0 - 2.0 * c + h * 6.0, 6.0);
    return 1.0 - std::max(0.0, std::min({k, 4.0 - k, 1.0}));
}

// A test chart: a smooth grey ramp, hue bands at three lightnesses and two
// saturations, and a row of skin tones.
BitmapRef makeChart(int width) {
    const int height = width * 3 / 4;
    BitmapRef out = Bitmap::create(width, height);
    const int rampH = height / 8, skinH = height / 6;
    static const double skins[][3] = {{0.96, 0.80, 0.69}, {0.90, 0.72, 0.60}, {0.80, 0.60, 0.47},
                                      {0.70, 0.50, 0.38}, {0.55, 0.38, 0.28}, {0.40, 0.27, 0.20},
                                      {0.87, 0.67, 0.60}, {0.76, 0.58, 0.45}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double c[3];
            const double u = double(x) / (width - 1);
            if (y < rampH) {
                c[0] = c[1] = c[2] = u;
            } else if (y >= height - skinH) {
                const int i = std::min(7, x * 8 / width);
                for (int k = 0; k < 3; ++k) c[k] = skins[i][k];
            } else {
                const int band = (y - rampH) * 6 / (height - rampH - skinH);
                const double value = band % 3 == 0 ? 0.95 : band % 3 == 1 ? 0.7 : 0.4;
                const double sat = band < 3 ? 0.85 : 0.4;
                for (int k = 0; k < 3; ++k) c[k] = value * (1.0 - sat * hueChannel(u, k));
            }
            uint8_t* p = out->pixel(x, y);
            for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::lround(c[k] * 255.0));
            p[3] = 255;
        }
    return out;
}

double overlay(double cb, double cs) { return cb <= 0.5 ? 2.0 * cs * cb : 1.0 - 2.0 * (1.0 - cs) * (1.0 - cb); }

} // namespace

int main(int argc, char** argv) {
    std::string lutDir, idsText, out, cataloguePath;
    std::vector<std::string> images;
    int width = 480, columnCount = 3;
    bool chart = false, grain = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (arg == "--lutdir") lutDir = next();
        else if (arg == "--image") images.push_back(next());
        else if (arg == "--chart") chart = true;
        else if (arg == "--ids") idsText = next();
        else if (arg == "--width") width = std::atoi(next().c_str());
        else if (arg == "--grain") grain = true;
        else if (arg == "--columns") columnCount = std::max(1, std::atoi(next().c_str()));
        else if (arg == "--catalogue") cataloguePath = next();
        else if (arg == "--out") out = next();
        else {
            std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    if (lutDir.empty() || out.empty() || idsText.empty() || (images.empty() && !chart) || width < 16) {
        std::fprintf(stderr, "usage: halvane-filmpreview --lutdir DIR (--image FILE | --chart) --ids 1,2 --out FILE\n");
        return 2;
    }
    std::vector<int> ids;
    std::stringstream idStream(idsText);
    for (std::string item; std::getline(idStream, item, ',');) ids.push_back(std::atoi(item.c_str()));

    std::map<int, int> isoById;
    if (grain) {
        std::vector<CatalogueFilm> films;
        std::string error;
        if (!readCatalogue(cataloguePath.empty() ? lutDir + "/filmer.xml" : cataloguePath, films, &error)) {
            std::fprintf(stderr, "catalogue: %s\n", error.c_str());
            return 1;
        }
        for (const CatalogueFilm& f : films) isoById[f.filmId] = f.iso;
    }

    // The chart and the photographs, stacked.
    std::vector<BitmapRef> parts;
    if (chart) parts.push_back(makeChart(width));
    for (const std::string& image : images) {
        std::string reason;
        BitmapRef full = decodeImageFile(image, &reason);
        if (!full) {
            std::fprintf(stderr, "%s: %s\n", image.c_str(), reason.c_str());
            return 1;
        }
        parts.push_back(shrink(*full, width));
    }
    int stackHeight = 0;
    for (const BitmapRef& part : parts) stackHeight += part->height();
    BitmapRef source = Bitmap::create(width, stackHeight);
    int top = 0;
    for (const BitmapRef& part : parts) {
        for (int y = 0; y < part->height(); ++y)
            std::copy(part->row(y), part->row(y) + size_t(std::min(width, part->width())) * 4, source->row(top + y));
        top += part->height();
    }
    const int w = source->width(), h = source->height(), gap = 6;
    const int columns = std::min<int>(int(ids.size()), columnCount);
    const int rows = (int(ids.size()) + columns - 1) / columns;
    BitmapRef sheet = Bitmap::create(columns * w + (columns - 1) * gap, rows * h + (rows - 1) * gap);
    for (int y = 0; y < sheet->height(); ++y)
        for (int x = 0; x < sheet->width(); ++x) {
            uint8_t* p = sheet->pixel(x, y);
            p[0] = p[1] = p[2] = 40;
            p[3] = 255;
        }
    for (size_t i = 0; i < ids.size(); ++i) {
        std::string reason;
        BitmapRef lut = decodeImageFile(lutDir + "/lut_" + std::to_string(ids[i]) + ".png", &reason);
        if (!lut || lut->width() != kLutSize || lut->height() != kLutSize) {
            std::fprintf(stderr, "lut_%d: %s\n", ids[i], reason.c_str());
            return 1;
        }
        BitmapRef grainTexture;
        if (grain && isoById.count(ids[i]))
            grainTexture = decodeImageFile(lutDir + "/" + grainFileName(isoById[ids[i]], ""), &reason);
        const int ox = int(i % size_t(columns)) * (w + gap), oy = int(i / size_t(columns)) * (h + gap);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* s = source->pixel(x, y);
                Triple c = lookupLut(*lut, {s[0] / 255.0, s[1] / 255.0, s[2] / 255.0});
                if (grainTexture) {
                    const uint8_t* g = grainTexture->pixel(x % grainTexture->width(), y % grainTexture->height());
                    for (int k = 0; k < 3; ++k) c[k] = overlay(g[k] / 255.0, c[k]);
                }
                uint8_t* d = sheet->pixel(ox + x, oy + y);
                for (int k = 0; k < 3; ++k) d[k] = uint8_t(std::lround(std::min(1.0, std::max(0.0, c[k])) * 255.0));
            }
    }
    std::string reason;
    if (!writeImageFile(*sheet, out, ImageFormat::Png, 1.0, &reason)) {
        std::fprintf(stderr, "%s: %s\n", out.c_str(), reason.c_str());
        return 1;
    }
    return 0;
}
