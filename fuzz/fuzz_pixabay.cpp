// Feeds arbitrary bytes to the stock-image answer reader: it must give hits or
// a refusal, never crash or hang, and every hit it keeps must be sane.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "content/PixabayParser.h"
#include "FuzzSupport.h"

using namespace halvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto hits = PixabayParser::parseAnswer(bytes, &error);
    if (!hits && error.empty()) __builtin_trap();
    if (hits)
        for (const Pixabay& hit : *hits)
            if (hit.webformatWidth < 0 || hit.webformatHeight < 0) __builtin_trap();
    return 0;
}
