// The print XML: writing, reading by element name, and recognising our own data.
#include <gtest/gtest.h>

#include "layers/DarkroomLayer.h"
#include "platform/Log.h"
#include "print/PrintParser.h"

using namespace halvane;

namespace {

// Builds a record from key and value pairs; a repeated key keeps its last value.
LayerInformationRef record(std::initializer_list<std::pair<const char*, LayerInformation::Value>> values) {
    auto r = std::make_shared<LayerInformation>();
    for (const auto& [k, v] : values) r->keyvalues()[k] = v;
    return r;
}

} // namespace

// The expected text puts layerName before layertype, though it was given second. It writes 10 as
// 10.000000 and has no element for the bitmap.
TEST(LayerInformation, XmlWritesNumbersWithSixDecimalsAndLeavesPicturesOut) {
    auto r = record({{"layertype", 10.0}, {"layerName", std::string("Film")},
                     {"croppedimage", Bitmap::create(2, 2)}});
    EXPECT_EQ(r->getXML(), "\n<layerinformation>\n\t<layerName value=\"Film\" />"
                           "\n\t<layertype value=\"10.000000\" />\n</layerinformation>");
}

// Writes a crop record and a bokeh record, reads them back and checks each value by its type.
// Contrast, a foreign key on the bokeh record, survives the round trip.
TEST(PrintParser, ReadsEachKeyByItsKindAndKeepsForeignKeys) {
    Print print;
    print.getLayerInformationArray().push_back(
        record({{"layertype", double(kLayerCrop)}, {"croptype", 2.0}, {"angle", -0.125}, {"visible", 0.0},
                {"uuid", std::string("A-B")}, {"cropProcRect.size.width", 0.5}}));
    print.getLayerInformationArray().push_back(
        record({{"layertype", double(kLayerBokeh)}, {"bokehid", 7.0}, {"contrast", 3.0}, {"filtervalue", 0.25}}));
    std::string xml = print.getXML();
    ASSERT_EQ(xml.substr(0, 7), "<print>");
    ASSERT_EQ(xml.substr(xml.size() - 9), "\n</print>");

    auto parser = PrintParser::parseXMLFromData(std::string_view(xml));
    ASSERT_TRUE(parser && parser->getPrint());
    const auto& records = parser->getPrint()->getLayerInformationArray();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->getInt("layertype"), kLayerCrop);
    EXPECT_EQ(records[0]->getDouble("croptype"), 2.0);
    EXPECT_EQ(records[0]->getDouble("angle"), -0.125);
    // Visible keeps its written text, yet reads as false through getBool.
    EXPECT_EQ(records[0]->getString("visible"), "0.000000");  // kept as text
    EXPECT_FALSE(records[0]->getBool("visible", true));
    EXPECT_EQ(records[0]->getString("uuid"), "A-B");
    EXPECT_EQ(records[1]->getInt("bokehid"), 7);
    EXPECT_EQ(records[1]->getInt("contrast"), 3);
    // Written again, the print is the same text.
    EXPECT_EQ(parser->getPrint()->getXML(), xml);
}

// Numbers are read from their leading part: 12abc gives 12, and -1.5e1z after its leading space
// gives -15. The text x gives 0 rather than the default -1. The padded +007 reads as 1.0, and the
// unknown element is dropped.
TEST(PrintParser, LenientReadingRules) {
    const char* xml = "<print><layerinformation><layertype value=\"12abc\" /><filmid value=\"x\" />"
                      "<filtervalue value=\" -1.5e1z\" /><userHasDrawnInMask value=\"  +007\" />"
                      "<unknown value=\"1\" /></layerinformation></print>";
    auto print = PrintParser::parseXMLFromData(std::string_view(xml))->getPrint();
    ASSERT_EQ(print->getLayerInformationArray().size(), 1u);
    const auto& r = *print->getLayerInformationArray()[0];
    EXPECT_EQ(r.getInt("layertype"), 12);
    EXPECT_EQ(r.getInt("filmid", -1), 0);
    EXPECT_EQ(r.getDouble("filtervalue"), -15.0);
    EXPECT_EQ(r.getDouble("userHasDrawnInMask"), 1.0);
    EXPECT_FALSE(r.has("unknown"));
}

// Numeric text is true when its number is non-zero, so -0009 is true and 000 is false. YES and
// true are true, while no, x and empty text are false.
TEST(PrintParser, BoolRule) {
    struct Case {
        const char* text;
        bool value;
    } cases[] = {{"1.000000", true}, {"0.000000", false}, {"YES", true}, {"true", true}, {"no", false},
                 {"", false},        {" -0009", true},    {"000", false}, {"x", false}};
    for (const auto& c : cases) EXPECT_EQ(record({{"visible", std::string(c.text)}})->getBool("visible"), c.value) << c.text;
}

// The second record breaks off inside an attribute, so nothing is kept, the error mentions damaged
// and the failure is logged.
TEST(PrintParser, MalformedDataIsRefusedWhole) {
    LogCapture log;
    const char* xml = "<print>\n<layerinformation>\n\t<layertype value=\"10.000000\" />\n</layerinformation>"
                      "\n<layerinformation>\n\t<layertype value=\"11.0";
    auto parser = PrintParser::parseXMLFromData(std::string_view(xml));
    // The records before the fault are only part of the edit.
    EXPECT_FALSE(parser->getPrint());
    EXPECT_NE(parser->getError().find("damaged"), std::string::npos) << parser->getError();
    EXPECT_TRUE(log.contains("Error parsing document, ERROR="));

    // No data at all gives no parser, while a document with another root gives a parser without a
    // print.
    EXPECT_EQ(PrintParser::parseXMLFromData(std::nullopt), nullptr);
    EXPECT_EQ(PrintParser::parseXMLFromData(std::string_view("<other/>"))->getPrint(), nullptr);
}

// Our own identifier ends in .saved and is accepted at version 1.0 only, not at 1.1; another
// identifier is refused.
TEST(PrintParser, RecognisesOnlyOurIdentifierAtVersionOne) {
    Print print;
    AdjustmentData data = makeAdjustmentData(print);
    EXPECT_TRUE(data.formatIdentifier.ends_with(".saved"));
    EXPECT_TRUE(canHandleAdjustmentData(data.formatIdentifier, "1.0"));
    EXPECT_FALSE(canHandleAdjustmentData(data.formatIdentifier, "1.1"));
    EXPECT_FALSE(canHandleAdjustmentData("com.example.other.saved", "1.0"));
}
