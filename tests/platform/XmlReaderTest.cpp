#include <gtest/gtest.h>

#include "platform/XmlReader.h"

using namespace halvane;

TEST(XmlReader, ReportsElementsAndKeepsWhatCameBeforeAFault) {
    std::vector<std::string> seen;
    XmlHandlers handlers;
    handlers.startElement = [&](const std::string& name, const XmlAttributes& a) {
        seen.push_back(name + (a.count("v") ? "=" + a.at("v") : ""));
    };
    std::string error;
    EXPECT_FALSE(parseXml("<r><a v=\"1\"/><b v=\"x &amp; &quot;y&quot;\"/><c v=", handlers, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(seen, (std::vector<std::string>{"r", "a=1", "b=x & \"y\""}));
}

TEST(XmlReader, EscapingRoundTrips) {
    std::string raw = "a<b>&\"c\"";
    std::string got;
    XmlHandlers handlers;
    handlers.startElement = [&](const std::string&, const XmlAttributes& a) { got = a.at("v"); };
    ASSERT_TRUE(parseXml("<e v=\"" + escapeXmlAttribute(raw) + "\"/>", handlers));
    EXPECT_EQ(got, raw);
}
