#include "layers/LayerKinds.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <charconv>
#include <set>

#include "film/FilmEngine.h"
#include "foundation/Util.h"
#include "layers/DarkroomBokehLayer.h"
#include "layers/DarkroomContrastLayer.h"
#include "layers/DarkroomCropLayer.h"
#include "layers/DarkroomDateLayer.h"
#include "layers/DarkroomDustLayer.h"
#include "layers/DarkroomExposureLayer.h"
#include "layers/DarkroomFilmLayer.h"
#include "layers/DarkroomHalationLayer.h"
#include "layers/DarkroomHightlightLayer.h"
#include "layers/DarkroomLightLeakLayer.h"
#include "layers/DarkroomSaturationLayer.h"
#include "layers/DarkroomShadowLayer.h"
#include "layers/DarkroomSharpenLayer.h"
#include "layers/DarkroomTemperatureLayer.h"
#include "layers/DarkroomTintLayer.h"
#include "layers/DarkroomVibranceLayer.h"
#include "layers/DarkroomVignetteLayer.h"
#include "layers/Halation.h"
#include "platform/Localization.h"
#include "platform/NumberText.h"
#include "platform/filters/CIVector.h"

namespace halvane {

namespace {

template <class Layer>
std::function<DarkroomLayerRef(LayerEngine*)> maker() {
    return [](LayerEngine* engine) -> DarkroomLayerRef { return std::make_shared<Layer>(engine); };
}

// A filter by name with one float parameter set from the value.
std::function<CIFilterRef(double)> oneFloat(const char* name, const char* key) {
    return [name, key](double value) {
        CIFilterRef filter = CIFilter::filterWithName(name);
        if (filter) filter->setValue(float(value), key);
        return filter;
    };
}

constexpr double kAnyId = double(INT_MAX);

std::vector<LayerKind> makeKinds() {
    std::vector<LayerKind> kinds;
    kinds.push_back({
        .type = kLayerExposure,
        .displayName = "Exposure", // localisable
        .analyticsName = "LAYER_EXPOSURE",
        .toolIcon = "toolbar_exposure",
        .toolOrder = 2,
        .value = {"filtervalue", FieldType::Double, -2.0, 2.0, 0.0},
        .format = ValueFormat::ExposureValue,
        .option = "--exposure",
        .optionStyle = OptionStyle::Value,
        .optionArgument = "EV",
        .optionHelp = "exposure in stops",
        .filter = oneFloat("CIExposureAdjust", "inputEV"),
        .make = maker<DarkroomExposureLayer>(),
    });
    kinds.push_back({
        .type = kLayerContrast,
        .displayName = "Contrast", // localisable
        .analyticsName = "LAYER_CONTRAST",
        .toolIcon = "toolbar_contrast",
        .toolOrder = 3,
        .value = {"filtervalue", FieldType::Double, 0.0, 2.0, 1.0},
        .option = "--contrast",
        .optionStyle = OptionStyle::Value,
        .optionArgument = "V",
        .optionHelp = "contrast (1 = unchanged)",
        .filter = oneFloat("CIColorControls", "inputContrast"),
        .make = maker<DarkroomContrastLayer>(),
    });
    kinds.push_back({
        .type = kLayerVibrance,
        .displayName = "Vibrance", // localisable
        .analyticsName = "LAYER_VIBRANCE",
        .value = {"filtervalue", FieldType::Double, 0.0, 100.0, 0.0},
        .format = ValueFormat::TruncatedInteger,
        .option = "--vibrance",
        .optionStyle = OptionStyle::Value,
        .optionArgument = "V",
        .optionHelp = "vibrance",
        .filter = oneFloat("CIVibrance", "inputAmount"),
        .make = maker<DarkroomVibranceLayer>(),
    });
    kinds.push_back({
        .type = kLayerSaturation,
        .displayName = "Saturation", // localisable
        .analyticsName = "LAYER_SATURATION",
        .toolIcon = "toolbar_saturation",
        .toolOrder = 4,
        .value = {"filtervalue", FieldType::Double, 0.0, 1.0, 1.0},
        .option = "--saturation",
        .optionStyle = OptionStyle::Value,
        .optionArgument = "V",
        .optionHelp = "saturation (1 = unchanged)",
        .filter = oneFloat("CIColorControls", "inputSaturation"),
        .make = maker<DarkroomSaturationLayer>(),
    });
    kinds.push_back({
        .type = kLayerSharpen,
        .displayName = "Sharpen", // localisable
        .analyticsName = "LAYER_SHARPEN",
        .toolIcon = "toolbar_sharpen",
        .toolOrder = 5,
        .value = {"filtervalue", FieldType::Double, 0.0, 1.0, 0.4},
        .band = BandWork::Whole,
        .option = "--sharpen",
        .optionStyle = OptionStyle::Value,
        .optionArgument = "V",
        .optionHelp = "sharpening",
        .filter = oneFloat("CISharpenLuminance", "inputSharpness"),
        .make = maker<DarkroomSharpenLayer>(),
    });
    kinds.push_back({
        .type = kLayerTemperature,
        .displayName = "Temperature", // localisable
        .analyticsName = "LAYER_TEMPERATURE",
        .value = {"filtervalue", FieldType::Double, 2000.0, 9500.0, 6500.0},
        .option = "--temperature",
        .optionStyle = OptionStyle::Value,
        .optionArgument = "K",
        .optionHelp = "white balance in kelvin (6500 = unchanged)",
        .filter =
            [](double value) {
                CIFilterRef filter = CIFilter::filterWithName("CITemperatureAndTint");
                if (filter) filter->setValue(CIVector::vectorWithX(value, 0.0), "inputNeutral");
                return filter;
            },
        .make = maker<DarkroomTemperatureLayer>(),
    });
    kinds.push_back({
        .type = kLayerTint,
        .displayName = "Tint", // localisable
        .analyticsName = "LAYER_TINT",
        .value = {"filtervalue", FieldType::Double, -90.0, 90.0, 0.0},
        .option = "--tint",
        .optionStyle = OptionStyle::Value,
        .optionArgument = "V",
        .optionHelp = "tint, green to magenta",
        .filter =
            [](double value) {
                CIFilterRef filter = CIFilter::filterWithName("CITemperatureAndTint");
                if (filter) filter->setValue(CIVector::vectorWithX(6500.0, value), "inputNeutral");
                return filter;
            },
        .make = maker<DarkroomTintLayer>(),
    });
    kinds.push_back({
        .type = kLayerVignette,
        .displayName = "Vignette", // localisable
        .analyticsName = "LAYER_VIGNETTE",
        .toolIcon = "toolbar_vignette",
        .toolOrder = 6,
        .value = {"filtervalue", FieldType::Double, 0.0, 2.0, 1.0},
        .option = "--vignette",
        .optionStyle = OptionStyle::Value,
        .optionArgument = "R",
        .optionHelp = "vignette radius",
        .filter =
            [](double value) {
                CIFilterRef filter = CIFilter::filterWithName("CIVignette");
                if (!filter) return filter;
                filter->setValue(float(value), "inputRadius");
                filter->setValue(0.75f, "inputIntensity");
                return filter;
            },
        .make = maker<DarkroomVignetteLayer>(),
    });
    kinds.push_back({
        .type = kLayerCrop,
        .displayName = "Crop", // localisable
        .analyticsName = "LAYER_CROP",
        .toolIcon = "toolbar_crop",
        .toolOrder = 1,
        .fields = {{"cropProcRect.origin.x", FieldType::Double, 0.0, 1.0, 0.0},
                   {"cropProcRect.origin.y", FieldType::Double, 0.0, 1.0, 0.0},
                   {"cropProcRect.size.width", FieldType::Double, 0.0, 1.0, 1.0},
                   {"cropProcRect.size.height", FieldType::Double, 0.0, 1.0, 1.0},
                   {"angle", FieldType::Double, -M_PI, M_PI, 0.0},
                   {"croptype", FieldType::IntAsDouble, 0.0, 14.0, 1.0}},
        .placement = Placement::First,
        .band = BandWork::Crop,
        .option = "--crop",
        .optionStyle = OptionStyle::Crop,
        .optionArgument = "X,Y,W,H[@RAD]",
        .optionHelp = "keep this part (fractions, top-left origin), straightened by RAD radians",
        .make = maker<DarkroomCropLayer>(),
    });
    kinds.push_back({
        .type = kLayerFilm,
        .displayName = "Film", // localisable
        .analyticsName = "LAYER_FILM_",
        .fields = {{"filmid", FieldType::Int, 0.0, kAnyId, 0.0}, {"filmiso", FieldType::Int, 0.0, 1e6, 0.0}},
        .dataKey = "filmid",
        .recordData =
            [](LayerInformation& record, const std::string& data) {
                FilmRef film = FilmEngine::getInstance().getFilmWithId(leadingInt(data));
                record.setNumber("filmiso", film ? film->getEffectiveIso() : 0);
            },
        .completeRecord =
            [](LayerInformation& record) {
                record.setNumber("filmiso", DarkroomFilmLayer::isoForRecord(record));
            },
        .placement = Placement::Film,
        .sizedToPicture = true,
        .band = BandWork::Film,
        .option = "--film",
        .optionStyle = OptionStyle::Film,
        .optionArgument = "ID|NAME",
        .optionHelp = "film by catalogue id or name (\"Portra 400\", \"Kodak Tri-X\")",
        .make = maker<DarkroomFilmLayer>(),
        .makeWithData = [](LayerEngine* engine, const std::string& data) -> DarkroomLayerRef {
            return DarkroomFilmLayer::initWithFilm(leadingInt(data), engine);
        },
    });
    kinds.push_back({
        .type = kLayerLightLeak,
        .displayName = "Light Leak", // localisable
        .analyticsName = "LAYER_LIGHT_LEAK",
        .value = {"filtervalue", FieldType::Double, 0.0, 1.0, 1.0},
        .fields = {{"lightleakid", FieldType::Int, 0.0, 21.0, 0.0}},
        .dataKey = "lightleakid",
        .resource = "light_leak_%d",
        .placement = Placement::AfterCrop,
        .editWhenMade = true,
        .sizedToPicture = true,
        .band = BandWork::Texture,
        .option = "--light-leak",
        .optionStyle = OptionStyle::Texture,
        .optionArgument = "N[:S]",
        .optionHelp = "light leak texture N at strength S (0..1, default 1)",
        .make = maker<DarkroomLightLeakLayer>(),
        .makeWithData = [](LayerEngine* engine, const std::string& data) -> DarkroomLayerRef {
            return DarkroomLightLeakLayer::initWithLightLeak(leadingInt(data), engine);
        },
    });
    kinds.push_back({
        .type = kLayerHighlight,
        .displayName = "Highlight", // localisable
        .analyticsName = "LAYER_HIGHLIGHT",
        .toolIcon = "toolbar_highlight",
        .toolOrder = 8,
        .value = {"filtervalue", FieldType::Double, 0.0, 1.0, 1.0},
        .format = ValueFormat::Decimals1,
        .option = "--highlight",
        .optionStyle = OptionStyle::Value,
        .optionArgument = "V",
        .optionHelp = "highlights (1 = unchanged)",
        .filter =
            [](double value) {
                CIFilterRef filter = CIFilter::filterWithName("CIHighlightShadowAdjust");
                if (!filter) return filter;
                filter->setValue(float(value), "inputHighlightAmount");
                filter->setValue(0.0f, "inputShadowAmount");
                return filter;
            },
        .make = maker<DarkroomHightlightLayer>(),
    });
    kinds.push_back({
        .type = kLayerShadow,
        .displayName = "Shadow", // localisable
        .analyticsName = "LAYER_SHADOW",
        .toolIcon = "toolbar_shaddow",
        .toolOrder = 7,
        .value = {"filtervalue", FieldType::Double, 0.0, 1.0, 0.0},
        .format = ValueFormat::Decimals1,
        .option = "--shadow",
        .optionStyle = OptionStyle::Value,
        .optionArgument = "V",
        .optionHelp = "shadows (0 = unchanged)",
        .filter =
            [](double value) {
                CIFilterRef filter = CIFilter::filterWithName("CIHighlightShadowAdjust");
                if (!filter) return filter;
                filter->setValue(1.0f, "inputHighlightAmount");
                filter->setValue(float(value), "inputShadowAmount");
                return filter;
            },
        .make = maker<DarkroomShadowLayer>(),
    });
    kinds.push_back({
        .type = kLayerDust,
        .displayName = "Dust and scratch", // localisable
        .analyticsName = "LAYER_DUST",
        .value = {"filtervalue", FieldType::Double, 0.0, 1.0, 1.0},
        .fields = {{"dustid", FieldType::Int, 0.0, 9.0, 0.0}},
        .dataKey = "dustid",
        .resource = "dust_%d.jpg",
        .editWhenMade = true,
        .sizedToPicture = true,
        .band = BandWork::Texture,
        .option = "--dust",
        .optionStyle = OptionStyle::Texture,
        .optionArgument = "N[:S]",
        .optionHelp = "dust and scratch texture N",
        .make = maker<DarkroomDustLayer>(),
        .makeWithData = [](LayerEngine* engine, const std::string& data) -> DarkroomLayerRef {
            return DarkroomDustLayer::initWithDust(leadingInt(data), engine);
        },
    });
    kinds.push_back({
        .type = kLayerDate,
        .displayName = "Date", // localisable
        .analyticsName = "LAYER_DATE",
        .value = {"filtervalue", FieldType::Double, 0.0, 1.0, 0.0},
        .band = BandWork::Stamp,
        .option = "--date",
        .optionStyle = OptionStyle::Flag,
        .optionHelp = "stamp the photo's date at the bottom right",
        .make = maker<DarkroomDateLayer>(),
    });
    kinds.push_back({
        .type = kLayerBokeh,
        .displayName = "Bokeh", // localisable
        .analyticsName = "LAYER_BOKEH",
        .value = {"filtervalue", FieldType::Double, 0.0, 1.0, 1.0},
        .fields = {{"bokehid", FieldType::Int, 0.0, 16.0, 0.0}},
        .dataKey = "bokehid",
        .resource = "bokeh_%d.jpg",
        .editWhenMade = true,
        .sizedToPicture = true,
        .band = BandWork::Texture,
        .option = "--bokeh",
        .optionStyle = OptionStyle::Texture,
        .optionArgument = "N[:S]",
        .optionHelp = "bokeh texture N",
        .make = maker<DarkroomBokehLayer>(),
        .makeWithData = [](LayerEngine* engine, const std::string& data) -> DarkroomLayerRef {
            return DarkroomBokehLayer::initWithBokeh(leadingInt(data), engine);
        },
    });
    kinds.push_back({
        .type = kLayerHalation,
        .displayName = "Halation", // localisable
        .analyticsName = "LAYER_HALATION",
        .toolIcon = "toolbar_halation",
        .toolOrder = 9,
        .value = {"filtervalue", FieldType::Double, 0.0, 1.0, 0.5},
        .placement = Placement::AfterFilm,
        .band = BandWork::Neighbours,
        .bandMargin = [](int width, int height) { return Halation::marginRows(width, height); },
        .developRows = [](double strength, const uint8_t* in, size_t inRowBytes, int inTop, int inCount, int width,
                          int height, int top, int count, uint8_t* out, size_t outRowBytes) {
            return Halation::develop(in, inRowBytes, inTop, inCount, width, height, strength, top, count, out,
                                     outRowBytes);
        },
        .option = "--halation",
        .optionStyle = OptionStyle::Strength,
        .optionArgument = "S",
        .optionHelp = "red glow around bright lights at strength S (0..1)",
        .make = maker<DarkroomHalationLayer>(),
    });
    return kinds;
}

} // namespace

const std::vector<LayerKind>& LayerKinds::all() {
    static const std::vector<LayerKind> kinds = makeKinds();
    return kinds;
}

const LayerKind* LayerKinds::find(int type) {
    for (const LayerKind& kind : all())
        if (kind.type == type) return &kind;
    return nullptr;
}

std::vector<const LayerKind*> LayerKinds::tools() {
    std::vector<const LayerKind*> tools;
    for (const LayerKind& kind : all())
        if (kind.toolIcon && *kind.toolIcon) tools.push_back(&kind);
    std::stable_sort(tools.begin(), tools.end(),
                     [](const LayerKind* a, const LayerKind* b) { return a->toolOrder < b->toolOrder; });
    return tools;
}

const LayerKind* LayerKinds::forOption(const std::string& option) {
    for (const LayerKind& kind : all())
        if (kind.option && option == kind.option) return &kind;
    return nullptr;
}

std::string LayerKinds::formatValue(ValueFormat format, double value) {
    auto fixed = [](double v, int decimals) {
        if (!std::isfinite(v)) return std::string(std::isnan(v) ? "nan" : (v < 0 ? "-inf" : "inf"));
        char buffer[400];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
        if (result.ec != std::errc()) return std::string();
        return std::string(buffer, result.ptr);
    };
    switch (format) {
    case ValueFormat::Decimals1: return fixed(value, 1);
    case ValueFormat::ExposureValue: return "EV " + fixed(value, 1);
    case ValueFormat::TruncatedInteger: {
        if (std::isnan(value)) return "0";
        const double t = std::trunc(value);
        const long long n = t >= double(INT_MAX) ? INT_MAX : t <= double(INT_MIN) ? INT_MIN : (long long)t;
        return std::to_string(n);
    }
    case ValueFormat::Decimals2: break;
    }
    return fixed(value, 2);
}

size_t LayerKinds::insertionIndex(const LayerKind& kind, const std::vector<int>& stack) {
    switch (kind.placement) {
    case Placement::First: return 0;
    case Placement::AfterCrop: return !stack.empty() && stack.front() == kLayerCrop ? 1 : 0;
    case Placement::AfterFilm:
        for (size_t i = stack.size(); i-- > 0;)
            if (stack[i] == kLayerFilm) return i + 1;
        return stack.size();
    case Placement::Film:
        for (size_t i = 0; i < stack.size(); ++i)
            if (const LayerKind* other = find(stack[i]); other && other->placement == Placement::AfterFilm) return i;
        return stack.size();
    case Placement::End: break;
    }
    return stack.size();
}

LayerInformationRef LayerKinds::makeRecord(int type, const std::string& data) {
    const LayerKind* kind = find(type);
    if (!kind) return nullptr;
    auto record = std::make_shared<LayerInformation>();
    record->setString("layerName", localized(kind->displayName));
    record->setNumber("layertype", kind->type);
    record->setString("uuid", Util::createUUID());
    record->setNumber("visible", 1.0);
    record->setNumber("filtervalue", kind->value.defaultValue);
    for (const LayerField& field : kind->fields) record->setNumber(field.key, field.defaultValue);
    if (kind->dataKey) record->setNumber(kind->dataKey, leadingInt(data));
    if (kind->recordData) kind->recordData(*record, data);
    return record;
}

bool LayerKinds::completeRecord(LayerInformation& record) {
    const LayerKind* kind = find(record.getInt("layertype"));
    if (!kind) return false;
    if (kind->completeRecord) kind->completeRecord(record);
    record.setNumber("visible", record.getBool("visible", true) ? 1.0 : 0.0);
    std::vector<LayerField> numbers = kind->fields;
    numbers.insert(numbers.begin(), kind->value);
    for (const LayerField& field : numbers) {
        if (field.type == FieldType::Double) record.setNumber(field.key, record.getDouble(field.key, field.defaultValue));
        else record.setNumber(field.key, record.getInt(field.key, int(field.defaultValue)));
    }
    return true;
}

std::vector<std::string> LayerKinds::checkRecord(const LayerInformation& record) {
    std::vector<std::string> problems;
    const LayerKind* kind = find(record.getInt("layertype"));
    if (!kind) {
        problems.push_back("no layer kind has the code " + std::to_string(record.getInt("layertype")));
        return problems;
    }
    std::set<std::string> known{"layerName", "layertype", "uuid", "visible"};
    std::vector<LayerField> numbers = kind->fields;
    numbers.insert(numbers.begin(), kind->value);
    for (const char* key : {"layerName", "uuid"})
        if (!record.getString(key)) problems.push_back(std::string("no ") + key);
    if (!record.has("visible")) problems.push_back("no visible");
    for (const LayerField& field : numbers) {
        known.insert(field.key);
        const std::optional<double> value = record.getNumber(field.key);
        if (!value) {
            problems.push_back(std::string("no ") + field.key);
        } else if (!std::isfinite(*value)) {
            problems.push_back(std::string(field.key) + " is not a number");
        } else if (*value < field.minValue || *value > field.maxValue) {
            problems.push_back(std::string(field.key) + " lies outside " + formatValue(ValueFormat::Decimals2, field.minValue) +
                               ".." + formatValue(ValueFormat::Decimals2, field.maxValue));
        }
    }
    for (const auto& [key, value] : record.getKeyvalues())
        if (!known.count(key) && !std::holds_alternative<BitmapRef>(value))
            problems.push_back("a key no " + std::string(kind->displayName) + " layer has: " + key);
    return problems;
}

LayerInformationRef LayerKinds::addToRecords(std::vector<LayerInformationRef>& records, int type,
                                             const std::string& data) {
    const LayerKind* kind = find(type);
    if (!kind) return nullptr;
    LayerInformationRef last;
    for (const LayerInformationRef& record : records) {
        if (!record || record->getInt("layertype") != type) continue;
        // As a picker reuses the layers of its kind: shown again, given the data.
        record->setNumber("visible", 1.0);
        if (kind->dataKey) record->setNumber(kind->dataKey, leadingInt(data));
        if (kind->recordData) kind->recordData(*record, data);
        last = record;
    }
    if (last) return last;
    LayerInformationRef record = makeRecord(type, data);
    std::vector<int> stack;
    for (const LayerInformationRef& r : records) stack.push_back(r ? r->getInt("layertype") : 0);
    records.insert(records.begin() + long(insertionIndex(*kind, stack)), record);
    return record;
}

} // namespace halvane
