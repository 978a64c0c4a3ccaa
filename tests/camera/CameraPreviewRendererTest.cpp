// The live film look: "lut_0" without a film, the film's cube and grain with
// one, the grain built once per film and ISO, late frames dropped with the
// newest drawn, two reused output pictures, and a look at a drawn frame.

#include <QDir>
#include <QImage>
#include <QtTest>

#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "camera/CameraPreviewRenderer.h"
#include "camera/VirtualCamera.h"
#include "film/FilmEngine.h"
#include "film/FilmLook.h"
#include "foundation/Util.h"
#include "platform/filters/CIContext.h"
#include "platform/qt/QtDispatch.h"
#include "platform/views/ManualAnimationClock.h"

using namespace halvane;

namespace {

// A frame of our own: a colour ramp with a seed, in its own buffer.
CameraFrame syntheticFrame(int width, int height, int64_t index) {
    // The shared vector owns the pixels; storing it as the frame's owner keeps the buffer behind
    // data alive for as long as any copy of the frame exists.
    auto pixels = std::make_shared<std::vector<uint8_t>>(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = pixels->data() + (size_t(y) * width + x) * 4;
            // The bytes follow the channel order given in the comments: blue ramps across x, so x
            // = 80 of 160 gives 127.
            p[0] = uint8_t((x * 255) / width);              // B
            p[1] = uint8_t((y * 255) / height);             // G
            // Red depends on the index, so frames 1 and 2 differ by 7 in red at every pixel and no
            // two consecutive frames are alike.
            p[2] = uint8_t((x + y + index * 7) % 256);      // R
            p[3] = 255;
        }
    CameraFrame f;
    f.data = pixels->data();
    f.width = width;
    f.height = height;
    // Rows are tightly packed at 4 bytes per pixel, with no padding.
    f.bytesPerRow = size_t(width) * 4;
    f.index = index;
    f.owner = pixels;
    return f;
}

// What the look should give, through the filters the darkroom uses.
BitmapRef reference(const CameraFrame& f, const std::string& lut, int grainIso) {
    // Builds the expected picture by its own route, through the 64-size cube filter and FilmLook,
    // so it can be compared with what the renderer draws.
    CIFilterRef cube = FilmLook::filterWithLUT(lut, 64);
    const CIImageRef picture = CIImage::imageWithCVPixelBuffer(f.data, f.width, f.height, f.bytesPerRow, f.owner);
    CIImageRef look;
    // A negative ISO asks for the cube alone, without grain.
    if (grainIso < 0) {
        cube->setValue(picture, "inputImage");
        look = cube->outputImage();
    } else {
        // Grain is made at the frame's own size for the given ISO, with 1.0 as the last argument.
        look = FilmLook::applyFilmLook(
            cube, picture, CIImage::imageWithCGImage(Util::createGrainImageWithSize(f.width, f.height, grainIso, 1.0)));
    }
    return CIContext::sharedContext()->createCGImage(look);
}

// Largest absolute difference over all bytes; a size mismatch returns 256, above any byte
// difference, so every tolerance check then fails.
int largestDifference(const Bitmap& a, const Bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height()) return 256;
    int worst = 0;
    for (size_t i = 0; i < a.byteCount(); ++i) worst = std::max(worst, std::abs(int(a.data()[i]) - int(b.data()[i])));
    return worst;
}

// Grabs go to the folder named by HALVANE_GRAB_DIR, or else to a folder under the system temp
// directory; it is created if missing.
QString grabFolder() {
    const QString dir = qEnvironmentVariableIsSet("HALVANE_GRAB_DIR") ? qEnvironmentVariable("HALVANE_GRAB_DIR")
                                                                      : QDir::temp().filePath("halvane-camera-grabs");
    QDir().mkpath(dir);
    return dir;
}

} // namespace

