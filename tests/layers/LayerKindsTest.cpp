// The registry of layer kinds: every kind declares all it must, its layers
// agree with it, and its records survive the print.
#include <set>

#include "layers/LayerKinds.h"
#include "layers/LayerTestSupport.h"
#include "platform/Localization.h"
#include "print/Print.h"
#include "print/PrintParser.h"

using namespace halvane;
using namespace halvane::test;

namespace {

// The data a picker gives each kind here (a film or texture of the test resources).
std::string dataFor(const LayerKind& kind) {
    // Films get the id 2, other kinds with a data key get the id 1, and kinds without one get an
    // empty string.
    if (kind.type == kLayerFilm) return "2";
    return kind.dataKey ? "1" : "";
}

// A value inside the kind's range that is not its default.
double otherValue(const LayerKind& kind) {
    // Takes a point 37% into the range. For a 0..1 range that is 0.37; for 0..10 it is 3.7, which
    // TruncatedInteger turns into 3.
    const double v = kind.value.minValue + 0.37 * (kind.value.maxValue - kind.value.minValue);
    return kind.format == ValueFormat::TruncatedInteger ? std::trunc(v) : v;
}

// The record with its identity left out, as XML.
std::string withoutUuid(const LayerInformation& record) {
    // The copy is edited so the caller's record keeps its uuid. Each new record gets a fresh uuid,
    // so leaving it in would make every comparison differ.
    LayerInformation copy = record;
    copy.keyvalues().erase("uuid");
    return copy.getXML();
}

} // namespace

using LayerKindsTest = LayerTest;

TEST_F(LayerKindsTest, EveryKindDeclaresWhatItMust) {
    std::set<int> codes, toolOrders;
    std::set<std::string> options;
    // The registry must hold at least 17 kinds.
    ASSERT_GE(LayerKinds::all().size(), 17u);
    for (const LayerKind& kind : LayerKinds::all()) {
        SCOPED_TRACE(kind.displayName);
        EXPECT_GT(kind.type, 0);
        EXPECT_TRUE(codes.insert(kind.type).second) << "code used twice";
        // find must return the table entry itself, so one code never resolves to a different
        // entry.
        EXPECT_EQ(LayerKinds::find(kind.type), &kind);
        EXPECT_TRUE(kind.displayName && *kind.displayName);
        EXPECT_TRUE(kind.analyticsName && std::string(kind.analyticsName).rfind("LAYER_", 0) == 0);
        EXPECT_STREQ(kind.value.key, "filtervalue");
        EXPECT_LE(kind.value.minValue, kind.value.defaultValue);
        EXPECT_LE(kind.value.defaultValue, kind.value.maxValue);
        for (const LayerField& field : kind.fields) {
            EXPECT_LE(field.minValue, field.defaultValue) << field.key;
            EXPECT_LE(field.defaultValue, field.maxValue) << field.key;
        }
        if (kind.dataKey) {
            bool declared = false;
            for (const LayerField& field : kind.fields) declared = declared || std::string(field.key) == kind.dataKey;
            EXPECT_TRUE(declared) << "the data key " << kind.dataKey << " is one of its fields";
        }
        // Texture kinds are exactly the kinds that name a resource.
        EXPECT_EQ(kind.band == BandWork::Texture, kind.resource != nullptr);
        if (kind.band == BandWork::Neighbours) {
            EXPECT_TRUE(kind.bandMargin && kind.developRows) << "a margin and its work on rows";
            // The guard turns a missing margin function into a failure instead of a call through
            // an empty function.
            if (kind.bandMargin) EXPECT_GT(kind.bandMargin(6000, 4000), 0);
        }
        ASSERT_TRUE(kind.make);
        // Only kinds with a non-empty tool icon need distinct tool orders.
        if (kind.toolIcon && *kind.toolIcon) EXPECT_TRUE(toolOrders.insert(kind.toolOrder).second);
        ASSERT_TRUE(kind.option) << "every kind can be asked for on the command line";
        EXPECT_TRUE(options.insert(kind.option).second);
        EXPECT_NE(kind.optionStyle, OptionStyle::None);
        EXPECT_EQ(LayerKinds::forOption(kind.option), &kind);
        EXPECT_TRUE(*kind.optionHelp);
    }
    // The tools bar in its order, the new kind last.
    std::vector<std::string> icons;
    // tools() must list the icon kinds in the toolbar order given below.
    for (const LayerKind* kind : LayerKinds::tools()) icons.push_back(kind->toolIcon);
    EXPECT_EQ(icons, (std::vector<std::string>{"toolbar_crop", "toolbar_exposure", "toolbar_contrast",
                                               "toolbar_saturation", "toolbar_sharpen", "toolbar_vignette",
                                               "toolbar_shaddow", "toolbar_highlight", "toolbar_halation"}));
}

