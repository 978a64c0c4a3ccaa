#include "filmgen/FilmData.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "platform/AtomicFile.h"

namespace halvane::filmgen {

namespace {

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool parseNumbers(const std::string& value, std::vector<double>& out) {
    out.clear();
    std::istringstream in(value);
    std::string word;
    while (in >> word) {
        char* end = nullptr;
        errno = 0;
        double v = std::strtod(word.c_str(), &end);
        if (end == word.c_str() || *end != '\0' || errno != 0 || !std::isfinite(v)) return false;
        out.push_back(v);
    }
    return true;
}

// Named tonings of a silver print: per-channel exponents on the grey value,
// so black and white stay put and the mid-tones take the colour.
bool namedTone(const std::string& name, Triple& exponents) {
    static const std::map<std::string, Triple> tones = {
        {"sepia", {0.80, 0.95, 1.28}},    // brown, warm mid-tones
        {"selenium", {0.99, 1.07, 1.01}}, // cool purple-brown
        {"warm", {0.95, 1.00, 1.09}},     // warm-tone paper
        {"cool", {1.05, 1.00, 0.95}},     // cold-tone paper
    };
    auto it = tones.find(name);
    if (it == tones.end()) return false;
    exponents = it->second;
    return true;
}

struct Parser {
    Parser(const std::string& fileName, FilmData& data, std::string* error) : fileName(fileName), data(data), error(error) {}
    const std::string& fileName;
    FilmData& data;
    std::string* error;
    int lineNumber = 0;
    enum class Section { None, Grain, Film } section = Section::None;
    std::set<int> ids;

    bool fail(const std::string& reason) {
        if (error) *error = fileName + ":" + std::to_string(lineNumber) + ": " + reason;
        return false;
    }

    bool numbers(const std::string& key, const std::string& value, size_t count, std::vector<double>& out) {
        if (!parseNumbers(value, out)) return fail("'" + key + "' wants numbers, got '" + value + "'");
        if (out.size() != count)
            return fail("'" + key + "' wants " + std::to_string(count) + " number" + (count == 1 ? "" : "s") +
                        ", got " + std::to_string(out.size()));
        return true;
    }

    bool number(const std::string& key, const std::string& value, double& out, double lo, double hi) {
        std::vector<double> v;
        if (!numbers(key, value, 1, v)) return false;
        if (v[0] < lo || v[0] > hi)
            return fail("'" + key + "' must lie in " + std::to_string(lo) + " .. " + std::to_string(hi));
        out = v[0];
        return true;
    }

    bool triple(const std::string& key, const std::string& value, Triple& out, double lo, double hi) {
        std::vector<double> v;
        if (!numbers(key, value, 3, v)) return false;
        for (double x : v)
            if (x < lo || x > hi)
                return fail("'" + key + "' values must lie in " + std::to_string(lo) + " .. " + std::to_string(hi));
        out = {v[0], v[1], v[2]};
        return true;
    }

    bool header(const std::string& line) {
        size_t close = line.find(']');
        if (close == std::string::npos) return fail("section header without ']'");
        std::string inside = trim(line.substr(1, close - 1));
        std::string rest = trim(line.substr(close + 1));
        if (inside == "grain") {
            if (!rest.empty()) return fail("text after [grain]");
            section = Section::Grain;
            return true;
        }
        if (inside.empty() || inside.find_first_not_of("0123456789") != std::string::npos || inside.size() > 6)
            return fail("section must be [grain] or [<film id>] <name>, got '" + line + "'");
        int id = std::atoi(inside.c_str());
        if (!ids.insert(id).second) return fail("film id " + inside + " appears twice");
        if (rest.empty()) return fail("film " + inside + " has no name after its id");
        FilmLook look;
        look.id = id;
        look.name = rest;
        look.line = lineNumber;
        data.films.push_back(look);
        section = Section::Film;
        return true;
    }

    bool grainKey(const std::string& key, const std::string& value) {
        GrainSettings& g = data.grain;
        if (key == "iso-steps") {
            std::vector<double> v;
            if (!parseNumbers(value, v) || v.empty()) return fail("'iso-steps' wants ISO values");
            g.isoSteps.clear();
            for (double x : v) {
                if (x < 1 || x > 100000 || x != std::floor(x)) return fail("ISO steps are whole numbers 1 .. 100000");
                g.isoSteps.push_back(int(x));
            }
            return true;
        }
        if (key == "texture-size") {
            double v;
            if (!number(key, value, v, 64, 8192)) return false;
            if (v != std::floor(v) || int(v) % 4 != 0) return fail("'texture-size' must be a whole multiple of 4");
            g.textureSize = int(v);
            return true;
        }
        if (key == "strength-at-100") return number(key, value, g.strengthAt100, 0.0, 40.0);
        if (key == "strength-growth") return number(key, value, g.strengthGrowth, 0.0, 2.0);
        if (key == "size-at-100") return number(key, value, g.sizeAt100, 0.1, 10.0);
        if (key == "size-growth") return number(key, value, g.sizeGrowth, 0.0, 2.0);
        if (key == "clump-scale") return number(key, value, g.clumpScale, 1.0, 10.0);
        if (key == "clump-weight") return number(key, value, g.clumpWeight, 0.0, 1.0);
        if (key == "seed") {
            double v;
            if (!number(key, value, v, 0, 1e15)) return false;
            g.seed = uint64_t(v);
            return true;
        }
        return fail("unknown grain key '" + key + "'");
    }