class CameraPreviewRendererTest : public QObject {
    Q_OBJECT
private:
    // Submits one frame and waits for its picture.
    BitmapRef drawn(CameraPreviewRenderer& renderer, const CameraFrame& frame) {
        BitmapRef result;
        renderer.setResultHandler([&](const BitmapRef& image, int64_t) { result = image; });
        renderer.submit(frame);
        // The QTRY macro returns with no value on failure, so it is wrapped in a void lambda
        // inside this function, which returns a BitmapRef.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(result != nullptr, 30000); }();
        // Cleared before returning, because the handler captures the local result by reference and
        // would dangle afterwards.
        renderer.setResultHandler(nullptr);
        return result;
    }

private slots:
    void initTestCase();
    void withoutFilmTheLookIsLut0WithoutGrain();
    void filmGivesItsLookAndGrainBuiltOnce();
    void lateFramesAreDroppedAndTheNewestDrawn();
    void grabAFilmFrame();
};

void CameraPreviewRendererTest::initTestCase() {
    // The dispatch backend goes in before any renderer is made; film 1 must load, since later
    // cases use it.
    QtDispatchBackend::install();
    FilmEngine::getInstance().loadAndInitAllFilms();
    QVERIFY(FilmEngine::getInstance().getFilmWithId(1));
}

void CameraPreviewRendererTest::withoutFilmTheLookIsLut0WithoutGrain() {
    CameraPreviewRenderer renderer;
    // Without a film the renderer uses "lut_0" and never builds grain.
    QCOMPARE(renderer.lutName(), std::string("lut_0"));
    QVERIFY(!renderer.currentFilm());
    const CameraFrame frame = syntheticFrame(160, 120, 1);
    const BitmapRef image = drawn(renderer, frame);
    QVERIFY(image);
    QCOMPARE(renderer.grainBuilds(), 0);
    // Up to 1 per byte of difference from the plain-cube reference is accepted.
    QVERIFY(largestDifference(*image, *reference(frame, "lut_0", -1)) <= 1);
}

void CameraPreviewRendererTest::filmGivesItsLookAndGrainBuiltOnce() {
    CameraPreviewRenderer renderer;
    const FilmRef film = FilmEngine::getInstance().getFilmWithId(1);
    // ISO override 0 at the start, and reset to 0 at the end of the case, so other cases see film
    // 1 unchanged.
    film->setChangedIso(0);
    renderer.setFilm(film);
    QCOMPARE(renderer.lutName(), std::string("lut_1"));

    const CameraFrame first = syntheticFrame(160, 120, 1);
    BitmapRef image = drawn(renderer, first);
    // The first drawn frame with a film builds grain exactly once.
    QCOMPARE(renderer.grainBuilds(), 1);
    const BitmapRef expected = reference(first, "lut_1", film->getIso());
    QVERIFY(largestDifference(*image, *expected) <= 1);
    // More than 8 away from "lut_0" shows the film's look really applies.
    QVERIFY(largestDifference(*image, *reference(first, "lut_0", -1)) > 8);  // the film shows

    // Steps: what happened before the frame, and the grain builds after it.
    struct Step {
        // Label used in failure messages.
        const char* what;
        // Action run before the step's frame is submitted.
        std::function<void()> change;
        // Total grain builds expected after that frame is drawn.
        int builds;
    };
    // Traced counts: no change keeps 1; a forced rebuild makes 2; an ISO change to 1600 makes 3;
    // the same ISO stays 3; choosing the same film again still rebuilds (4); dropping the film
    // builds nothing more and leaves "lut_0".
    const std::vector<Step> steps{
        {"same film, more frames", [] {}, 1},
        {"again", [] {}, 1},
        {"forced rebuild", [&] { renderer.forceRebuildGrain(); }, 2},
        {"ISO changed", [&] { film->setChangedIso(1600); }, 3},
        {"same ISO", [] {}, 3},
        {"the film chosen again", [&] { renderer.setFilm(film); }, 4},
        {"no film", [&] { renderer.setFilm(nullptr); }, 4},
    };
    // Indices go on from 2, after the first frame's index 1, so every step draws a new frame.
    int64_t index = 2;
    for (const Step& step : steps) {
        step.change();
        // Each step draws a fresh frame, so a pending rebuild shows in grainBuilds at once.
        image = drawn(renderer, syntheticFrame(160, 120, index++));
        QVERIFY2(image, step.what);
        QVERIFY2(renderer.grainBuilds() == step.builds,
                 qPrintable(QString("%1: %2 builds").arg(step.what).arg(renderer.grainBuilds())));
    }
    QCOMPARE(renderer.lutName(), std::string("lut_0"));
    // Puts the ISO override back for the cases that follow.
    film->setChangedIso(0);
}

