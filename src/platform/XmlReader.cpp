#include "platform/XmlReader.h"

#include <expat.h>

#include <algorithm>

namespace halvane {

namespace {

void XMLCALL onStart(void* userData, const XML_Char* name, const XML_Char** atts) {
    const auto* handlers = static_cast<const XmlHandlers*>(userData);
    if (!handlers->startElement) return;
    XmlAttributes attributes;
    for (int i = 0; atts[i] && atts[i + 1]; i += 2) attributes[atts[i]] = atts[i + 1];
    handlers->startElement(name, attributes);
}

void XMLCALL onEnd(void* userData, const XML_Char* name) {
    const auto* handlers = static_cast<const XmlHandlers*>(userData);
    if (handlers->endElement) handlers->endElement(name);
}

} // namespace

bool parseXml(std::string_view text, const XmlHandlers& handlers, std::string* error) {
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser) {
        if (error) *error = "out of memory";
        return false;
    }
    XML_SetUserData(parser, const_cast<XmlHandlers*>(&handlers));
    XML_SetElementHandler(parser, onStart, onEnd);
    bool ok = true;
    // Feed in pieces so sizes beyond int never reach expat in one call.
    constexpr size_t kChunk = size_t(1) << 20;
    size_t offset = 0;
    do {
        size_t n = std::min(kChunk, text.size() - offset);
        bool last = offset + n == text.size();
        if (XML_Parse(parser, text.data() + offset, int(n), last ? XML_TRUE : XML_FALSE) == XML_STATUS_ERROR) {
            ok = false;
            if (error) {
                *error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                         std::to_string(XML_GetCurrentLineNumber(parser));
            }
            break;
        }
        offset += n;
    } while (offset < text.size());
    XML_ParserFree(parser);
    return ok;
}

} // namespace halvane
