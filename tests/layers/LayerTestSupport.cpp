#include "layers/LayerTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "film/FilmEngine.h"
#include "foundation/Util.h"
#include "platform/Paths.h"
#include "platform/filters/CIContext.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/PngCodec.h"
#include "support/TestSupport.h"

namespace halvane::test {

BitmapRef makePicture(int width, int height, const std::function<Rgba(int, int)>& fn) {
    BitmapRef picture = Bitmap::create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Rgba c = fn(x, y);
            uint8_t* p = picture->pixel(x, y);
            p[0] = uint8_t(c.r);
            p[1] = uint8_t(c.g);
            p[2] = uint8_t(c.b);
            p[3] = uint8_t(c.a);
        }
    return picture;
}

BitmapRef flatPicture(int width, int height, Rgba colour) {
    return makePicture(width, height, [&](int, int) { return colour; });
}

BitmapRef render(const CIImageRef& image) { return image ? CIContext::context()->createCGImage(image) : nullptr; }

Rgba pixelAt(const BitmapRef& picture, int x, int y) {
    const uint8_t* p = picture->pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

int maxDifference(const BitmapRef& a, const BitmapRef& b) {
    if (!a || !b || a->width() != b->width() || a->height() != b->height()) return -1;
    int worst = 0;
    for (size_t i = 0; i < a->byteCount(); ++i) worst = std::max(worst, std::abs(a->data()[i] - b->data()[i]));
    return worst;
}

namespace {

void writePng(const std::string& path, const BitmapRef& picture) { writeFile(path, *encodePng(*picture)); }

void writeJpeg(const std::string& path, const BitmapRef& picture) { writeFile(path, *encodeJpeg(*picture, 1.0)); }

FilmRef film(int id, const char* package, const char* maker, const char* name, int iso) {
    auto f = std::make_shared<Film>();
    f->setFilmId(id);
    f->setPackage(package);
    f->setManufacturer(maker);
    f->setFilmName(name);
    f->setIso(iso);
    return f;
}

} // namespace

void LayerTest::SetUpTestSuite() {
    static TempDir* resources = nullptr;
    if (!resources) {
        resources = new TempDir();  // lives for the whole run
        const std::string dir = resources->path();
        // A landscape light leak: warm on the left half, dark on the right.
        writePng(dir + "/light_leak_1.png",
                 makePicture(12, 8, [](int x, int) { return x < 6 ? Rgba{200, 120, 40, 255} : Rgba{0, 0, 0, 255}; }));
        writeJpeg(dir + "/dust_1.jpg", flatPicture(16, 8, {128, 128, 128, 255}));
        writeJpeg(dir + "/bokeh_1.jpg", flatPicture(16, 8, {64, 64, 64, 255}));
        BitmapRef lut = identityLutImage();
        for (int id = 1; id <= 3; ++id) writePng(dir + "/lut_" + std::to_string(id) + ".png", lut);
        // Mid grey grain leaves the cube's colours as they are.
        for (int iso : {100, 400})
            writePng(dir + "/grain_" + std::to_string(iso) + ".png", flatPicture(8, 8, {128, 128, 128, 255}));
    }
    Paths::setResourceFolder(resources->path());
    FilmEngine::getInstance().setFilmsForTesting({film(1, "color", "Kodak", "Portra 400", 400),
                                                  film(2, "color", "Fuji", "Superia 400", 400),
                                                  film(3, "bw", "Ilford", "HP5 100", 100)});
}

void LayerTest::SetUp() {
    ScreenModel screen;
    screen.scale = screen.nativeScale = 1.0;
    Util::setScreenModel(screen);
    engine.setImageView(display);
}

void LayerTest::TearDown() { Util::setScreenModel(ScreenModel()); }

void LayerTest::loadNegative(int width, int height) {
    loadNegative(makePicture(width, height, [&](int x, int y) {
        const int v = 30 + (x * 150) / std::max(1, width - 1) + (y * 40) / std::max(1, height - 1);
        return Rgba{v, v, v, 255};
    }));
}

void LayerTest::loadNegative(const BitmapRef& photograph) {
    engine.setDisplayFitBox({double(photograph->width()), double(photograph->height())});
    engine.addNegativeToLayerEngine(photograph);
}

} // namespace halvane::test
