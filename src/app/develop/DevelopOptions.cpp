/*
 * Turns the develop tool's arguments into a DevelopOptions and builds its usage text.
 * parseDevelopOptions reads the arguments once from left to right, filling fields and appending
 * one LayerRequest per layer option in the order given. Dashed arguments it does not know by name
 * go to the LayerKinds registry, and the rules that tie options together are checked only after
 * the walk. parseNumber and parseWhole vet every number, and layerOptionLines puts the registry's
 * layer options into developUsage.
 */
#include "app/develop/DevelopOptions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "film/Film.h"
#include "layers/DarkroomLayer.h"
#include "layers/LayerKinds.h"

namespace halvane {

namespace {

// The whole string must be one finite number. from_chars takes no leading '+', so one is skipped
// first; a stop before the end, spaces, inf or nan refuse the text. On refusal *out is left as it
// was. For example, "+1.5" gives 1.5, "1e3" gives 1000, and "1.5x" fails.
bool parseNumber(const std::string& text, double* out) {
    if (text.empty()) return false;
    const char* begin = text.data();
    if (*begin == '+') ++begin;
    double value = 0;
    auto r = std::from_chars(begin, text.data() + text.size(), value);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(value)) return false;
    *out = value;
    return true;
}

// Keeps whole values in 0..1e6 only, which also keeps the int cast in range: "400" and "400.0"
// give 400, while "2.5" and "-1" fail.
bool parseWhole(const std::string& text, int* out) {
    double v = 0;
    if (!parseNumber(text, &v) || v != std::floor(v) || v < 0 || v > 1e6) return false;
    *out = int(v);
    return true;
}

// The layer options' lines of the usage, from the registry.
std::string layerOptionLines() {
    std::string lines;
    for (const LayerKind& kind : LayerKinds::all()) {
        // Kinds without an option are skipped, and so are film, crop and flag styles; --film and
        // --crop have their own lines in the fixed usage text.
        if (!kind.option || kind.optionStyle == OptionStyle::Film || kind.optionStyle == OptionStyle::Crop ||
            kind.optionStyle == OptionStyle::Flag)
            continue;
        // The argument follows a space only when the kind's argument string is non-empty.
        std::string line = std::string("  ") + kind.option + (*kind.optionArgument ? " " : "") + kind.optionArgument;
        // Pads the help to column 24 with at least one space: an 11-character start is padded to
        // 24, and a 30-character one gets a single space.
        line.resize(std::max<size_t>(line.size() + 1, 24), ' ');
        line += kind.optionHelp;
        // Value kinds also show their range, in truncated integers when the kind uses that format
        // and otherwise with one decimal.
        if (kind.optionStyle == OptionStyle::Value)
            line += ", " + LayerKinds::formatValue(kind.format == ValueFormat::TruncatedInteger ? kind.format
                                                                                               : ValueFormat::Decimals1,
                                                   kind.value.minValue) +
                    ".." +
                    LayerKinds::formatValue(kind.format == ValueFormat::TruncatedInteger ? kind.format
                                                                                         : ValueFormat::Decimals1,
                                            kind.value.maxValue);
        lines += line + "\n";
    }
    return lines;
}

} // namespace

