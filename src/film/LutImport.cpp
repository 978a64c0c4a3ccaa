#include "film/LutImport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "platform/AtomicFile.h"
#include "platform/image/ImageCodec.h"

namespace halvane {

namespace {

void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> tokens(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isSpace(s[i])) ++i;
        size_t start = i;
        while (i < s.size() && !isSpace(s[i])) ++i;
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

// A finite decimal number taking the whole token.
bool parseFinite(std::string_view token, double* out) {
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    if (token.empty()) return false;
    double value = 0;
    auto r = std::from_chars(token.data(), token.data() + token.size(), value);
    if (r.ec != std::errc() || r.ptr != token.data() + token.size() || !std::isfinite(value)) return false;
    *out = value;
    return true;
}

// Three finite numbers separated by blanks, and nothing else; no allocation,
// as a large lookup has millions of these lines.
bool parseEntry(std::string_view line, double* v) {
    const char* p = line.data();
    const char* end = p + line.size();
    for (int k = 0; k < 3; ++k) {
        while (p < end && isSpace(*p)) ++p;
        if (p < end && *p == '+') ++p;
        auto r = std::from_chars(p, end, v[k]);
        if (r.ec != std::errc() || !std::isfinite(v[k])) return false;
        p = r.ptr;
        if (p < end && !isSpace(*p)) return false;
    }
    return p == end;
}

bool parseWholeNumber(std::string_view token, int* out) {
    int value = 0;
    auto r = std::from_chars(token.data(), token.data() + token.size(), value);
    if (r.ec != std::errc() || r.ptr != token.data() + token.size()) return false;
    *out = value;
    return true;
}

// A keyword line, as opposed to an entry: its first word is no number at
// all ("nan" and "inf" are numbers, refused later as not finite).
bool isKeywordLine(std::string_view line) {
    std::string_view first = line.substr(0, std::min(line.size(), line.find_first_of(" \t")));
    if (!first.empty() && first.front() == '+') first.remove_prefix(1);
    double value = 0;
    auto r = std::from_chars(first.data(), first.data() + first.size(), value);
    return r.ec == std::errc::invalid_argument && !first.empty() &&
           ((first[0] >= 'A' && first[0] <= 'Z') || (first[0] >= 'a' && first[0] <= 'z') || first[0] == '_');
}

std::string lineText(size_t line) { return "line " + std::to_string(line) + ": "; }

// Where an input level falls on the cube's lattice: the lower index and the
// fraction towards the next.
struct Position {
    int index;
    double fraction;
};

Position latticePosition(double value, double lo, double hi, int size) {
    double u = std::clamp((value - lo) / (hi - lo), 0.0, 1.0) * double(size - 1);
    // Lattices that line up (64 on 64) copy exactly rather than blend by 1e-15.
    const double nearest = std::round(u);
    if (std::abs(u - nearest) < 1e-9) u = nearest;
    int index = std::min(int(u), size - 2);
    return {index, u - double(index)};
}

} // namespace

std::optional<LutImport::Cube> LutImport::parseCubeText(std::string_view text, std::string* error) {
    if (text.find('\0') != std::string_view::npos) {
        setError(error, "not a .cube lookup: the file holds binary data");
        return std::nullopt;
    }
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    Cube cube;
    bool sawSize = false;
    bool inData = false;
    size_t expected = 0;
    size_t entries = 0;
    size_t lineNumber = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNumber;
        if (line.empty() || line.front() == '#') continue;

        if (isKeywordLine(line)) {
            const std::string_view key = tokens(line)[0];
            // A comment may follow a keyword's values (not a title's: it is quoted).
            const std::vector<std::string_view> t =
                tokens(key == "TITLE" ? line : trim(line.substr(0, line.find('#'))));
            if (key == "TITLE") {
                // The title is quoted and may hold anything, a '#' included.
                std::string_view rest = trim(line.substr(5));
                if (rest.size() >= 2 && rest.front() == '"') {
                    size_t close = rest.find('"', 1);
                    rest = close == std::string_view::npos ? rest.substr(1) : rest.substr(1, close - 1);
                }
                cube.title = std::string(rest);
                continue;
            }
            if (inData) {
                setError(error, lineText(lineNumber) + "\"" + std::string(key) + "\" after the lookup's entries");
                return std::nullopt;
            }
            if (key == "LUT_1D_SIZE") {
                setError(error, "a 1D lookup: only 3D lookups (LUT_3D_SIZE) can be imported");
                return std::nullopt;
            }
            if (key == "LUT_3D_SIZE") {
                int size = 0;
                if (sawSize || t.size() != 2 || !parseWholeNumber(t[1], &size)) {
                    setError(error, lineText(lineNumber) + "a bad LUT_3D_SIZE");
                    return std::nullopt;
                }
                if (size < kMinCubeSize || size > kMaxCubeSize) {
                    setError(error, "LUT_3D_SIZE " + std::to_string(size) + " is out of range (" +
                                        std::to_string(kMinCubeSize) + " to " + std::to_string(kMaxCubeSize) + ")");
                    return std::nullopt;
                }
                sawSize = true;
                cube.size = size;
                expected = size_t(size) * size_t(size) * size_t(size);
                cube.rgb.reserve(expected * 3);
                continue;
            }
            if (key == "DOMAIN_MIN" || key == "DOMAIN_MAX" || key == "LUT_3D_INPUT_RANGE") {
                const size_t count = key == "LUT_3D_INPUT_RANGE" ? 2 : 3;
                double v[3] = {0, 0, 0};
                bool ok = t.size() == count + 1;
                for (size_t i = 0; ok && i < count; ++i) ok = parseFinite(t[i + 1], &v[i]);
                if (!ok) {
                    setError(error, lineText(lineNumber) + "a bad " + std::string(key));
                    return std::nullopt;
                }
                if (key == "DOMAIN_MIN") cube.domainMin = {v[0], v[1], v[2]};
                else if (key == "DOMAIN_MAX") cube.domainMax = {v[0], v[1], v[2]};
                else cube.domainMin = {v[0], v[0], v[0]}, cube.domainMax = {v[1], v[1], v[1]};
                continue;
            }
            // Other programs' keywords before the entries (LUT_1D_INPUT_RANGE,
            // LUT_IN_VIDEO_RANGE, ...) change nothing here.
            continue;
        }

        // An entry: three numbers, a trailing comment allowed.
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = trim(line.substr(0, hash));
        if (!sawSize) {
            setError(error, "not a .cube lookup: entries before any LUT_3D_SIZE");
            return std::nullopt;
        }
        inData = true;
        double v[3];
        if (!parseEntry(line, v)) {
            setError(error, lineText(lineNumber) + "an entry must be three finite numbers");
            return std::nullopt;
        }
        if (++entries > expected) {
            setError(error, "more entries than LUT_3D_SIZE " + std::to_string(cube.size) + " allows (" +
                                std::to_string(expected) + ")");
            return std::nullopt;
        }
        cube.rgb.push_back(float(v[0]));
        cube.rgb.push_back(float(v[1]));
        cube.rgb.push_back(float(v[2]));
    }
    if (!sawSize) {
        setError(error, "not a .cube lookup: no LUT_3D_SIZE");
        return std::nullopt;
    }
    if (entries != expected) {
        setError(error, "LUT_3D_SIZE " + std::to_string(cube.size) + " needs " + std::to_string(expected) +
                            " entries, the file has " + std::to_string(entries));
        return std::nullopt;
    }
    for (int c = 0; c < 3; ++c)
        if (!(cube.domainMax[c] > cube.domainMin[c])) {
            setError(error, "DOMAIN_MAX must be above DOMAIN_MIN in every channel");
            return std::nullopt;
        }
    return cube;
}

