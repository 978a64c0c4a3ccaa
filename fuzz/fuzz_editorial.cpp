// Feeds arbitrary bytes to the article file reader. What it keeps must come
// back the same when the store writes it and reads it again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "content/EditorialManager.h"
#include "content/EditorialParser.h"
#include "FuzzSupport.h"

using namespace halvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    EditorialParser first = EditorialParser::parseText(bytes, "fuzz");
    const std::string text = EditorialManager::textForEditorials(first.getAllParsedEditorials());
    EditorialParser again = EditorialParser::parseText(text, "fuzz");
    if (EditorialManager::textForEditorials(again.getAllParsedEditorials()) != text) __builtin_trap();
    return 0;
}