const char* developUsage() {
    // Built once on the first call. As a function-local static it is initialised once even across
    // threads, and the returned pointer stays valid for the rest of the run. The registry's lines
    // sit between --edit-of and --crop.
    static const std::string usage = std::string(
           "Usage: halvane-develop [options] -o OUT INPUT...\n"
           "       halvane-develop --edit-of PHOTO [options] -o OUT\n"
           "Develops photographs through a film and darkroom layers at full resolution.\n"
           "Layers are added in the order given (a crop always goes first, a light leak\n"
           "right after it, halation right after the film).\n"
           "\n"
           "  --film ID|NAME        film by catalogue id or name (\"Portra 400\", \"Kodak Tri-X\")\n"
           "  --no-grain            leave the film's grain out\n"
           "  --iso N               the film's ISO (its grain) instead of the catalogue's:\n"
           "                        one of the film controls' steps, 10..3200\n"
           "  --print EDIT          start from a stored edit: print XML or a library\n"
           "                        sidecar (.halvane-originals/NAME.halvane.xml)\n"
           "  --edit-of PHOTO       develop a library photo's stored edit again from its\n"
           "                        kept original (no other inputs)\n"
           ) + layerOptionLines() + std::string(
           "  --crop X,Y,W,H[@RAD]  keep this part (fractions, top-left origin), straightened\n"
           "                        by RAD radians\n"
           "  --date                stamp the photo's date at the bottom right\n"
           "  --year-first          date with the year first\n"
           "  --jpeg [Q]            JPEG at quality Q (0.1..1.0; default: the settings')\n"
           "  --png                 PNG (lossless)\n"
           "  --save-print FILE     also write the edit as print XML\n"
           "  -o OUT                output file for one input, a folder for several\n"
           "  -q, --quiet           no progress bar\n"
           "  --list-films          list the film catalogue (id, group, manufacturer, name, ISO)\n"
           "  --export-lut ID FILE  write a film's lookup as FILE.cube or as a Hald CLUT FILE.png\n"
           "  --import-lut FILE --name NAME [--iso N] [--group color|bw]\n"
           "                        add a .cube or Hald CLUT PNG lookup as a custom film\n"
           "                        (ISO 400 and the colour group unless given)\n"
           "  --remove-film ID|NAME remove a custom film (edits made with it keep its\n"
           "                        colours)\n"
           "  -h, --help            this text\n"
           "\n"
           "Without --jpeg or --png the output file's extension decides (.jpg, .png, .heic,\n"
           ".webp), else the settings.\n"
           "Inputs are never overwritten unless -o names them. Exit code 0 when every\n"
           "input was developed, 1 when one failed, 2 for a usage mistake.\n");
    return usage.c_str();
}

