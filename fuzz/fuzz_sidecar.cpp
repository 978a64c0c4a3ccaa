// Feeds arbitrary bytes to the reader of the adjustment data kept beside a
// modified photo, and what it accepts to the stored-edit reader as reopening
// does. What it accepts must survive being written and read again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/photos/AdjustmentSidecar.h"
#include "print/PrintParser.h"
#include "FuzzSupport.h"

using namespace halvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string reason;
    auto read = AdjustmentSidecar::parse(bytes, &reason);
    if (!read) {
        if (reason.empty()) __builtin_trap();
        return 0;
    }
    auto again = AdjustmentSidecar::parse(AdjustmentSidecar::serialize(*read), &reason);
    if (!again || again->formatIdentifier != read->formatIdentifier || again->formatVersion != read->formatVersion ||
        again->data != read->data)
        __builtin_trap();
    auto parser = PrintParser::parseXMLFromData(read->data);
    if (!parser || (parser->getPrint() && !parser->getError().empty())) __builtin_trap();
    return 0;
}
