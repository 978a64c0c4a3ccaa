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
