#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace halvane::filmgen {

using Triple = std::array<double, 3>;

enum class FilmKind {
    Identity,              // the photograph as it is
    Color,                 // colour negative, slide and instant
    BlackAndWhite,         // one silver image from a spectral channel mix
    ColorInfrared,         // false colour: infrared, red and green records as red, green and blue
    BlackAndWhiteInfrared, // silver image of the infrared record
};

// One film's look as written in the data file. Every number has a neutral
// default, so a record only names what makes the stock what it is.
struct FilmLook {
    int id = -1;
    std::string name; // "Manufacturer Filmname", for people reading the file
    int line = 0;     // where the record starts in the data file
    FilmKind kind = FilmKind::Color;
    bool neutral = false; // greys stay grey

    // Characteristic curve, in stops of exposure around mid-grey.
    double exposure = 0.0;  // output mid-grey, in stops brighter (+) or darker (-)
    double contrast = 1.0;  // slope of the straight part (log output per log exposure)
    double toe = 6.0;       // stops of shadow range below mid-grey before exposure turns linear
    double shoulder = 1.5;  // sharpness of the highlight roll-off: 1 early and gentle, 4 late and abrupt
    double toeShape = 1.5;  // the same for the roll-off into black
    Triple channelContrast{1.0, 1.0, 1.0}; // per dye layer; unequal values give colour crossover
    Triple black{0.0, 0.0, 0.0};           // output black, 8-bit levels (lifted: faded, instant)
    Triple white{255.0, 255.0, 255.0};     // output white, 8-bit levels

    // Colour.
    std::array<double, 9> crosstalk{1, 0, 0, 0, 1, 0, 0, 0, 1}; // rows scaled to sum 1
    Triple cast{1.0, 1.0, 1.0};       // white-balance gains on exposure, brightness kept
    double saturation = 1.0;          // dye-image saturation, applied to log exposure
    Triple shadows{0.0, 0.0, 0.0};    // split toning: tint of the shadows, 8-bit levels
    Triple highlights{0.0, 0.0, 0.0}; // split toning: tint of the highlights, 8-bit levels

    // Black and white and infrared.
    Triple mix{0.2126, 0.7152, 0.0722}; // spectral sensitivity as a channel mix, scaled to sum 1
    double foliage = 0.0;               // infrared: how much brighter green vegetation records
    Triple tone{1.0, 1.0, 1.0};         // toning of the silver image: per-channel exponent on grey
};

// How the grain textures are made (the [grain] section).
struct GrainSettings {
    std::vector<int> isoSteps;    // ISO values the film controls offer
    int textureSize = 1024;       // full-scale texture, square, a multiple of 4
    double strengthAt100 = 4.0;   // standard deviation in 8-bit levels at ISO 100
    double strengthGrowth = 0.42; // strength grows as (ISO/100)^growth
    double sizeAt100 = 0.7;       // radius (Gaussian sigma) of the fine grain in pixels at ISO 100
    double sizeGrowth = 0.28;     // size grows as (ISO/100)^growth
    double clumpScale = 2.6;      // clumps are this many times larger than single grains
    double clumpWeight = 0.45;    // share of the clumps in the texture
    uint64_t seed = 1;
};

struct FilmData {
    std::vector<FilmLook> films; // in file order
    GrainSettings grain;

    const FilmLook* find(int id) const;
};

// Reads the data file; false with "file:line: reason" for anything it does not
// understand, so a typo in a look never passes silently.
bool parseFilmData(const std::string& text, const std::string& fileName, FilmData& out, std::string* error);
bool readFilmData(const std::string& path, FilmData& out, std::string* error);

const char* kindName(FilmKind kind);

} // namespace halvane::filmgen
