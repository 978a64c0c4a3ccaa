// The one XML escaper, its UTF-8 checks and the one base64, as the settings
// file, the film catalogue, the layer records and the photo library use them.
#include <expat.h>

#include <gtest/gtest.h>

#include "platform/Base64.h"
#include "platform/XmlText.h"

using namespace halvane;

TEST(XmlText, EscapesAttributesAndTextEachByItsOwnRule) {
    struct Case {
        const char* plain;
        const char* attribute;
        const char* text;
    } cases[] = {
        {"", "", ""},
        {"plain åäö", "plain åäö", "plain åäö"},
        {"a<b>&c", "a&lt;b&gt;&amp;c", "a&lt;b&gt;&amp;c"},
        {"say \"hi\" 'x'", "say &quot;hi&quot; 'x'", "say \"hi\" 'x'"},
        {"tab\tline\nreturn\r", "tab&#9;line&#10;return&#13;", "tab\tline\nreturn&#13;"},
        {"&amp;", "&amp;amp;", "&amp;amp;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escapeXmlAttribute(c.plain), c.attribute) << c.plain;
        EXPECT_EQ(escapeXmlText(c.plain), c.text) << c.plain;
    }
}

TEST(XmlText, EscapedTextReadsBackUnchanged) {
    struct Read {
        std::string attribute, text;
    };
    for (const char* plain : {"a<b>&c", "say \"hi\"", "tab\tline\nreturn\r\n  spaced  ", "<print>\n\t<x value=\"1\" />"}) {
        const std::string doc = std::string("<r a=\"") + escapeXmlAttribute(plain) + "\">" + escapeXmlText(plain) + "</r>";
        Read read;
        XML_Parser parser = XML_ParserCreate("UTF-8");
        ASSERT_TRUE(parser);
        XML_SetUserData(parser, &read);
        XML_SetStartElementHandler(parser, [](void* user, const XML_Char*, const XML_Char** atts) {
            static_cast<Read*>(user)->attribute = atts[1];
        });
        XML_SetCharacterDataHandler(parser, [](void* user, const XML_Char* chunk, int length) {
            static_cast<Read*>(user)->text.append(chunk, size_t(length));
        });
        const bool ok = XML_Parse(parser, doc.data(), int(doc.size()), XML_TRUE) == XML_STATUS_OK;
        XML_ParserFree(parser);
        ASSERT_TRUE(ok) << doc;
        EXPECT_EQ(read.attribute, plain);
        EXPECT_EQ(read.text, plain);
    }
}

TEST(XmlText, Utf8AndXmlTextChecks) {
    struct Case {
        const char* bytes;
        bool valid, xml;
    } cases[] = {
        {"plain åäö 中文 \xF0\x9F\x93\xB7", true, true},
        {"tab\there\nline\rreturn", true, true},
        {"bell\x07", true, false},
        {"\x1F", true, false},
        {"\xEF\xBF\xBE", true, false},  // U+FFFE
        {"\xEF\xBF\xBF", true, false},  // U+FFFF
        {"\xEF\xBF\xBD", true, true},   // U+FFFD
        {"\xC0\xAF", false, false},     // overlong
        {"\xED\xA0\x80", false, false}, // surrogate
        {"\xF4\x90\x80\x80", false, false},
        {"\xE2\x82", false, false},
        {"\x80", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8::isValid(c.bytes), c.valid) << c.bytes;
        EXPECT_EQ(utf8::isXmlText(c.bytes), c.xml) << c.bytes;
    }
    EXPECT_FALSE(utf8::isXmlText(std::string("nul\0here", 8)));
}

TEST(Base64, EncodesAndDecodesAnyBytes) {
    const std::pair<std::string, std::string> pairs[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foobar", "Zm9vYmFy"},
        {"åäö", "w6XDpMO2"},
        {std::string("\0\xFF\xFE", 3), "AP/+"},
        {"\xFF", "/w=="},
        {"\xFB\xEF", "++8="},
    };
    for (const auto& [plain, encoded] : pairs) {
        EXPECT_EQ(base64Encode(plain), encoded);
        EXPECT_EQ(base64Decode(encoded), plain) << encoded;
    }
    std::string all;
    for (int i = 0; i < 256; ++i) all += char(i);
    EXPECT_EQ(base64Decode(base64Encode(all)), all);
}

TEST(Base64, RefusesAnythingButStrictBase64) {
    for (const char* bad : {"Zg=", "Zg=a", "Z===", "=Zg=", "Zm9v\n", "Zm 9", "!!!!", "Zg==Zg==", "Zm9v=", "Zm-_", "===="})
        EXPECT_FALSE(base64Decode(bad).has_value()) << bad;
}
