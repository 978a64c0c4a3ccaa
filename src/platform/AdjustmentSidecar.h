#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/photos/AdjustmentData.h"

namespace halvane {

// The adjustment data of a modified picture, kept as a small XML file in the
// album's hidden originals folder beside the untouched original
// ("IMG_1234.jpg" -> ".halvane-originals/IMG_1234.jpg.halvane.xml"):
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <adjustmentdata formatidentifier="..." formatversion="1.0">
//   <data encoding="text">&lt;print&gt;...</data>
//   </adjustmentdata>
//
// The data is the print XML as escaped text, readable by any XML tool; data
// that XML text cannot hold is stored with encoding="base64".
class AdjustmentSidecar {
public:
    static constexpr const char* kSuffix = ".halvane.xml";

    static std::string serialize(const AdjustmentData& data);

    // Nothing, with a reason, for malformed files or files of another kind.
    static std::optional<AdjustmentData> parse(std::string_view text, std::string* reason = nullptr);
};

} // namespace halvane
