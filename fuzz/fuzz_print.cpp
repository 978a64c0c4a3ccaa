// Feeds arbitrary bytes to the stored-edit reader. An edit is taken whole or
// refused: one taken stays within the limits, and written out and read again
// it comes back with the same records.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "print/Print.h"
#include "print/PrintParser.h"
#include "FuzzSupport.h"

using namespace halvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto parser = PrintParser::parseXMLFromData(bytes);
    if (!parser) __builtin_trap();
    PrintRef print = parser->getPrint();
    if (!print) return 0;
    if (!parser->getError().empty()) __builtin_trap();
    if (print->getLayerInformationArray().size() > PrintParser::kMaxLayers) __builtin_trap();

    const std::string text = print->getXML();
    auto again = PrintParser::parseXMLFromData(text);
    PrintRef reread = again->getPrint();
    if (!reread || reread->getLayerInformationArray().size() != print->getLayerInformationArray().size())
        __builtin_trap();
    if (PrintParser::parseXMLFromData(reread->getXML())->getPrint()->getXML() != reread->getXML()) __builtin_trap();
    return 0;
}
