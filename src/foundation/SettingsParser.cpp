#include "foundation/SettingsParser.h"

#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/XmlReader.h"

namespace halvane {

std::optional<SettingsParser> SettingsParser::parseSavedSettingsFromDisk() {
    return parseSavedSettingsFromFile(Paths::documentsFolder() + "/settings.xml");
}

std::optional<SettingsParser> SettingsParser::parseSavedSettingsFromFile(const std::string& path) {
    std::optional<std::string> bytes = readWholeFile(path);
    if (!bytes) return std::nullopt;
    return parseBytes(*bytes, path);
}

void SettingsParser::startElement(const std::string& name, const XmlAttributes& attributes) {
    if (name != "setting") return;
    auto key = attributes.find("key");
    if (key == attributes.end()) return;
    auto value = attributes.find("value");
    // An entry without a value takes the key away, as storing "no value" does.
    if (value != attributes.end()) dictionary_[key->second] = value->second;
    else dictionary_.erase(key->second);
}

SettingsParser SettingsParser::parseBytes(std::string_view bytes, const std::string& sourceName) {
    SettingsParser result;
    XmlHandlers handlers;
    handlers.startElement = [&result](const std::string& name, const XmlAttributes& attributes) {
        result.startElement(name, attributes);
    };
    std::string error;
    if (!parseXml(bytes, handlers, &error)) {
        result.error_ = error.empty() ? std::string("unreadable XML") : error;
        Log::message(sourceName + ": " + result.error_);
    }
    return result;
}

} // namespace halvane
