/*
 * Checks parseDevelopOptions on its own, with nothing developed. Layer options must become layers
 * in the order given, with their values, textures and crop parsed, and each kind of mistake must
 * be refused with a message naming it.
 */
#include <gtest/gtest.h>

#include "app/develop/DevelopOptions.h"
#include "layers/DarkroomLayer.h"

using namespace halvane;

TEST(DevelopOptions, LayersKeepTheOrderGiven) {
    std::string error;
    auto o = parseDevelopOptions({"--exposure", "0.5", "--film", "Tri-X", "--light-leak", "3:0.4", "--crop",
                                  "0.1,0.2,0.5,0.6@-0.05", "--dust", "2", "-o", "out.jpg", "in.jpg"},
                                 &error);
    ASSERT_TRUE(o) << error;
    ASSERT_EQ(o->layers.size(), 5u);
    EXPECT_EQ(o->layers[0].layerType, kLayerExposure);
    EXPECT_EQ(*o->layers[0].value, 0.5);
    EXPECT_EQ(o->layers[1].layerType, kLayerFilm);
    EXPECT_EQ(o->film, "Tri-X");
    EXPECT_EQ(o->layers[2].layerType, kLayerLightLeak);
    // "3:0.4" splits into the texture "3" and the strength 0.4.
    EXPECT_EQ(o->layers[2].filterData, "3");
    EXPECT_EQ(*o->layers[2].value, 0.4);
    EXPECT_EQ(o->layers[3].layerType, kLayerCrop);
    // A crop is x,y,width,height with an optional angle after "@".
    EXPECT_DOUBLE_EQ(o->layers[3].cropHeight, 0.6);
    EXPECT_DOUBLE_EQ(o->layers[3].cropAngle, -0.05);
    // --dust given only a texture number leaves the layer without a value.
    EXPECT_FALSE(o->layers[4].value);
    EXPECT_EQ(o->inputs, (std::vector<std::string>{"in.jpg"}));
}

TEST(DevelopOptions, MistakesAreNamed) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"in.jpg"}, "no output"},
        {{"-o", "x"}, "no input"},
        {{"--exposure", "abc", "-o", "x", "in"}, "--exposure needs a number"},
        {{"--jpeg", "1.5", "-o", "x", "in"}, "quality"},
        {{"--crop", "0.5,0.5,0.6,0.1", "-o", "x", "in"}, "within 0..1"},
        {{"--crop", "1,2,3", "-o", "x", "in"}, "bad crop"},
        {{"--bokeh", "2:7", "-o", "x", "in"}, "strength"},
        {{"--dust", "-1", "-o", "x", "in"}, "texture number"},
        {{"--frobnicate", "-o", "x", "in"}, "unknown option"},
        {{"--export-lut", "3"}, "--export-lut needs"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parseDevelopOptions(c.args, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    std::string error;
    // --jpeg followed directly by another option takes no quality and leaves jpegQuality unset.
    auto q = parseDevelopOptions({"--jpeg", "-o", "x", "in"}, &error);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->format, OutputFormat::Jpeg);
    EXPECT_FALSE(q->jpegQuality);
    // Listing films needs neither input nor output.
    EXPECT_TRUE(parseDevelopOptions({"--list-films"}, &error));
}