// Returns the options, or nullopt with the message in *error when error is given. Mistakes found
// during the walk fail even with -h present (for example, "-h --iso x"); after a clean walk, -h
// returns at once.
std::optional<DevelopOptions> parseDevelopOptions(const std::vector<std::string>& args, std::string* error) {
    DevelopOptions o;
    bool importDetails = false, nameGiven = false;
    std::optional<int> isoGiven;
    auto fail = [&](const std::string& text) -> std::optional<DevelopOptions> {
        if (error) *error = text;
        return std::nullopt;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Consumes the following argument by moving i forward; at the end of the list it returns
        // false and leaves *out untouched.
        auto next = [&](std::string* out) {
            if (i + 1 >= args.size()) return false;
            *out = args[++i];
            return true;
        };
        std::string value;
        if (a == "-h" || a == "--help") {
            o.help = true;
        } else if (a == "-q" || a == "--quiet") {
            o.quiet = true;
        } else if (a == "--list-films") {
            o.listFilms = true;
        } else if (a == "--export-lut") {
            if (!next(&o.exportLutFilm) || !next(&o.exportLutFile)) return fail("--export-lut needs a film and a file");
        } else if (a == "--import-lut") {
            // An empty file name counts as missing.
            if (!next(&o.importLutFile) || o.importLutFile.empty())
                return fail("--import-lut needs a .cube or Hald CLUT PNG file");
        } else if (a == "--name") {
            if (!next(&o.importName)) return fail("--name needs a name");
            // nameGiven makes --name required by --import-lut; importDetails catches --name or
            // --group given without it.
            importDetails = nameGiven = true;
        } else if (a == "--iso") {
            int iso = 0;
            if (!next(&value) || !parseWhole(value, &iso)) return fail("--iso needs a whole number");
            // The ISO is only kept here, because whether it belongs to a new film or to the
            // developing film depends on --import-lut, which may come later.
            isoGiven = iso;
        } else if (a == "--group") {
            if (!next(&value)) return fail("--group needs color or bw");
            // The value is lower-cased first, so "Colour", "BW" or "B&W" are taken too; the group
            // is stored as "Color" or "Bw".
            std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
            if (value == "color" || value == "colour") o.importGroup = "Color";
            else if (value == "bw" || value == "b&w") o.importGroup = "Bw";
            else return fail("--group is color or bw: " + value);
            importDetails = true;
        } else if (a == "--remove-film") {
            if (!next(&o.removeFilm) || o.removeFilm.empty()) return fail("--remove-film needs an id or a name");
        } else if (a == "--film") {
            if (!next(&o.film) || o.film.empty()) return fail("--film needs an id or a name");
            LayerRequest r;
            r.layerType = kLayerFilm;
            o.layers.push_back(r);  // resolved to an id later
        } else if (a == "--no-grain") {
            o.noGrain = true;
        } else if (a == "--print") {
            if (!next(&o.printFile) || o.printFile.empty()) return fail("--print needs a file");
        } else if (a == "--edit-of") {
            if (!next(&o.editOf) || o.editOf.empty()) return fail("--edit-of needs a photo of the library");
        } else if (a == "--date") {
            // The date layer is added once, however often --date is given.
            if (!o.date) {
                LayerRequest r;
                r.layerType = kLayerDate;
                o.layers.push_back(r);
            }
            o.date = true;
        } else if (a == "--year-first") {
            o.yearFirst = true;
        } else if (a == "--png") {
            o.format = OutputFormat::Png;
        } else if (a == "--jpeg") {
            o.format = OutputFormat::Jpeg;
            double q = 0;
            // The quality is optional: the next argument is taken only when it parses as a number.
            // So "--jpeg 0.8" sets 0.8, "--jpeg a.jpg" leaves a.jpg as an input, and "--jpeg 5"
            // fails instead of becoming an input.
            if (i + 1 < args.size() && parseNumber(args[i + 1], &q)) {
                if (q < 0.1 || q > 1.0) return fail("--jpeg quality must be between 0.1 and 1.0");
                o.jpegQuality = q;
                ++i;
            }
        } else if (a == "--save-print") {
            if (!next(&o.savePrint)) return fail("--save-print needs a file");
        } else if (a == "-o" || a == "--output") {
            if (!next(&o.output)) return fail("-o needs a file or folder");
        } else if (a == "--crop") {
            if (!next(&value)) return fail("--crop needs X,Y,W,H[@RADIANS]");
            LayerRequest r;
            r.layerType = kLayerCrop;
            std::string rect = value;
            auto at = value.find('@');
            if (at != std::string::npos) {
                rect = value.substr(0, at);
                if (!parseNumber(value.substr(at + 1), &r.cropAngle)) return fail("bad crop angle: " + value);
            }
            double v[4];
            size_t start = 0;
            for (int k = 0; k < 4; ++k) {
                // The fourth field runs to the end of the text, so a fifth value fails: in
                // "0,0,1,1,5" the fourth field is "1,5", which is not a number.
                size_t comma = k < 3 ? rect.find(',', start) : rect.size();
                if (comma == std::string::npos || !parseNumber(rect.substr(start, comma - start), &v[k]))
                    return fail("bad crop rectangle: " + value);
                start = comma + 1;
            }
            // Width and height must be above zero, and the 1e-9 allowance lets edges that pass 1.0
            // only by rounding through.
            if (v[0] < 0 || v[1] < 0 || v[2] <= 0 || v[3] <= 0 || v[0] + v[2] > 1.0 + 1e-9 || v[1] + v[3] > 1.0 + 1e-9)
                return fail("the crop rectangle must lie within 0..1: " + value);
            r.cropX = v[0], r.cropY = v[1], r.cropWidth = v[2], r.cropHeight = v[3];
            o.layers.push_back(r);
        } else if (!a.empty() && a[0] == '-' && a.size() > 1) {
            const LayerKind* kind = LayerKinds::forOption(a);
            const OptionStyle style = kind ? kind->optionStyle : OptionStyle::None;
            // Only value, strength and texture styles are taken here; a registry kind of another
            // style is refused as unknown, just like a name the registry lacks.
            const bool known = style == OptionStyle::Value || style == OptionStyle::Strength || style == OptionStyle::Texture;
            if (style == OptionStyle::Value || style == OptionStyle::Strength) {
                double v = 0;
                if (!next(&value) || !parseNumber(value, &v)) return fail(a + " needs a number");
                // Only strength options are held to the kind's range here; value options take any
                // finite number.
                if (style == OptionStyle::Strength && (v < kind->value.minValue || v > kind->value.maxValue))
                    return fail(a + " must be between " + LayerKinds::formatValue(ValueFormat::Decimals1, kind->value.minValue) +
                                " and " + LayerKinds::formatValue(ValueFormat::Decimals1, kind->value.maxValue) + ": " + value);
                LayerRequest r;
                r.layerType = kind->type;
                r.value = v;
                o.layers.push_back(r);
            } else if (style == OptionStyle::Texture) {
                if (!next(&value)) return fail(a + " needs a texture number");
                LayerRequest r;
                r.layerType = kind->type;
                std::string number = value;
                auto colon = value.find(':');
                // The texture argument is N or N:S. For example, "3:0.5" gives texture 3 at
                // strength 0.5; without a colon, value keeps its default. parseWhole followed by
                // to_string turns "03" into "3".
                if (colon != std::string::npos) {
                    number = value.substr(0, colon);
                    double s = 0;
                    if (!parseNumber(value.substr(colon + 1), &s) || s < 0 || s > 1)
                        return fail(a + " strength must be between 0 and 1: " + value);
                    r.value = s;
                }
                int n = 0;
                if (!parseWhole(number, &n)) return fail(a + " needs a texture number: " + value);
                r.filterData = std::to_string(n);
                o.layers.push_back(r);
            }
            if (!known) return fail("unknown option " + a);
        } else {
            // Arguments that are not options are input paths, kept in the order given.
            o.inputs.push_back(a);
        }
    }
    // Help needs none of the checks below.
    if (o.help) return o;
    if (isoGiven) {
        // With a look to import it is the new film's ISO; else the ISO the
        // chosen film develops with, one the film controls offer.
        if (!o.importLutFile.empty()) {
            o.importIso = *isoGiven;
        } else if (o.film.empty()) {
            return fail("--iso goes with --film (or --import-lut)");
        } else if (!Film::isIsoStep(*isoGiven)) {
            std::string steps;
            for (int step : Film::kIsoSteps) steps += (steps.empty() ? "" : ", ") + std::to_string(step);
            return fail("--iso for a film is one of " + steps + ": " + std::to_string(*isoGiven));
        } else {
            o.filmIso = *isoGiven;
        }
    }
    // These checks look at the finished options, so the order in which the options were given does
    // not matter.
    if (!o.printFile.empty() && !o.editOf.empty()) return fail("--print and --edit-of go one at a time");
    if (!o.importLutFile.empty() && !o.removeFilm.empty()) return fail("--import-lut and --remove-film go one at a time");
    if (!o.importLutFile.empty() && !nameGiven) return fail("--import-lut needs --name NAME");
    if (importDetails && o.importLutFile.empty()) return fail("--name and --group go with --import-lut");
    // Listing, exporting, importing and removing films develop nothing, so they need neither
    // inputs nor -o.
    if (o.help || o.listFilms || !o.exportLutFilm.empty() || !o.importLutFile.empty() || !o.removeFilm.empty())
        return o;
    if (!o.editOf.empty()) {
        // The photo names its own input: its kept original.
        if (!o.inputs.empty()) return fail("--edit-of takes no other input photographs");
    } else if (o.inputs.empty()) {
        return fail("no input photographs");
    }
    // Checked last, so a run missing both inputs and -o reports the missing inputs.
    if (o.output.empty()) return fail("no output: give -o OUT");
    return o;
}

} // namespace halvane
