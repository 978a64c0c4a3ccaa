#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "layers/DarkroomLayer.h"
#include "layers/LayerInformation.h"
#include "platform/filters/CIFilter.h"

namespace halvane {

// How a number of a kind's record is read from a print and how far it goes.
enum class FieldType { Int, Double, IntAsDouble };

struct LayerField {
    const char* key;
    FieldType type;
    double minValue;
    double maxValue;
    double defaultValue;
};

// How the slider shows a kind's value.
enum class ValueFormat { Decimals2, Decimals1, ExposureValue, TruncatedInteger };

// Where a new layer of the kind goes in the stack.
enum class Placement {
    End,        // after every layer
    First,      // before every layer
    AfterCrop,  // first, or right after a crop at the front
    AfterFilm,  // right after the last film layer, else at the end
    Film,       // at the end, but ahead of layers placed AfterFilm
};

// How a kind is developed a band of rows at a time.
enum class BandWork {
    Pixels,      // pixel by pixel from its recipe
    Film,        // its look, with the grain made band by band
    Texture,     // its texture screened over, sized band by band
    Neighbours,  // reads rows around each band: bandMargin of them
    Whole,       // only whole (reads neighbours without a known margin)
    Crop,        // cuts the source rows (first and straight only)
    Stamp,       // drawn after the development
};

// What halvane-develop takes for a kind.
enum class OptionStyle {
    None,
    Value,     // --option V
    Strength,  // --option S, 0..1
    Texture,   // --option N[:S]
    Film,      // --film ID|NAME
    Crop,      // --crop X,Y,W,H[@RADIANS]
    Flag,      // --option
};

// One kind of darkroom layer: everything the engine, the print, the tools
// bar, the pickers, the command line and the band chain know of it.
struct LayerKind {
    int type = 0;
    const char* displayName = "";
    const char* analyticsName = "";
    // The tools bar's icon, and the place among its buttons; empty: no button.
    const char* toolIcon = "";
    int toolOrder = 0;
    // The slider's value, stored as "filtervalue".
    LayerField value{"filtervalue", FieldType::Double, 0.0, 1.0, 0.5};
    ValueFormat format = ValueFormat::Decimals2;
    // The kind's own record keys, beyond those every layer writes.
    std::vector<LayerField> fields;
    // The key a picker's or command line's data (film id, texture number) sets.
    const char* dataKey = nullptr;
    // Texture kinds: the resource of texture number N ("%d" is N).
    const char* resource = nullptr;
    // Keys a new record takes from the data besides dataKey (a film's ISO).
    std::function<void(LayerInformation& record, const std::string& data)> recordData;
    // Keys a stored record lacks that the kind works out from the others (a
    // film's ISO from the catalogue).
    std::function<void(LayerInformation& record)> completeRecord;
    Placement placement = Placement::End;
    // Made in edit mode, so a picker's cancel can go back.
    bool editWhenMade = false;
    // Makes grain or a texture at the size of the picture it works on.
    bool sizedToPicture = false;
    BandWork band = BandWork::Pixels;
    // Rows read above and below each band, for a picture of this size.
    std::function<int(int width, int height)> bandMargin;
    // A Neighbours kind's work on rows at the value: output rows [top, top +
    // count) of a width x height picture from input rows [inTop, inTop +
    // inCount), which take in bandMargin rows around them.
    std::function<bool(double value, const uint8_t* in, size_t inRowBytes, int inTop, int inCount, int width,
                       int height, int top, int count, uint8_t* out, size_t outRowBytes)>
        developRows;
    const char* option = nullptr;
    OptionStyle optionStyle = OptionStyle::None;
    const char* optionArgument = "";
    const char* optionHelp = "";
    // The one filter a plain adjustment is, set from the value; nothing for
    // kinds with a class of their own.
    std::function<CIFilterRef(double value)> filter;
    // A plain layer of the kind, as a rebuilt stack makes it.
    std::function<DarkroomLayerRef(LayerEngine* engine)> make;
    // A layer for a picker's choice; without it: make, then the data.
    std::function<DarkroomLayerRef(LayerEngine* engine, const std::string& data)> makeWithData;
};

// The registry of layer kinds: the one place a kind is declared.
class LayerKinds {
public:
    static const std::vector<LayerKind>& all();
    // Nothing for a code no kind has.
    static const LayerKind* find(int type);
    // The kinds with a tools bar button, in the bar's order.
    static std::vector<const LayerKind*> tools();
    // The kind behind a command-line option, or nothing.
    static const LayerKind* forOption(const std::string& option);

    static std::string formatValue(ValueFormat format, double value);
    // Where a layer of the kind goes in a stack of these codes.
    static size_t insertionIndex(const LayerKind& kind, const std::vector<int>& stack);

    // The record a new layer of the kind stores, made without an engine: the
    // keys every layer writes, the kind's own at their defaults, and the
    // picker's data. Nothing for an unknown code.
    static LayerInformationRef makeRecord(int type, const std::string& data = "");
    // A stored record brought to the form a layer of its kind writes it in:
    // missing keys at their defaults, numbers read as the kind reads them.
    // False for an unknown code.
    static bool completeRecord(LayerInformation& record);
    // What is wrong with a record (unknown kind, a missing or foreign key, a
    // number that is not finite or out of its range); empty when nothing.
    static std::vector<std::string> checkRecord(const LayerInformation& record);

    // Adds a layer of the kind to a stack of records as the engine adds one
    // from a picker: every record of the kind takes the data and shows again
    // and the last of them is returned; without one, a new record goes where
    // the kind's placement says. Nothing for an unknown code.
    static LayerInformationRef addToRecords(std::vector<LayerInformationRef>& records, int type,
                                            const std::string& data);
};

} // namespace halvane
