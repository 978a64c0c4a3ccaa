#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace halvane {

using XmlAttributes = std::map<std::string, std::string>;

// Event-driven reading with expat, in the style of every ...Parser class: the
// callbacks see element names and attributes as they come, so whatever was read
// before a fault stays with the caller. Returns false with the parser's error
// description on malformed input.
struct XmlHandlers {
    std::function<void(const std::string& name, const XmlAttributes& attributes)> startElement;
    std::function<void(const std::string& name)> endElement;
    // Stops at a document type declaration, so no entity it declares is
    // ever expanded (for files this program writes, which never have one).
    bool refuseDoctype = false;
};

bool parseXml(std::string_view text, const XmlHandlers& handlers, std::string* error = nullptr);

} // namespace halvane
