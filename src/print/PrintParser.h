#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "print/Print.h"

namespace halvane {

// Reads print XML, acting on element names alone; records completed before a
// fault are kept.
class PrintParser {
public:
    // A parser holding what was read, or nothing when no data is given.
    static std::unique_ptr<PrintParser> parseXMLFromData(const std::optional<std::string_view>& data);

    // The print read, or nothing when the data held no `print` element.
    PrintRef getPrint() const { return currentPrint_; }

private:
    void startElement(const std::string& name, const std::string* value);
    void endElement(const std::string& name);

    PrintRef currentPrint_;
    LayerInformationRef currentLayerInformation_;
    std::vector<PrintRef> prints_;
};

} // namespace halvane
