#include "platform/XmlReader.h"

#include <expat.h>

#include <algorithm>

namespace halvane {

namespace {

struct Context {
    const XmlHandlers* handlers;
    XML_Parser parser;
    bool doctypeRefused = false;
};

void XMLCALL onStart(void* userData, const XML_Char* name, const XML_Char** atts) {
    const auto* handlers = static_cast<Context*>(userData)->handlers;
    if (!handlers->startElement) return;
    XmlAttributes attributes;
    for (int i = 0; atts[i] && atts[i + 1]; i += 2) attributes[atts[i]] = atts[i + 1];
    handlers->startElement(name, attributes);
}

void XMLCALL onEnd(void* userData, const XML_Char* name) {
    const auto* handlers = static_cast<Context*>(userData)->handlers;
    if (handlers->endElement) handlers->endElement(name);
}

void XMLCALL onDoctype(void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto* context = static_cast<Context*>(userData);
    context->doctypeRefused = true;
    XML_StopParser(context->parser, XML_FALSE);
}

} // namespace

bool parseXml(std::string_view text, const XmlHandlers& handlers, std::string* error) {
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser) {
        if (error) *error = "out of memory";
        return false;
    }
    Context context{&handlers, parser};
    XML_SetUserData(parser, &context);
    XML_SetElementHandler(parser, onStart, onEnd);
    if (handlers.refuseDoctype) XML_SetStartDoctypeDeclHandler(parser, onDoctype);
    bool ok = true;
    // Feed in pieces so sizes beyond int never reach expat in one call.
    constexpr size_t kChunk = size_t(1) << 20;
    size_t offset = 0;
    do {
        size_t n = std::min(kChunk, text.size() - offset);
        bool last = offset + n == text.size();
        if (XML_Parse(parser, text.data() + offset, int(n), last ? XML_TRUE : XML_FALSE) == XML_STATUS_ERROR) {
            ok = false;
            if (error && context.doctypeRefused) {
                *error = "a document type declaration, which this file never holds";
            } else if (error) {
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
