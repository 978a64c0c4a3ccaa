#include "print/Print.h"

namespace halvane {

const char* const kPrintFormatIdentifier = "org.halvane.darkroom.print.saved";
const char* const kPrintFormatVersion = "1.0";

std::string Print::getXML() const {
    std::string xml = "<print>";
    for (const auto& record : layerInformationArray_)
        if (record) xml += record->getXML();
    xml += "\n</print>";
    return xml;
}

bool canHandleAdjustmentData(const std::string& formatIdentifier, const std::string& formatVersion) {
    return formatIdentifier == kPrintFormatIdentifier && formatVersion == kPrintFormatVersion;
}

AdjustmentData makeAdjustmentData(const Print& print) {
    return {kPrintFormatIdentifier, kPrintFormatVersion, print.getXML()};
}

} // namespace halvane
