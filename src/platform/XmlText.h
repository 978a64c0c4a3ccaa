#pragma once

#include <string>
#include <string_view>

namespace halvane {

// The text escaped for a double-quoted XML attribute: the four markup
// characters, and tab, line feed and carriage return as character references
// so that a reader's attribute normalisation gives them back unchanged.
std::string escapeXmlAttribute(std::string_view text);

// The text escaped for element content: &, < and >, and carriage returns as a
// character reference (a reader folds a bare one into a line feed); quotes,
// tabs and line feeds stay as they are.
std::string escapeXmlText(std::string_view text);

namespace utf8 {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool isValid(std::string_view bytes);

// True when the bytes are UTF-8 made only of characters an XML 1.0 document can
// hold (no control characters other than tab, line feed and carriage return,
// no U+FFFE or U+FFFF).
bool isXmlText(std::string_view bytes);

} // namespace utf8

} // namespace halvane
