#pragma once

#include <optional>
#include <string>
#include <vector>

namespace halvane {

// One layer asked for on the command line, in the order given.
struct LayerRequest {
    int layerType = 0;          // the engine's layer codes
    std::string filterData;     // film id or texture number, as text
    std::optional<double> value;
    // Crop: fractions of the picture, top-left origin, and an angle in radians.
    double cropX = 0, cropY = 0, cropWidth = 1, cropHeight = 1, cropAngle = 0;
};

enum class OutputFormat { Settings, Jpeg, Png };

struct DevelopOptions {
    std::string film;           // id or name, resolved against the catalogue
    std::optional<int> filmIso; // the film's ISO instead of the catalogue's
    bool noGrain = false;
    std::string printFile;      // a stored edit to start from: print XML or a library sidecar
    std::string editOf;         // a library photo whose stored edit is developed from its kept original
    std::vector<LayerRequest> layers;
    bool date = false;
    bool yearFirst = false;
    OutputFormat format = OutputFormat::Settings;
    std::optional<double> jpegQuality;
    std::string savePrint;
    std::string output;
    std::vector<std::string> inputs;
    bool quiet = false;

    bool help = false;
    bool listFilms = false;
    std::string exportLutFilm;
    std::string exportLutFile;
    // A look from another program added as a custom film, or one taken away.
    std::string importLutFile;
    std::string importName;
    int importIso = 400;
    std::string importGroup = "Color";
    std::string removeFilm;
};

// Reads the arguments (without the program name); on a mistake gives nothing
// and says what is wrong in `error`.
std::optional<DevelopOptions> parseDevelopOptions(const std::vector<std::string>& args, std::string* error);

const char* developUsage();

} // namespace halvane
