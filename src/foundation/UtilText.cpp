#include "foundation/UtilText.h"

#include "foundation/Util.h"
#include "platform/Base64.h"

namespace halvane {

std::string Util::base64Encode(const std::string& text) { return halvane::base64Encode(text); }

std::optional<std::string> Util::base64Decode(const std::string& text) {
    auto bytes = halvane::base64Decode(text);
    if (!bytes || !utf8::isValid(*bytes)) return std::nullopt;
    return bytes;
}

} // namespace halvane
