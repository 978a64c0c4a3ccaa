#include "platform/AdjustmentSidecar.h"

#include <expat.h>

#include "platform/Base64.h"
#include "platform/XmlText.h"

namespace halvane {

namespace {

struct ParseState {
    int depth = 0;
    bool rootSeen = false;
    bool inData = false;
    bool dataSeen = false;
    bool base64 = false;
    std::optional<std::string> identifier;
    std::optional<std::string> version;
    std::string data;
    std::string problem;
};

const char* attribute(const XML_Char** atts, const char* name) {
    for (int i = 0; atts[i]; i += 2)
        if (std::string_view(atts[i]) == name) return atts[i + 1];
    return nullptr;
}

void XMLCALL onStart(void* user, const XML_Char* name, const XML_Char** atts) {
    auto* s = static_cast<ParseState*>(user);
    const std::string_view n(name);
    if (s->depth == 0) {
        if (n != "adjustmentdata") s->problem = "not an adjustment data file";
        s->rootSeen = true;
        if (const char* v = attribute(atts, "formatidentifier")) s->identifier = v;
        if (const char* v = attribute(atts, "formatversion")) s->version = v;
    } else if (s->depth == 1 && n == "data" && !s->dataSeen) {
        s->inData = true;
        s->dataSeen = true;
        const char* encoding = attribute(atts, "encoding");
        s->base64 = encoding && std::string_view(encoding) == "base64";
        if (encoding && !s->base64 && std::string_view(encoding) != "text") s->problem = "unknown data encoding";
    }
    ++s->depth;
}

void XMLCALL onEnd(void* user, const XML_Char*) {
    auto* s = static_cast<ParseState*>(user);
    --s->depth;
    if (s->depth == 1) s->inData = false;
}

void XMLCALL onText(void* user, const XML_Char* text, int length) {
    auto* s = static_cast<ParseState*>(user);
    if (s->inData && s->depth == 2) s->data.append(text, size_t(length));
}

} // namespace

std::string AdjustmentSidecar::serialize(const AdjustmentData& data) {
    const bool text = utf8::isXmlText(data.data);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<adjustmentdata formatidentifier=\"";
    out += escapeXmlAttribute(data.formatIdentifier);
    out += "\" formatversion=\"";
    out += escapeXmlAttribute(data.formatVersion);
    out += "\">\n<data encoding=\"";
    if (text) {
        out += "text\">";
        out += escapeXmlText(data.data);
    } else {
        out += "base64\">";
        out += base64Encode(data.data);
    }
    out += "</data>\n</adjustmentdata>\n";
    return out;
}

std::optional<AdjustmentData> AdjustmentSidecar::parse(std::string_view text, std::string* reason) {
    auto fail = [&](const std::string& why) -> std::optional<AdjustmentData> {
        if (reason) *reason = why;
        return std::nullopt;
    };
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser) return fail("out of memory");
    ParseState state;
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    const bool ok = XML_Parse(parser, text.data(), int(text.size()), XML_TRUE) == XML_STATUS_OK;
    std::string error = ok ? std::string() : XML_ErrorString(XML_GetErrorCode(parser));
    XML_ParserFree(parser);
    if (!ok) return fail("malformed XML: " + error);
    if (!state.problem.empty()) return fail(state.problem);
    if (!state.rootSeen) return fail("no adjustment data");
    if (!state.identifier || !state.version) return fail("no format identifier or version");
    if (!state.dataSeen) return fail("no data");
    AdjustmentData result{*state.identifier, *state.version, std::move(state.data)};
    if (state.base64) {
        auto decoded = base64Decode(result.data);
        if (!decoded) return fail("data is not base64");
        result.data = std::move(*decoded);
    }
    return result;
}

} // namespace halvane