namespace {

std::string haldSizeError(int width, int height) {
    return "a Hald lookup must be a square picture of level^3 pixels a side, level " +
           std::to_string(LutImport::kMinHaldLevel) + " to " + std::to_string(LutImport::kMaxHaldLevel) +
           " (the picture is " + std::to_string(width) + " x " + std::to_string(height) + ")";
}

int haldLevel(int width, int height) {
    for (int l = LutImport::kMinHaldLevel; l <= LutImport::kMaxHaldLevel; ++l)
        if (l * l * l == width && width == height) return l;
    return 0;
}

// The n^3 lattice resampled trilinearly onto the 64-level picture; `value`
// gives channel c of the entry with index (b * n + g) * n + r.
template <class Value>
BitmapRef resample(int n, const std::array<double, 3>& lo, const std::array<double, 3>& hi, const Value& value) {
    constexpr int levels = LutImport::kLevels;
    constexpr int columns = 8;
    BitmapRef picture = Bitmap::createUninitialized(levels * columns, levels * (levels / columns));
    if (!picture) return nullptr;

    std::array<std::array<Position, levels>, 3> at;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < levels; ++i) at[c][i] = latticePosition(double(i) / (levels - 1), lo[c], hi[c], n);

    auto lerp = [](double a, double z, double t) { return a + (z - a) * t; };
    const size_t stride = size_t(n);
    for (int b = 0; b < levels; ++b) {
        const Position pb = at[2][b];
        const int tileX = (b % columns) * levels, tileY = (b / columns) * levels;
        for (int g = 0; g < levels; ++g) {
            const Position pg = at[1][g];
            uint8_t* out = picture->pixel(tileX, tileY + g);
            for (int r = 0; r < levels; ++r, out += 4) {
                const Position pr = at[0][r];
                const size_t base = (size_t(pb.index) * stride + size_t(pg.index)) * stride + size_t(pr.index);
                for (int c = 0; c < 3; ++c) {
                    // Along red on the four edges of the cell, then green, then blue.
                    auto along = [&](size_t corner) {
                        return lerp(value(base + corner, c), value(base + corner + 1, c), pr.fraction);
                    };
                    const double lower = lerp(along(0), along(stride), pg.fraction);
                    const double upper = lerp(along(stride * stride), along(stride * stride + stride), pg.fraction);
                    const double v = std::clamp(lerp(lower, upper, pb.fraction), 0.0, 1.0);
                    out[c] = uint8_t(std::lround(v * 255.0));
                }
                out[3] = 255;
            }
        }
    }
    return picture;
}

} // namespace

