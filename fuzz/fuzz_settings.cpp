// Feeds arbitrary bytes to the settings.xml reader. Whatever it keeps must
// survive being written and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/Settings.h"
#include "foundation/SettingsParser.h"
#include "FuzzSupport.h"

using namespace halvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    SettingsParser parser = SettingsParser::parseBytes(bytes);
    const SettingsParser::Dictionary& kept = parser.getAllKeyValues();

    std::string text = Settings::fileTextForDictionary(kept);
    SettingsParser again = SettingsParser::parseBytes(text);
    if (!again.parsedWithoutError() || again.getAllKeyValues() != kept) __builtin_trap();
    return 0;
}
