#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "print/Print.h"

namespace halvane {

// Reads print XML, acting on element names alone. A stored edit is used whole
// or not at all: one that is damaged (malformed, truncated, not UTF-8, with a
// document type), asks for more layers than any darkroom makes, or crops to
// nothing is refused with a reason and gives no print.
class PrintParser {
public:
    // More layers than a darkroom can stack (one per kind, plus the command
    // line's own); a stored edit asking for more is refused.
    static constexpr size_t kMaxLayers = 64;

    // A parser holding what was read, or nothing when no data is given.
    static std::unique_ptr<PrintParser> parseXMLFromData(const std::optional<std::string_view>& data);

    // The print read, or nothing when the data held no `print` element or
    // was refused.
    PrintRef getPrint() const { return error_.empty() ? currentPrint_ : nullptr; }
    // Why the edit was refused; empty when it was read whole.
    const std::string& getError() const { return error_; }

private:
    void startElement(const std::string& name, const std::string* value);
    void endElement(const std::string& name);
    void refuse(const std::string& why);
    void checkRecord(const LayerInformation& record);

    PrintRef currentPrint_;
    LayerInformationRef currentLayerInformation_;
    std::vector<PrintRef> prints_;
    std::string error_;
};

} // namespace halvane