BitmapRef LutImport::lookupPictureFromCube(const Cube& cube) {
    const int n = cube.size;
    if (n < 2 || cube.rgb.size() != size_t(n) * n * n * 3) return nullptr;
    const float* rgb = cube.rgb.data();
    return resample(n, cube.domainMin, cube.domainMax,
                    [rgb](size_t index, int c) { return double(rgb[index * 3 + size_t(c)]); });
}

BitmapRef LutImport::lookupPictureFromHaldImage(const Bitmap& image, std::string* error) {
    const int level = haldLevel(image.width(), image.height());
    if (level == 0) {
        setError(error, haldSizeError(image.width(), image.height()));
        return nullptr;
    }
    // Premultiplied pixels would not be the lookup's colours.
    const uint8_t* p = image.data();
    for (size_t i = 0; i < image.byteCount(); i += 4)
        if (p[i + 3] != 255) {
            setError(error, "the Hald lookup has transparent pixels");
            return nullptr;
        }
    // The Hald order is the cube's own (red fastest), laid out row by row;
    // read in place, as a level-16 cube would take hundreds of MB as floats.
    static const std::array<double, 256> level8 = [] {
        std::array<double, 256> t {};
        for (int i = 0; i < 256; ++i) t[size_t(i)] = double(i) / 255.0;
        return t;
    }();
    return resample(level * level, {0, 0, 0}, {1, 1, 1},
                    [p](size_t index, int c) { return level8[p[index * 4 + size_t(c)]]; });
}

BitmapRef LutImport::lookupPictureFromBytes(std::string_view bytes, std::string* error, std::string* title) {
    if (bytes.empty()) {
        setError(error, "the file is empty");
        return nullptr;
    }
    const ImageFormat format = sniffImageFormat(bytes);
    if (format == ImageFormat::Png) {
        // The size first: a small file may claim an enormous picture.
        std::string reason;
        auto info = readImageInfo(bytes, &reason);
        if (!info) {
            setError(error, "the picture cannot be read: " + reason);
            return nullptr;
        }
        if (haldLevel(info->width, info->height) == 0) {
            setError(error, haldSizeError(info->width, info->height));
            return nullptr;
        }
        BitmapRef image = decodeImage(bytes, DecodeOptions {}, &reason);
        if (!image) {
            setError(error, "the picture cannot be read: " + reason);
            return nullptr;
        }
        if (title) title->clear();
        return lookupPictureFromHaldImage(*image, error);
    }
    if (format != ImageFormat::Unknown) {
        setError(error, "a Hald lookup must be a PNG picture (lossless)");
        return nullptr;
    }
    std::optional<Cube> cube = parseCubeText(bytes, error);
    if (!cube) return nullptr;
    BitmapRef picture = lookupPictureFromCube(*cube);
    if (!picture) {
        setError(error, "not enough memory for the lookup");
        return nullptr;
    }
    if (title) *title = cube->title;
    return picture;
}

BitmapRef LutImport::lookupPictureFromFile(const std::string& path, std::string* error, std::string* title) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status)) {
        setError(error, "cannot open " + path + (ec ? ": " + ec.message() : std::string(": no such file")));
        return nullptr;
    }
    if (!fs::is_regular_file(status)) {
        setError(error, path + " is not a file");
        return nullptr;
    }
    const auto size = fs::file_size(path, ec);
    if (ec) {
        setError(error, "cannot read " + path + ": " + ec.message());
        return nullptr;
    }
    if (size > kMaxFileBytes) {
        setError(error, path + " is too large for a lookup (more than " + std::to_string(kMaxFileBytes >> 20) +
                            " MiB)");
        return nullptr;
    }
    std::optional<std::string> bytes = readWholeFile(path);
    if (!bytes) {
        setError(error, "cannot read " + path);
        return nullptr;
    }
    // The file may have grown since it was measured.
    if (bytes->size() > kMaxFileBytes) {
        setError(error, path + " is too large for a lookup");
        return nullptr;
    }
    return lookupPictureFromBytes(*bytes, error, title);
}

} // namespace halvane
