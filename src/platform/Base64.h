#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvane {

// Standard base64 (RFC 4648 alphabet, '=' padding, no line breaks) of any bytes.
std::string base64Encode(std::string_view bytes);

// The bytes of strict base64: whole groups of four, padding only at the very
// end, nothing but the alphabet. Nothing for any other text.
std::optional<std::string> base64Decode(std::string_view text);

} // namespace halvane