TEST_F(LayerKindsTest, LayersAndRecordsAreTheKindsAsDeclared) {
    loadNegative(30, 20);
    for (const LayerKind& kind : LayerKinds::all()) {
        SCOPED_TRACE(kind.displayName);
        // createLayerOfType makes a layer that is not in edit mode. Each of its values must match
        // the kind's declaration, and its name is the localized display name.
        DarkroomLayerRef plain = engine.createLayerOfType(kind.type);
        ASSERT_TRUE(plain);
        EXPECT_EQ(plain->getKind(), &kind);
        EXPECT_EQ(plain->getLayerType(), kind.type);
        EXPECT_EQ(plain->getLayerName(), localized(kind.displayName));
        EXPECT_EQ(plain->getFilterValue(), kind.value.defaultValue);
        EXPECT_EQ(plain->getDefaultFilterValue(), kind.value.defaultValue);
        EXPECT_EQ(plain->getFilterMinValue(), kind.value.minValue);
        EXPECT_EQ(plain->getFilterMaxValue(), kind.value.maxValue);
        EXPECT_EQ(plain->getFilterValueFormat(), LayerKinds::formatValue(kind.format, kind.value.defaultValue));
        EXPECT_EQ(plain->getAnalyticsNameForLayer().rfind(kind.analyticsName, 0), 0u);

        // A layer picked in the darkroom and the record made without an
        // engine store the same keys and values: a field the kind declares
        // but its layer does not write (or the other way) fails here.
        DarkroomLayerRef picked = engine.createOrReuseLayerOfType(kind.type, dataFor(kind));
        ASSERT_TRUE(picked);
        engine.useAnyChangesInCurrentEditingLayer();
        LayerInformationRef made = LayerKinds::makeRecord(kind.type, dataFor(kind));
        ASSERT_TRUE(made);
        EXPECT_EQ(withoutUuid(*made), withoutUuid(*picked->getLayerInformation()));
        EXPECT_EQ(made->getString("uuid")->size(), 36u);
        EXPECT_EQ(LayerKinds::checkRecord(*made), std::vector<std::string>{});
        EXPECT_EQ(LayerKinds::checkRecord(*picked->getLayerInformation()), std::vector<std::string>{});
        // Deleting the layer each time keeps one layer at most in the stack, so the next kind's
        // request is not affected by reuse or ordering.
        engine.deleteLayer(picked);
    }
    // Unknown codes make no record.
    EXPECT_FALSE(LayerKinds::makeRecord(0));
    EXPECT_FALSE(LayerKinds::makeRecord(99));
}

// Each case spoils a fresh halation record in one way. checkRecord must report exactly one problem
// in exactly that wording, with ranges shown to two decimals.
TEST_F(LayerKindsTest, CheckingARecordNamesWhatIsWrong) {
    struct Case {
        const char* name;
        std::function<void(LayerInformation&)> spoil;
        const char* problem;
    };
    const std::vector<Case> cases = {
        {"no value", [](LayerInformation& r) { r.keyvalues().erase("filtervalue"); }, "no filtervalue"},
        {"value out of range", [](LayerInformation& r) { r.setNumber("filtervalue", 7.0); }, "filtervalue lies outside 0.00..1.00"},
        {"not a number", [](LayerInformation& r) { r.setNumber("filtervalue", std::nan("")); }, "filtervalue is not a number"},
        {"foreign key", [](LayerInformation& r) { r.setNumber("dustid", 2); }, "a key no Halation layer has: dustid"},
        {"no uuid", [](LayerInformation& r) { r.keyvalues().erase("uuid"); }, "no uuid"},
        {"unknown kind", [](LayerInformation& r) { r.setNumber("layertype", 99); }, "no layer kind has the code 99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerInformationRef record = LayerKinds::makeRecord(kLayerHalation);
        c.spoil(*record);
        const std::vector<std::string> problems = LayerKinds::checkRecord(*record);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0], c.problem);
    }
    // A crop missing one of its own keys.
    LayerInformationRef crop = LayerKinds::makeRecord(kLayerCrop);
    // Each kind has its own required keys, so a crop missing "angle" is reported by that key's
    // name.
    crop->keyvalues().erase("angle");
    EXPECT_EQ(LayerKinds::checkRecord(*crop), std::vector<std::string>{"no angle"});
}

