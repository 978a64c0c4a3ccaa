/*
 * Reads a stored print from XML through two callbacks: the XML reader calls startElement for each
 * opening tag with its value attribute, and endElement for each closing one. A print element
 * starts the print. A layerinformation element opens a record, which known keys then fill
 * according to their kind in keyKinds; closing that element checks the record and appends it to
 * the print. Any fault goes through refuse, which keeps the first reason. Once a reason is set, no
 * further tag changes anything, and parseXMLFromData drops every print read so far.
 */
#include "print/PrintParser.h"

#include <cmath>
#include <map>
#include <string>

#include "layers/DarkroomCropLayer.h"
#include "layers/DarkroomLayer.h"
#include "layers/LayerKinds.h"

#include "platform/Log.h"
#include "platform/NumberText.h"
#include "platform/XmlReader.h"

namespace halvane {

namespace {

// How a value attribute's text is stored: Text as a string, Bool as 1 or 0, and Int and
// IntAsDouble alike as the leading integer held as a double.
enum class Kind { Text, Double, Int, IntAsDouble, Bool };

// How each known key is read: the keys every layer writes, those of each
// kind in the registry, and keys of layer kinds this program does not make,
// which are still kept so they survive a reopen and are written back.
const std::map<std::string, Kind>& keyKinds() {
    // Built once, on the first call, and shared by every parser after that.
    static const std::map<std::string, Kind> kinds = [] {
        std::map<std::string, Kind> kinds = {
            {"uuid", Kind::Text},
            {"layerName", Kind::Text},
            {"visible", Kind::Text},
            {"filtervalue", Kind::Double},
            {"layertype", Kind::Int},
            {"markerFileName", Kind::Text},
            {"smallMaskImagePath", Kind::Text},
            {"brightness", Kind::Double},
            {"blurValue", Kind::Double},
            {"alpha", Kind::Double},
            {"baseTimeFirstStrip", Kind::Int},
            {"contrast", Kind::Int},
            {"stripPosition", Kind::Int},
            {"blurMaskValue", Kind::Int},
            {"ToneEngine.TonePosition", Kind::Int},
            {"userHasDrawnInMask", Kind::Bool},
        };
        // A registry key replaces a fixed entry of the same name, and any field type other than
        // Int or Double is read as an integer.
        for (const LayerKind& kind : LayerKinds::all())
            for (const LayerField& field : kind.fields)
                kinds[field.key] = field.type == FieldType::Int      ? Kind::Int
                                   : field.type == FieldType::Double ? Kind::Double
                                                                     : Kind::IntAsDouble;
        return kinds;
    }();
    return kinds;
}

} // namespace

std::unique_ptr<PrintParser> PrintParser::parseXMLFromData(const std::optional<std::string_view>& data) {
    if (!data) return nullptr;
    auto parser = std::make_unique<PrintParser>();
    XmlHandlers handlers;
    // A tag without a value attribute passes null, which startElement reads as empty text.
    handlers.startElement = [p = parser.get()](const std::string& name, const XmlAttributes& attributes) {
        auto it = attributes.find("value");
        p->startElement(name, it == attributes.end() ? nullptr : &it->second);
    };
    handlers.endElement = [p = parser.get()](const std::string& name) { p->endElement(name); };
    // A print never declares a document type; entities from one are refused
    // rather than expanded.
    handlers.refuseDoctype = true;
    std::string error;
    if (!parseXml(*data, handlers, &error)) {
        Log::format("Error parsing document, ERROR=%s", error.c_str());
        // What came before the fault is only part of the edit.
        parser->refuse("the stored edit is damaged (" + error + ")");
    }
    // Both the current print and the list are cleared, so no part of a refused edit survives;
    // getPrint checks the error as well.
    if (!parser->error_.empty()) {
        Log::format("Refusing a stored edit: %s", parser->error_.c_str());
        parser->currentPrint_.reset();
        parser->prints_.clear();
    }
    return parser;
}

// Only the first reason is kept; the open record is dropped either way.
void PrintParser::refuse(const std::string& why) {
    if (error_.empty()) error_ = why;
    currentLayerInformation_.reset();
}

// Any number that is infinite or NaN refuses the edit. A crop record must also keep a rectangle
// that overlaps the unit square, with missing sides taken from a default CropRect. For example, x
// 0.5 with width 0.6 passes, while x 1.2 or width 0 is refused.
void PrintParser::checkRecord(const LayerInformation& record) {
    for (const auto& [key, value] : record.getKeyvalues()) {
        const double* number = std::get_if<double>(&value);
        if (number && !std::isfinite(*number)) {
            refuse("the stored edit holds a value for " + key + " that is not a number");
            return;
        }
    }
    if (record.getInt("layertype") != kLayerCrop) return;
    const CropRect whole;
    const double x = record.getDouble("cropProcRect.origin.x", whole.x);
    const double y = record.getDouble("cropProcRect.origin.y", whole.y);
    const double w = record.getDouble("cropProcRect.size.width", whole.width);
    const double h = record.getDouble("cropProcRect.size.height", whole.height);
    // The kept part must overlap the photograph, or nothing would be left.
    const bool hasArea = w > 0 && h > 0 && x < 1 && y < 1 && x + w > 0 && y + h > 0;
    if (!hasArea) refuse("the stored edit crops the photograph to nothing");
}

// Layers are counted among the records already appended to the current print, so 64 appended
// records make the 65th refused as it opens.
void PrintParser::startElement(const std::string& name, const std::string* value) {
    static const std::string empty;
    const std::string& text = value ? *value : empty;
    if (!error_.empty()) return;
    if (name == "print") {
        if (currentPrint_) {
            refuse("the stored edit holds more than one print");
            return;
        }
        currentPrint_ = std::make_shared<Print>();
        prints_.push_back(currentPrint_);
        return;
    }
    if (name == "layerinformation") {
        if (currentPrint_ && currentPrint_->getLayerInformationArray().size() >= kMaxLayers) {
            refuse("the stored edit has more than " + std::to_string(kMaxLayers) +
                   " layers, more than any darkroom makes");
            return;
        }
        currentLayerInformation_ = std::make_shared<LayerInformation>();
        return;
    }
    if (name == "width" || name == "height") {
        if (!currentPrint_) return;
        if (name == "width") currentPrint_->setWidth(leadingInt(text));
        else currentPrint_->setHeight(leadingInt(text));
        return;
    }
    // Unknown names are ignored, and so are known keys that appear outside an open record.
    auto kind = keyKinds().find(name);
    if (kind == keyKinds().end() || !currentLayerInformation_) return;
    LayerInformation& record = *currentLayerInformation_;
    switch (kind->second) {
    case Kind::Text: record.setString(name, text); break;
    case Kind::Double: record.setNumber(name, leadingDouble(text)); break;
    case Kind::Int:
    case Kind::IntAsDouble: record.setNumber(name, double(leadingInt(text))); break;
    case Kind::Bool: record.setNumber(name, leadingBool(text) ? 1.0 : 0.0); break;
    }
}

void PrintParser::endElement(const std::string& name) {
    // Only the close of an open record acts here; moving the record out closes it even when it is
    // then dropped.
    if (!error_.empty() || name != "layerinformation" || !currentLayerInformation_) return;
    LayerInformationRef record = std::move(currentLayerInformation_);
    // A record outside any print has nowhere to go.
    if (!currentPrint_) return;
    checkRecord(*record);
    // A record that checkRecord refuses is not appended.
    if (error_.empty()) currentPrint_->getLayerInformationArray().push_back(record);
}

} // namespace halvane