    bool filmKey(const std::string& key, const std::string& value) {
        FilmLook& f = data.films.back();
        if (key == "kind") {
            static const std::map<std::string, FilmKind> kinds = {
                {"identity", FilmKind::Identity},
                {"color", FilmKind::Color},
                {"bw", FilmKind::BlackAndWhite},
                {"color-infrared", FilmKind::ColorInfrared},
                {"bw-infrared", FilmKind::BlackAndWhiteInfrared},
            };
            auto it = kinds.find(value);
            if (it == kinds.end()) return fail("unknown kind '" + value + "'");
            f.kind = it->second;
            return true;
        }
        if (key == "neutral") {
            if (value == "yes") f.neutral = true;
            else if (value == "no") f.neutral = false;
            else return fail("'neutral' is yes or no");
            return true;
        }
        if (key == "exposure") return number(key, value, f.exposure, -3.0, 3.0);
        if (key == "contrast") return number(key, value, f.contrast, 0.2, 8.0);
        if (key == "toe") return number(key, value, f.toe, 1.0, 12.0);
        if (key == "shoulder") return number(key, value, f.shoulder, 0.5, 8.0);
        if (key == "toe-shape") return number(key, value, f.toeShape, 0.5, 8.0);
        if (key == "channel-contrast") return triple(key, value, f.channelContrast, 0.5, 2.0);
        if (key == "black") return triple(key, value, f.black, 0.0, 128.0);
        if (key == "white") return triple(key, value, f.white, 128.0, 255.0);
        if (key == "cast") return triple(key, value, f.cast, 0.5, 2.0);
        if (key == "saturation") return number(key, value, f.saturation, 0.0, 3.0);
        if (key == "shadows") return triple(key, value, f.shadows, -40.0, 40.0);
        if (key == "highlights") return triple(key, value, f.highlights, -40.0, 40.0);
        if (key == "foliage") return number(key, value, f.foliage, 0.0, 10.0);
        if (key == "crosstalk") {
            std::vector<double> v;
            if (!numbers(key, value, 9, v)) return false;
            for (int row = 0; row < 3; ++row) {
                double sum = v[row * 3] + v[row * 3 + 1] + v[row * 3 + 2];
                if (sum <= 0.1) return fail("each crosstalk row must sum to a positive value");
                for (int c = 0; c < 3; ++c) f.crosstalk[row * 3 + c] = v[row * 3 + c] / sum;
            }
            return true;
        }
        if (key == "mix") {
            Triple m;
            if (!triple(key, value, m, -2.0, 3.0)) return false;
            double sum = m[0] + m[1] + m[2];
            if (sum <= 0.1) return fail("'mix' must sum to a positive value");
            f.mix = {m[0] / sum, m[1] / sum, m[2] / sum};
            return true;
        }
        if (key == "tone") {
            std::istringstream in(value);
            std::string name;
            double strength = 1.0;
            in >> name;
            Triple e;
            if (namedTone(name, e)) {
                std::string rest;
                if (in >> rest) {
                    std::vector<double> v;
                    if (!parseNumbers(rest, v) || v.size() != 1 || v[0] < 0 || v[0] > 2)
                        return fail("'tone' strength must be a number 0 .. 2");
                    strength = v[0];
                }
                for (int c = 0; c < 3; ++c) f.tone[c] = 1.0 + strength * (e[c] - 1.0);
                return true;
            }
            return triple(key, value, f.tone, 0.5, 2.0);
        }
        return fail("unknown film key '" + key + "'");
    }

    bool line(const std::string& raw) {
        std::string text = raw;
        size_t comment = text.find_first_of(";#");
        if (comment != std::string::npos) text.erase(comment);
        text = trim(text);
        if (text.empty()) return true;
        if (text[0] == '[') return header(text);
        size_t eq = text.find('=');
        if (eq == std::string::npos) return fail("expected 'key = value', got '" + text + "'");
        std::string key = trim(text.substr(0, eq));
        std::string value = trim(text.substr(eq + 1));
        if (value.empty()) return fail("'" + key + "' has no value");
        switch (section) {
        case Section::None: return fail("'" + key + "' before any section");
        case Section::Grain: return grainKey(key, value);
        case Section::Film: return filmKey(key, value);
        }
        return false;
    }
};

} // namespace

const FilmLook* FilmData::find(int id) const {
    for (const FilmLook& f : films)
        if (f.id == id) return &f;
    return nullptr;
}

bool parseFilmData(const std::string& text, const std::string& fileName, FilmData& out, std::string* error) {
    out = FilmData{};
    Parser parser(fileName, out, error);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        ++parser.lineNumber;
        if (!parser.line(line)) return false;
    }
    if (out.films.empty()) return parser.fail("no films");
    if (out.grain.isoSteps.empty()) return parser.fail("no [grain] iso-steps");
    return true;
}

bool readFilmData(const std::string& path, FilmData& out, std::string* error) {
    auto text = readWholeFile(path);
    if (!text) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    return parseFilmData(*text, path, out, error);
}

const char* kindName(FilmKind kind) {
    switch (kind) {
    case FilmKind::Identity: return "identity";
    case FilmKind::Color: return "color";
    case FilmKind::BlackAndWhite: return "bw";
    case FilmKind::ColorInfrared: return "color-infrared";
    case FilmKind::BlackAndWhiteInfrared: return "bw-infrared";
    }
    return "?";
}

} // namespace halvane::filmgen