// For each kind, the value and every adjustable field except the data key are moved off their
// defaults. The record then goes through a print and a parser into a fresh engine and must come
// back unchanged.
TEST_F(LayerKindsTest, EveryKindsRecordRoundTripsThroughThePrint) {
    loadNegative(30, 20);
    for (const LayerKind& kind : LayerKinds::all()) {
        SCOPED_TRACE(kind.displayName);
        DarkroomLayerRef layer = engine.createOrReuseLayerOfType(kind.type, dataFor(kind));
        ASSERT_TRUE(layer);
        layer->setFilterValue(otherValue(kind));
        engine.useAnyChangesInCurrentEditingLayer();
        // Every declared field away from its default where the kind allows it.
        LayerInformationRef stored = layer->getLayerInformation();
        // Fields with an empty range, or with a maximum at 1e5 or above, keep their value. Others
        // move 41% into their range, floored unless double: an integer field of 0..10 gets
        // floor(4.1) = 4.
        for (const LayerField& field : kind.fields)
            if (!kind.dataKey || std::string(field.key) != kind.dataKey)
                if (field.maxValue > field.minValue && field.maxValue < 1e5)
                    stored->setNumber(field.key, field.type == FieldType::Double
                                                     ? field.minValue + 0.41 * (field.maxValue - field.minValue)
                                                     : std::floor(field.minValue + 0.41 * (field.maxValue - field.minValue)));
        // Writing the record back makes the layer carry the changed fields. The XML read
        // afterwards is the reference for the comparison.
        layer->setLayerInformation(stored);
        const std::string before = layer->getLayerInformation()->getXML();

        Print print;
        print.getLayerInformationArray() = {layer->getLayerInformation()};
        auto parser = PrintParser::parseXMLFromData(print.getXML());
        ASSERT_TRUE(parser && parser->getPrint());
        LayerEngine reopened;
        reopened.setDisplayFitBox({30, 20});
        // A blank bitmap is enough here, because only the records are compared.
        reopened.addNegativeToLayerEngine(Bitmap::create(30, 20));
        reopened.createLayersFromPrint(parser->getPrint()->getLayerInformationArray());
        ASSERT_EQ(reopened.getNumberOfLayers(), 1);
        DarkroomLayerRef back = reopened.getLayerAtPosition(0);
        EXPECT_EQ(back->getLayerType(), kind.type);
        // The value is compared within 1e-6 because it is written with six decimals.
        EXPECT_NEAR(back->getFilterValue(), otherValue(kind), 1e-6);
        EXPECT_EQ(back->getLayerInformation()->getXML(), before);
        EXPECT_EQ(LayerKinds::checkRecord(*back->getLayerInformation()), std::vector<std::string>{});
        engine.deleteLayer(layer);
    }
}

// addToRecords must follow the engine's ordering and reuse rules. A second request for a kind
// already present adds no entry, so the ten requests give seven records.
TEST_F(LayerKindsTest, PlanningRecordsFollowsTheEnginesOrderRules) {
    // The same requests through the engine and through the records alone.
    const std::vector<std::pair<int, std::string>> requests = {
        {kLayerExposure, ""}, {kLayerHalation, ""},  {kLayerFilm, "1"},   {kLayerLightLeak, "1"},
        {kLayerHalation, ""}, {kLayerCrop, ""},      {kLayerVignette, ""}, {kLayerFilm, "3"},
        {kLayerDust, "1"},    {kLayerLightLeak, "0"}};
    loadNegative(30, 20);
    std::vector<LayerInformationRef> records;
    for (const auto& [type, data] : requests) {
        engine.createOrReuseLayerOfType(type, data);
        engine.useAnyChangesInCurrentEditingLayer();
        LayerKinds::addToRecords(records, type, data);
    }
    std::vector<int> fromEngine, fromRecords;
    for (int i = 0; i < engine.getNumberOfLayers(); ++i) fromEngine.push_back(engine.getLayerAtPosition(i)->getLayerType());
    for (const LayerInformationRef& record : records) fromRecords.push_back(record->getInt("layertype"));
    EXPECT_EQ(fromRecords, fromEngine);
    EXPECT_EQ(fromRecords, (std::vector<int>{kLayerCrop, kLayerLightLeak, kLayerExposure, kLayerFilm, kLayerHalation,
                                             kLayerVignette, kLayerDust}))
        << "a crop first, a light leak after it, halation after the film even when it came first";
    // Record by record, the planned stack and the engine's stack must hold the same keys and
    // values, apart from the uuid.
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(withoutUuid(*records[i]), withoutUuid(*engine.getLayerAtPosition(int(i))->getLayerInformation()));

    // Halation added once a film is there goes right after it.
    std::vector<LayerInformationRef> filmFirst;
    LayerKinds::addToRecords(filmFirst, kLayerFilm, "1");
    LayerKinds::addToRecords(filmFirst, kLayerExposure, "");
    LayerKinds::addToRecords(filmFirst, kLayerHalation, "");
    // The film sits at 0 and the exposure at 1. Halation lands at 1, right after the film, and
    // pushes the exposure to 2.
    EXPECT_EQ(filmFirst[1]->getInt("layertype"), kLayerHalation);
}
