#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/XmlReader.h"

namespace halvane {

// Reads settings.xml: every <setting key="..." value="..." /> element, in
// document order, so a later entry for a key replaces an earlier one. Parsing
// stops at the first fault and keeps what was read before it.
class SettingsParser {
public:
    using Dictionary = std::map<std::string, std::string>;

    // The parser for settings.xml in the documents folder, or nothing when the
    // file does not exist or cannot be read.
    static std::optional<SettingsParser> parseSavedSettingsFromDisk();
    static std::optional<SettingsParser> parseSavedSettingsFromFile(const std::string& path);

    // No settings file is near this size; a larger one is damaged.
    static constexpr size_t kMaxFileBytes = size_t(1) << 20;

    // Parses file bytes. A fault is logged (with `sourceName` in front); the
    // entries read before it are kept, and so is every whole `setting`
    // element found after it.
    static SettingsParser parseBytes(std::string_view bytes, const std::string& sourceName = "settings.xml");

    const Dictionary& getAllKeyValues() const { return dictionary_; }
    Dictionary takeAllKeyValues() { return std::move(dictionary_); }

    // True when the whole input was well-formed.
    bool parsedWithoutError() const { return error_.empty(); }
    // The parser's description of the fault, empty when there was none.
    const std::string& errorDescription() const { return error_; }

private:
    SettingsParser() = default;
    void startElement(const std::string& name, const XmlAttributes& attributes);
    void recoverEntries(std::string_view bytes);

    Dictionary dictionary_;
    std::string error_;
};

} // namespace halvane
