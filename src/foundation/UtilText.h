#pragma once

#include <string>
#include <string_view>

namespace halvane {

// The text escaped for a double-quoted XML attribute: the four markup
// characters, and tab, line feed and carriage return as character references
// so that a reader's attribute normalisation gives them back unchanged.
std::string escapeXmlAttribute(std::string_view text);

namespace utf8 {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool isValid(std::string_view bytes);

// True when the bytes are UTF-8 made only of characters an XML 1.0 document can
// hold (no control characters other than tab, line feed and carriage return).
bool isXmlText(std::string_view bytes);

} // namespace utf8

} // namespace halvane
