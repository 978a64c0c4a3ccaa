#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "layers/ImageDisplay.h"
#include "layers/LayerEngine.h"
#include "platform/image/Bitmap.h"

namespace halvane::test {

struct Rgba {
    int r, g, b, a;
};

// A picture whose pixel (x, y) (rows from the top) is fn(x, y).
BitmapRef makePicture(int width, int height, const std::function<Rgba(int, int)>& fn);
BitmapRef flatPicture(int width, int height, Rgba colour);
// The image rendered over its extent (nothing for no image).
BitmapRef render(const CIImageRef& image);
Rgba pixelAt(const BitmapRef& picture, int x, int y);
// Largest channel difference between two pictures of the same size (-1 when
// the sizes differ or one is missing).
int maxDifference(const BitmapRef& a, const BitmapRef& b);

// A view that remembers what it was shown.
class RecordingDisplay : public ImageDisplay {
public:
    void setImage(const CIImageRef& image) override {
        image_ = image;
        ++calls;
    }
    CIImageRef image() const { return image_; }
    int calls = 0;

private:
    CIImageRef image_;
};

// Tiny resources written once per run into a temporary folder: texture
// number 1 of each kind (light leak 12 x 8 PNG, dust and bokeh flat grey
// JPEGs), identity lookups lut_1..lut_3 and grain for ISO 100 and 400; and a
// catalogue of three films: 1 Kodak Portra 400, 2 Fuji Superia 400, 3 Ilford
// HP5 100. The fit box is set directly; the screen scale is 1.
class LayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // An engine holding a photograph of width x height (grey ramp) whose
    // display negative is the same size (the fit box matches it).
    void loadNegative(int width, int height);
    void loadNegative(const BitmapRef& photograph);

    LayerEngine engine;
    std::shared_ptr<RecordingDisplay> display = std::make_shared<RecordingDisplay>();
};

} // namespace halvane::test
