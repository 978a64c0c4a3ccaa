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
    bool tooLarge = false;
    std::optional<std::string> bytes = readRegularFile(path, kMaxFileBytes, nullptr, &tooLarge);
    if (!bytes) return std::nullopt;
    SettingsParser parser = parseBytes(*bytes, path);
    if (tooLarge && parser.error_.empty()) parser.error_ = "larger than a settings file can be";
    return parser;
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
        result.recoverEntries(bytes);
    }
    return result;
}

void SettingsParser::recoverEntries(std::string_view bytes) {
    // The file is one element per line, each complete in itself: every one
    // that is still whole is read on its own, in file order.
    constexpr std::string_view kStart = "<setting ";
    constexpr size_t kLongestEntry = 64 * 1024;
    XmlHandlers handlers;
    handlers.startElement = [this](const std::string& name, const XmlAttributes& attributes) {
        startElement(name, attributes);
    };
    handlers.refuseDoctype = true;
    size_t at = bytes.find(kStart);
    while (at != std::string_view::npos) {
        const size_t end = bytes.find('>', at);
        if (end == std::string_view::npos) break;
        const size_t next = bytes.find(kStart, at + 1);
        // Another entry starting before this one ends means this one is cut.
        if ((next == std::string_view::npos || next > end) && end - at < kLongestEntry && bytes[end - 1] == '/')
            parseXml(bytes.substr(at, end + 1 - at), handlers);
        at = next;
    }
}

} // namespace halvane