void CameraPreviewRendererTest::lateFramesAreDroppedAndTheNewestDrawn() {
    CameraPreviewRenderer renderer;
    renderer.setFilm(FilmEngine::getInstance().getFilmWithId(1));
    std::vector<int64_t> shown;
    std::set<const Bitmap*> pictures;
    renderer.setResultHandler([&](const BitmapRef& image, int64_t index) {
        shown.push_back(index);
        pictures.insert(image.get());
    });
    // Five frames while the first is being drawn: 2, 3 and 4 are never drawn.
    for (int64_t i = 1; i <= 5; ++i) renderer.submit(syntheticFrame(160, 120, i));
    // All five are submitted before frame 1 finishes; each later frame replaces the pending one,
    // so 2, 3 and 4 are dropped (3) and 5 waits.
    QCOMPARE(renderer.framesDropped(), int64_t(3));
    // Only frames 1 and 5 reach the handler, in that order.
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), size_t(2), 30000);
    QCOMPARE(shown, (std::vector<int64_t>{1, 5}));
    QVERIFY(!renderer.isBusy());

    // Many more, one at a time: the same two pictures are drawn into in turn.
    for (int64_t i = 6; i <= 12; ++i) {
        renderer.submit(syntheticFrame(160, 120, i));
        QTRY_VERIFY_WITH_TIMEOUT(!renderer.isBusy(), 30000);
    }
    QCOMPARE(shown.back(), int64_t(12));
    // All nine results land in just two bitmaps, used in turn.
    QCOMPARE(pictures.size(), size_t(2));
    // 2 from the burst (frames 1 and 5) plus 7 one at a time gives 9.
    QCOMPARE(renderer.framesRendered(), int64_t(9));
}

void CameraPreviewRendererTest::grabAFilmFrame() {
    // The virtual camera delivers frames as this manual clock advances; 30 steps of 1/30 s make
    // one second of frames.
    ManualAnimationClock clock;
    VirtualCamera camera;  // the full 720 x 960 preview
    camera.addInput(CameraPosition::Back);
    camera.addOutput(CaptureDevice::Output::VideoData);
    camera.startRunning();
    CameraPreviewRenderer renderer;
    renderer.setFilm(FilmEngine::getInstance().getFilmWithId(5));
    std::optional<CameraFrame> last;
    // Keeps only the newest frame; its owner keeps the buffer valid after the handler returns.
    camera.setFrameHandler([&](const CameraFrame& f) { last = f; });
    clock.advanceFrames(30, 1.0 / 30.0);
    QVERIFY(last);
    const BitmapRef look = drawn(renderer, *last);
    QVERIFY(look);
    // Both QImages wrap the existing buffers without copying, so last and look must outlive them.
    QImage raw(last->data, last->width, last->height, qsizetype(last->bytesPerRow), QImage::Format_ARGB32);
    QImage filmed(look->data(), look->width(), look->height(), qsizetype(look->rowBytes()),
                  QImage::Format_RGBA8888_Premultiplied);
    // Camera frame and film look side by side.
    QImage both(raw.width() * 2, raw.height(), QImage::Format_ARGB32);
    // Left half is the camera frame, right half the film look, read pixel by pixel at the camera
    // frame's size.
    for (int y = 0; y < raw.height(); ++y)
        for (int x = 0; x < raw.width(); ++x) {
            both.setPixel(x, y, raw.pixel(x, y));
            both.setPixel(raw.width() + x, y, filmed.pixel(x, y));
        }
    const QString path = QDir(grabFolder()).filePath("camera-film-look.png");
    QVERIFY(both.save(path));
    // Logs the saved path and the camera's scene source.
    qInfo("camera frame and its film look: %s (scene: %s)", qPrintable(path), camera.sceneSource().c_str());
}

QTEST_MAIN(CameraPreviewRendererTest)
#include "CameraPreviewRendererTest.moc"
