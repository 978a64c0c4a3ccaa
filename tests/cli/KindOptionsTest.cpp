// Every layer kind asked for on the command line comes back from the saved
// edit as the record the registry makes for it.
#include <charconv>
#include <sstream>

#include <gtest/gtest.h>

#include "app/develop/DevelopRun.h"
#include "film/FilmEngine.h"
#include "foundation/Settings.h"
#include "layers/LayerKinds.h"
#include "platform/Paths.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/PngCodec.h"
#include "print/PrintParser.h"
#include "DevelopFixture.h"
#include "support/TestSupport.h"

using namespace halvane;

namespace {

// std::to_chars without a precision writes the shortest text that reads back as the same double,
// so the option carries the exact value the record expects.
std::string number(double value) {
    char text[64];
    auto r = std::to_chars(text, text + sizeof text, value);
    return std::string(text, r.ptr);
}

// Compares records by their XML with the uuid key removed, so everything but the uuid must match.
std::string withoutUuid(const LayerInformation& record) {
    LayerInformation copy = record;
    copy.keyvalues().erase("uuid");
    return copy.getXML();
}

class KindOptionsTest : public clitest::DevelopFixture {
protected:
    void SetUp() override {
        DevelopFixture::SetUp();
        // The films are loaded before any run.
        FilmEngine::getInstance().loadAndInitAllFilms();
        auto picture = Bitmap::createUninitialized(120, 80);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x) {
                uint8_t* p = picture->pixel(x, y);
                // A near-white disc of radius 8 (squared distance under 64) centred at (40,40).
                // Elsewhere red is x, green is y and blue is 60.
                const bool lamp = (x - 40) * (x - 40) + (y - 40) * (y - 40) < 64;
                p[0] = lamp ? 255 : uint8_t(x);
                p[1] = lamp ? 250 : uint8_t(y);
                p[2] = lamp ? 240 : 60;
                p[3] = 255;
            }
        writePhoto(*picture);
    }
};

} // namespace

TEST_F(KindOptionsTest, EveryKindsRecordRoundTripsThroughTheCommandLine) {
    // For each kind: build the record wanted, ask for it with the kind's option style, save the
    // edit and parse it back. Exactly one record must be saved, equal to the wanted one apart from
    // its uuid, and checkRecord must find no problem in it.
    for (const LayerKind& kind : LayerKinds::all()) {
        SCOPED_TRACE(kind.displayName);
        ASSERT_TRUE(kind.option);
        // The record wanted, and the arguments that ask for it.
        const std::string data = kind.type == kLayerFilm ? "1" : kind.dataKey ? "3" : "";
        LayerInformationRef wanted = LayerKinds::makeRecord(kind.type, data);
        // The value lies 37% into the kind's range, for example 0.37 for 0..1. Integer kinds are
        // truncated, so 0..10 gives 3.7 and then 3.
        double value = kind.value.minValue + 0.37 * (kind.value.maxValue - kind.value.minValue);
        if (kind.format == ValueFormat::TruncatedInteger) value = std::trunc(value);
        std::vector<std::string> args;
        switch (kind.optionStyle) {
        case OptionStyle::Value:
        case OptionStyle::Strength:
            args = {kind.option, number(value)};
            wanted->setNumber("filtervalue", value);
            break;
        case OptionStyle::Texture:
            args = {kind.option, data + ":" + number(0.6)};
            wanted->setNumber("filtervalue", 0.6);
            break;
        case OptionStyle::Film: args = {kind.option, data}; break;
        case OptionStyle::Crop:
            args = {kind.option, "0.1,0.2,0.5,0.6@0.03"};
            wanted->setNumber("cropProcRect.origin.x", 0.1);
            wanted->setNumber("cropProcRect.origin.y", 0.2);
            wanted->setNumber("cropProcRect.size.width", 0.5);
            wanted->setNumber("cropProcRect.size.height", 0.6);
            wanted->setNumber("angle", 0.03);
            break;
        case OptionStyle::Flag: args = {kind.option}; break;
        case OptionStyle::None: FAIL() << "no option style";
        }
        const std::string saved = work_.file(std::string("edit-") + std::to_string(kind.type) + ".xml");
        // Every run saves its edit under a name made from the kind's type, so each kind's file is
        // its own.
        args.insert(args.end(), {"--save-print", saved, "--png", "-o", work_.file("out.png"), photo_});
        ASSERT_EQ(run(args), 0) << err_.str();
        auto parser = PrintParser::parseXMLFromData(test::readFile(saved));
        ASSERT_TRUE(parser && parser->getPrint());
        const auto& records = parser->getPrint()->getLayerInformationArray();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(withoutUuid(*records[0]), withoutUuid(*wanted));
        EXPECT_EQ(LayerKinds::checkRecord(*records[0]), std::vector<std::string>{});
    }
}

TEST_F(KindOptionsTest, HalationGlowsRedAroundTheLampAndTakesAStrength) {
    ASSERT_EQ(run({"--halation", "1", "--png", "-o", work_.file("glow.png"), photo_}), 0) << err_.str();
    BitmapRef before = decodeImageFile(photo_), after = decodeImageFile(work_.file("glow.png"));
    ASSERT_TRUE(before && after);
    // (49,40) lies 9 pixels from the lamp's centre, just outside its radius of 8. There red is 49
    // before and must exceed 52 after, while blue stays 60.
    const uint8_t* b = before->pixel(49, 40);
    const uint8_t* a = after->pixel(49, 40);
    EXPECT_GT(a[0], b[0] + 3) << "red rises beside the lamp";
    EXPECT_EQ(a[2], b[2]) << "blue never";
    // Strengths above 1, below 0 or not numbers all exit with 2, and the message names --halation.
    for (const char* bad : {"1.5", "-0.1", "x"}) {
        err_.str("");
        EXPECT_EQ(run({"--halation", bad, "-o", work_.file("bad.png"), photo_}), 2) << bad;
        EXPECT_NE(err_.str().find("--halation"), std::string::npos) << err_.str();
    }
    EXPECT_NE(std::string(developUsage()).find("--halation S"), std::string::npos);
}
