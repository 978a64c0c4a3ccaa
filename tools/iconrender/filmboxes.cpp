// halvane-filmboxes: draws the film picker's pictures from the catalogue, as
// SVG for halvane-iconrender: one box per film ("film_<id>") and one card
// per maker ("film_bg_<maker>").
//
//   halvane-filmboxes --catalogue filmer.xml --out DIR
//
// A film button is the maker's card with the film's picture on it: a window
// at the top showing the box (and a cartridge, or an instant print) in the
// maker's colours with the short name and ISO printed on it, and below it a
// band of the card where the picker prints maker and name. The card colours
// follow the name colours of the catalogue (light cards get dark names).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "film/FilmParser.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"

using namespace halvane;

namespace {

// Card and window in points; the labels sit at 0.81 and 0.92 of the height.
constexpr int kWidth = 87;
constexpr int kHeight = 77;
constexpr int kWindowBottom = 56;

struct Colours {
    const char* card;   // the card and the box
    const char* accent; // the stripe and the cartridge
    const char* ink;    // lettering on the box
};

// Our own palette, one per maker of the catalogue.
const std::map<std::string, Colours>& makerColours() {
    static const std::map<std::string, Colours> kColours = {
        {"kodak", {"#f2b51b", "#c9352b", "#231f20"}},    {"fuji", {"#1d7f4a", "#e9ece6", "#ffffff"}},
        {"agfa", {"#b42a33", "#f1e6d8", "#ffffff"}},     {"ilford", {"#f3f2ee", "#2a2a2a", "#231f20"}},
        {"gaf", {"#24508c", "#e5c33b", "#ffffff"}},      {"jessops", {"#5a2d82", "#f0b323", "#ffffff"}},
        {"konica", {"#1664b0", "#e4e8ee", "#ffffff"}},   {"polaroid", {"#2a2a2c", "#e2574c", "#ffffff"}},
        {"kodalith", {"#f4d29c", "#c9352b", "#231f20"}}, {"rollei", {"#dde4e8", "#b8202e", "#231f20"}},
        {"fomapan", {"#245a4c", "#f2c14e", "#ffffff"}},  {"kentmere", {"#e9e5d3", "#3d6e3f", "#231f20"}},
        {"efiniti", {"#3b2b5c", "#e0a800", "#ffffff"}},  {"maco", {"#d8e8f4", "#1f3b73", "#231f20"}},
    };
    return kColours;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// A maker we have no colours for still gets a box: a light card (its names
// print dark) in a hue of its own.
Colours coloursFor(const std::string& maker) {
    auto it = makerColours().find(lower(maker));
    if (it != makerColours().end()) return it->second;
    static std::map<std::string, std::string> made;
    unsigned hash = 2166136261u;
    for (char c : lower(maker)) hash = (hash ^ (unsigned char)c) * 16777619u;
    const double hue = (hash % 360) * M_PI / 180.0;
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", int(205 + 30 * std::cos(hue)),
                  int(205 + 30 * std::cos(hue - 2.094)), int(205 + 30 * std::cos(hue + 2.094)));
    std::string& card = made[lower(maker)];
    card = buffer;
    return {card.c_str(), "#555555", "#231f20"};
}

// The name as printed on the box: without the ISO, which is printed large.
std::string shortName(const Film& film) {
    std::istringstream words(film.getFilmName());
    std::string word, out;
    const std::string iso = std::to_string(film.getIso());
    while (words >> word) {
        if (word == iso) continue;
        out += (out.empty() ? "" : " ") + word;
    }
    // A film named by its speed alone goes by its maker's name.
    return upper(out.empty() ? film.getManufacturer() : out);
}

// One line when it fits large enough, else two lines split at the space
// nearest the middle.
std::vector<std::string> nameLines(const std::string& name) {
    if (name.size() <= 10 || name.find(' ') == std::string::npos) return {name};
    size_t best = std::string::npos;
    for (size_t i = name.find(' '); i != std::string::npos; i = name.find(' ', i + 1))
        if (best == std::string::npos || std::abs(int(i) * 2 - int(name.size())) < std::abs(int(best) * 2 - int(name.size())))
            best = i;
    return {name.substr(0, best), name.substr(best + 1)};
}

// Roboto Bold capitals are about 0.64 em wide on average.
double fittedSize(const std::string& text, double width, double largest) {
    return std::min(largest, std::floor(width / (0.64 * std::max<size_t>(1, text.size())) * 4) / 4);
}

std::string packageWord(const std::string& package) {
    if (package == "Color") return "COLOR";
    if (package == "Slide") return "SLIDE";
    if (package == "Bw") return "B&W";
    if (package == "Instant") return "INSTANT";
    if (package == "Infrared") return "INFRARED";
    return upper(package);
}

std::string header() {
    char text[160];
    std::snprintf(text, sizeof text,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">\n",
                  kWidth, kHeight, kWidth, kHeight);
    return text;
}

std::string filmBox(const Film& film) {
    const Colours c = coloursFor(film.getManufacturer());
    const bool instant = film.getPackage() == "Instant";
    const std::string name = shortName(film);
    const std::string iso = std::to_string(film.getIso());
    std::ostringstream s;
    s << header();
    s << "<defs><linearGradient id=\"shelf\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
         "<stop offset=\"0\" stop-color=\"#e4e0d8\"/><stop offset=\"1\" stop-color=\"#cbc6bd\"/>"
         "</linearGradient></defs>\n";
    // The window; the band below it stays clear so the maker's card shows.
    s << "<rect x=\"2\" y=\"2\" width=\"" << kWidth - 4 << "\" height=\"" << kWindowBottom - 2
      << "\" rx=\"3\" fill=\"url(#shelf)\"/>\n";
    s << "<ellipse cx=\"44\" cy=\"52.5\" rx=\"36\" ry=\"2\" fill=\"#000000\" fill-opacity=\"0.16\"/>\n";
    if (instant) {
        // An instant print leaning behind the box.
        s << "<g transform=\"rotate(8 66 30)\">"
             "<rect x=\"51\" y=\"9\" width=\"29\" height=\"36\" rx=\"1\" fill=\"#fbfaf7\" stroke=\"#000000\" "
             "stroke-opacity=\"0.2\"/>"
             "<rect x=\"54\" y=\"12\" width=\"23\" height=\"23\" fill=\"#34302f\"/>"
             "<circle cx=\"71\" cy=\"18\" r=\"3\" fill=\""
          << c.accent
          << "\"/>"
             "<path d=\"M54 31 L61 24 L66 28 L70 25 L77 31 L77 35 L54 35 Z\" fill=\"#6f7f6a\"/></g>\n";
    } else {
        // A 35 mm cartridge with its leader.
        s << "<path d=\"M70 21 h10 v3 h-2 v2 h2 v3 h-2 v2 h2 v3 h-2 v2 h2 v3 h-10 z\" fill=\"#5b4630\"/>\n"
             "<rect x=\"62\" y=\"7\" width=\"6\" height=\"5\" rx=\"1\" fill=\"#4d4d4d\"/>\n"
             "<rect x=\"56\" y=\"13\" width=\"17\" height=\"36\" rx=\"2\" fill=\""
          << c.accent << "\" stroke=\"#000000\" stroke-opacity=\"0.25\"/>\n"
          << "<rect x=\"55\" y=\"11\" width=\"19\" height=\"4\" rx=\"1\" fill=\"#3b3b3b\"/>\n"
             "<rect x=\"55\" y=\"47\" width=\"19\" height=\"4\" rx=\"1\" fill=\"#3b3b3b\"/>\n"
             "<rect x=\"58\" y=\"15\" width=\"3\" height=\"32\" fill=\"#ffffff\" fill-opacity=\"0.25\"/>\n";
    }
    // The box, face on.
    s << "<rect x=\"6\" y=\"8\" width=\"50\" height=\"44\" rx=\"2\" fill=\"" << c.card
      << "\" stroke=\"#000000\" stroke-opacity=\"0.28\"/>\n";
    s << "<rect x=\"6.5\" y=\"8.5\" width=\"49\" height=\"4\" rx=\"1.5\" fill=\"#ffffff\" fill-opacity=\"0.22\"/>\n";
    s << "<rect x=\"6.5\" y=\"39.5\" width=\"49\" height=\"4.5\" fill=\"" << c.accent << "\"/>\n";
    s << "<g font-family=\"Roboto\" font-weight=\"bold\" text-anchor=\"middle\" fill=\"" << c.ink << "\">\n";
    const std::vector<std::string> lines = nameLines(name);
    if (lines.size() == 1) {
        const double size = fittedSize(name, 44, 7.5);
        s << "<text x=\"31\" y=\"" << 21 - (7.5 - size) / 3 << "\" font-size=\"" << size << "\">" << escape(name)
          << "</text>\n";
    } else {
        const double size = std::min(fittedSize(lines[0], 44, 6.25), fittedSize(lines[1], 44, 6.25));
        s << "<text x=\"31\" y=\"17.5\" font-size=\"" << size << "\">" << escape(lines[0]) << "</text>\n";
        s << "<text x=\"31\" y=\"24\" font-size=\"" << size << "\">" << escape(lines[1]) << "</text>\n";
    }
    s << "<text x=\"31\" y=\"36.5\" font-size=\"" << fittedSize(iso, 40, 12.5) << "\">" << iso << "</text>\n";
    s << "<text x=\"31\" y=\"49.8\" font-size=\"4.75\">" << escape(packageWord(film.getPackage())) << "</text>\n";
    s << "</g>\n</svg>\n";
    return s.str();
}

std::string makerCard(const std::string& maker) {
    const Colours c = coloursFor(maker);
    std::ostringstream s;
    s << header();
    s << "<rect x=\"0.5\" y=\"0.5\" width=\"" << kWidth - 1 << "\" height=\"" << kHeight - 1 << "\" rx=\"4\" fill=\""
      << c.card << "\" stroke=\"#000000\" stroke-opacity=\"0.18\"/>\n";
    // A thin rule in the accent colour under the window.
    s << "<rect x=\"2\" y=\"" << kWindowBottom + 1 << "\" width=\"" << kWidth - 4 << "\" height=\"1\" fill=\""
      << c.accent << "\" fill-opacity=\"0.8\"/>\n";
    s << "</svg>\n";
    return s.str();
}

bool write(const std::string& path, const std::string& text) {
    // Unchanged files keep their time, so the renderer only sees real changes.
    std::ifstream old(path, std::ios::binary);
    if (old) {
        std::string existing((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
        if (existing == text) return true;
    }
    std::string reason;
    if (!writeFileAtomically(path, text, &reason)) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), reason.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string catalogue, out;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--catalogue") catalogue = argv[i + 1];
        else if (a == "--out") out = argv[i + 1];
        else catalogue.clear(), i = argc;
    }
    if (catalogue.empty() || out.empty() || argc != 5) {
        std::fprintf(stderr, "usage: halvane-filmboxes --catalogue filmer.xml --out DIR\n");
        return 2;
    }
    std::ifstream in(catalogue, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FilmParser parser;
    if (!in || !parser.parse(text) || parser.getFilms().empty()) {
        std::fprintf(stderr, "%s: no films read\n", catalogue.c_str());
        return 1;
    }
    if (!makeDirectories(out)) {
        std::fprintf(stderr, "%s: cannot make the folder\n", out.c_str());
        return 1;
    }
    std::set<int> ids;
    std::set<std::string> makers;
    int failures = 0;
    for (const FilmRef& film : parser.getFilms()) {
        // "Original" is the photograph without film: its pictures are drawn by hand.
        if (film->getManufacturer() == "Original" || film->getFilmId() == 0) continue;
        if (ids.insert(film->getFilmId()).second &&
            !write(out + "/film_" + std::to_string(film->getFilmId()) + ".svg", filmBox(*film)))
            ++failures;
        const std::string maker = lower(film->getManufacturer());
        if (makers.insert(maker).second && !write(out + "/film_bg_" + maker + ".svg", makerCard(maker))) ++failures;
    }
    return failures == 0 ? 0 : 1;
}
