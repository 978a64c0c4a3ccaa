#include "print/PrintParser.h"

#include <map>
#include <string>

#include "platform/Log.h"
#include "platform/NumberText.h"
#include "platform/XmlReader.h"

namespace halvane {

namespace {

enum class Kind { Text, Double, Int, IntAsDouble, Bool };

// How each known key is read. Keys of layer kinds this program does not make
// are still kept, so they survive a reopen and are written back.
const std::map<std::string, Kind>& keyKinds() {
    static const std::map<std::string, Kind> kinds = {
        {"uuid", Kind::Text},
        {"layerName", Kind::Text},
        {"visible", Kind::Text},
        {"markerFileName", Kind::Text},
        {"smallMaskImagePath", Kind::Text},
        {"filtervalue", Kind::Double},
        {"cropProcRect.origin.x", Kind::Double},
        {"cropProcRect.origin.y", Kind::Double},
        {"cropProcRect.size.width", Kind::Double},
        {"cropProcRect.size.height", Kind::Double},
        {"angle", Kind::Double},
        {"brightness", Kind::Double},
        {"blurValue", Kind::Double},
        {"alpha", Kind::Double},
        {"layertype", Kind::Int},
        {"filmid", Kind::Int},
        {"dustid", Kind::Int},
        {"lightleakid", Kind::Int},
        {"bokehid", Kind::Int},
        {"baseTimeFirstStrip", Kind::Int},
        {"contrast", Kind::Int},
        {"stripPosition", Kind::Int},
        {"blurMaskValue", Kind::Int},
        {"ToneEngine.TonePosition", Kind::Int},
        {"croptype", Kind::IntAsDouble},
        {"userHasDrawnInMask", Kind::Bool},
    };
    return kinds;
}

} // namespace

std::unique_ptr<PrintParser> PrintParser::parseXMLFromData(const std::optional<std::string_view>& data) {
    if (!data) return nullptr;
    auto parser = std::make_unique<PrintParser>();
    XmlHandlers handlers;
    handlers.startElement = [p = parser.get()](const std::string& name, const XmlAttributes& attributes) {
        auto it = attributes.find("value");
        p->startElement(name, it == attributes.end() ? nullptr : &it->second);
    };
    handlers.endElement = [p = parser.get()](const std::string& name) { p->endElement(name); };
    std::string error;
    if (!parseXml(*data, handlers, &error)) Log::format("Error parsing document, ERROR=%s", error.c_str());
    return parser;
}

void PrintParser::startElement(const std::string& name, const std::string* value) {
    static const std::string empty;
    const std::string& text = value ? *value : empty;
    if (name == "print") {
        currentPrint_ = std::make_shared<Print>();
        prints_.push_back(currentPrint_);
        return;
    }
    if (name == "layerinformation") {
        currentLayerInformation_ = std::make_shared<LayerInformation>();
        return;
    }
    if (name == "width" || name == "height") {
        if (!currentPrint_) return;
        if (name == "width") currentPrint_->setWidth(leadingInt(text));
        else currentPrint_->setHeight(leadingInt(text));
        return;
    }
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
    if (name != "layerinformation" || !currentLayerInformation_) return;
    // A record outside any print has nowhere to go.
    if (currentPrint_) currentPrint_->getLayerInformationArray().push_back(currentLayerInformation_);
    currentLayerInformation_.reset();
}

} // namespace halvane
