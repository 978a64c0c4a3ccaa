#pragma once

#include <string>
#include <vector>

#include "TextScanner.h"

namespace halvane::texts {

// The context every text of the program lives in.
inline constexpr const char* kContext = "Halvane";

// One message of a Qt Linguist file.
struct TsMessage {
    std::string source;
    std::string translation;
    // "" (finished), "unfinished", "vanished" or "obsolete".
    std::string type;
    std::vector<TextLocation> locations;

    bool finished() const { return type.empty() && !translation.empty(); }
};

struct TsFile {
    std::string language;  // e.g. "sv_SE", "zh_CN"
    std::vector<TsMessage> messages;

    const TsMessage* find(const std::string& source) const;
};

// Reads a .ts file; false (and `error` set) when it cannot be read or parsed.
bool readTsFile(const std::string& path, TsFile& out, std::string* error = nullptr);
// Writes it atomically in the layout lupdate uses; locations are written
// relative to the .ts file's folder (`sourceBase` is what they are relative to
// in the scan, normally the checkout).
bool writeTsFile(const std::string& path, const TsFile& file, const std::string& sourceBase,
                 std::string* error = nullptr);

// The file brought up to date with the texts: known ones keep their
// translation and get the new locations, new ones come as unfinished, texts no
// longer in the sources are kept as vanished (so their translation can come
// back). Order follows the texts; vanished ones go last.
TsFile merge(const TsFile& file, const std::vector<DisplayText>& texts);

// Texts that have no finished translation in the file, in order.
std::vector<std::string> missingTranslations(const TsFile& file, const std::vector<DisplayText>& texts);

// Texts whose translation drops or adds a format marker (%d, %1, ...).
std::vector<std::string> markerMismatches(const TsFile& file, const std::vector<DisplayText>& texts);

} // namespace halvane::texts
