// The virtual camera behind the capture interface: the session's input and
// outputs, every control and its watched property, frames on the clock from
// a small pool, stills as JPEG, and the choice of camera.

#include <QImage>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QtTest>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "camera/CaptureDevice.h"
#include "camera/VirtualCamera.h"
#include "platform/views/ManualAnimationClock.h"

using namespace halvane;

namespace {

// One frame of the virtual camera's 30 frames per second, used as the clock step.
constexpr double kFrame = 1.0 / 30.0;

// Keeps every value each callback reports, in order, so cases can count calls and read the latest.
struct Recorder : CaptureDeviceObserver {
    std::vector<double> durations;
    std::vector<float> isos, offsets, zooms;
    std::vector<bool> adjusting;
    std::vector<DevicePoint> focusPoints;
    std::vector<double> biases;
    void exposureDurationChanged(double s) override { durations.push_back(s); }
    void isoChanged(float iso) override { isos.push_back(iso); }
    void exposureTargetOffsetChanged(float ev) override { offsets.push_back(ev); }
    void adjustingFocusChanged(bool a) override { adjusting.push_back(a); }
    void videoZoomFactorChanged(float z) override { zooms.push_back(z); }
    void focusPointOfInterestChanged(DevicePoint p) override { focusPoints.push_back(p); }
    void exposureTargetBiasChanged(double ev) override { biases.push_back(ev); }
};

// Portrait 180 x 240 preview frames and a landscape 640 x 480 still, the sizes the cases check.
VirtualCamera::Options smallOptions() {
    VirtualCamera::Options o;
    o.frameWidth = 180;
    o.frameHeight = 240;
    o.stillWidth = 640;
    o.stillHeight = 480;
    return o;
}

// The session as the camera screen builds it: one input, video output first, stills second.
std::unique_ptr<VirtualCamera> runningCamera(CameraPosition position = CameraPosition::Back) {
    auto camera = std::make_unique<VirtualCamera>(smallOptions());
    camera->beginConfiguration();
    camera->addInput(position);
    camera->addOutput(CaptureDevice::Output::VideoData);
    camera->addOutput(CaptureDevice::Output::StillImage);
    // Running starts only after the configuration is committed.
    camera->commitConfiguration();
    camera->startRunning();
    return camera;
}

// Uses the frame's own row stride and copies, so the image stays valid after the pool takes the
// buffer back.
QImage copyOf(const CameraFrame& f) {
    return QImage(f.data, f.width, f.height, qsizetype(f.bytesPerRow), QImage::Format_ARGB32).copy();
}

// Mean grey level from 0 to 255 over every pixel.
double meanLevel(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) sum += qGray(image.pixel(x, y));
    return sum / (double(image.width()) * image.height());
}

// Gradient energy in a square around (cx, cy): high where the picture is sharp.
double sharpness(const QImage& image, int cx, int cy, int r = 20) {
    double e = 0;
    // Starts one pixel in from each edge so the differences at x±1 and y±1 stay inside. With r 20
    // at (45, 60) the square covers x 25 to 64 and y 40 to 79.
    for (int y = std::max(1, cy - r); y < std::min(image.height() - 1, cy + r); ++y)
        for (int x = std::max(1, cx - r); x < std::min(image.width() - 1, cx + r); ++x) {
            const int gx = qGray(image.pixel(x + 1, y)) - qGray(image.pixel(x - 1, y));
            const int gy = qGray(image.pixel(x, y + 1)) - qGray(image.pixel(x, y - 1));
            e += gx * gx + gy * gy;
        }
    return e;
}

// Returns false when the lock is refused or the body fails; once the lock was taken it is released
// whatever the body returned.
bool withLock(CaptureDevice& d, const std::function<bool()>& body) {
    if (!d.lockForConfiguration()) return false;
    const bool ok = body();
    d.unlockForConfiguration();
    return ok;
}

} // namespace

class VirtualCameraTest : public QObject {
    Q_OBJECT
private slots:
    void sessionKeepsOneInputAcrossSwitches();
    void zoomStaysWithinRange_data();
    void zoomStaysWithinRange();
    void biasIsLimitedAndMovesTheExposure();
    void focusPointIsWatchedAndSettlesSharpThere();
    void lightChangesMoveIsoAndExposureTime();
    void refusedLockChangesNothing();
    void framesComeAtThirtyPerSecondFromAPool();
    void stillIsJpegOfTheStillSize();
    void flashGivesABrighterStill();
    void zoomAndBiasShowInTheFrames();
    void createPicksVirtualWithoutACamera();
};

void VirtualCameraTest::sessionKeepsOneInputAcrossSwitches() {
    ManualAnimationClock clock;
    auto camera = runningCamera();
    QCOMPARE(camera->inputCount(), 1);
    QCOMPARE(camera->position(), CameraPosition::Back);
    const std::vector<CaptureDevice::Output> outputs{CaptureDevice::Output::VideoData, CaptureDevice::Output::StillImage};
    QCOMPARE(camera->outputs(), outputs);
    // A second video output is refused just like a second input.
    QVERIFY(!camera->addOutput(CaptureDevice::Output::VideoData));
    QVERIFY(!camera->addInput(CameraPosition::Front));  // a second input is refused

    // Each switch removes the input and adds another in one configuration; the outputs survive,
    // and only the back camera reports a flash.
    for (CameraPosition next : {CameraPosition::Front, CameraPosition::Back, CameraPosition::Front}) {
        camera->beginConfiguration();
        camera->removeInput();
        QCOMPARE(camera->inputCount(), 0);
        QVERIFY(camera->addInput(next));
        camera->commitConfiguration();
        QVERIFY(!camera->isConfiguring());
        QCOMPARE(camera->inputCount(), 1);
        QCOMPARE(camera->position(), next);
        QCOMPARE(camera->hasFlash(), next == CameraPosition::Back);
        QCOMPARE(camera->outputs(), outputs);
    }
}

// As the row names show, 1 is the back camera and 2 the front. The back clamps to 1 to 6; the
// front stays at 1 even when 2 is asked.
void VirtualCameraTest::zoomStaysWithinRange_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<double>("asked");
    QTest::addColumn<double>("expected");
    QTest::newRow("back 2x") << 1 << 2.0 << 2.0;
    QTest::newRow("back below 1") << 1 << 0.5 << 1.0;
    QTest::newRow("back beyond max") << 1 << 40.0 << 6.0;
    QTest::newRow("front 2x") << 2 << 2.0 << 1.0;
}

void VirtualCameraTest::zoomStaysWithinRange() {
    QFETCH(int, position);
    QFETCH(double, asked);
    QFETCH(double, expected);
    ManualAnimationClock clock;
    auto camera = runningCamera(CameraPosition(position));
    Recorder rec;
    camera->addObserver(&rec);
    QVERIFY(withLock(*camera, [&] { return camera->setVideoZoomFactor(asked); }));
    QCOMPARE(camera->videoZoomFactor(), expected);
    QVERIFY(camera->videoZoomFactor() >= camera->minVideoZoomFactor());
    QVERIFY(camera->videoZoomFactor() <= camera->maxVideoZoomFactor());
    // Observers are told only when the factor changes, so a request that ends at 1 produces no
    // call.
    if (expected != 1.0) {
        QCOMPARE(rec.zooms.size(), size_t(1));
        QCOMPARE(double(rec.zooms.back()), expected);
    } else {
        QVERIFY(rec.zooms.empty());  // no change, no call
    }
}

void VirtualCameraTest::biasIsLimitedAndMovesTheExposure() {
    ManualAnimationClock clock;
    auto camera = runningCamera();
    Recorder rec;
    camera->addObserver(&rec);
    // 30 frames let automatic exposure settle before the ISO is noted.
    clock.advanceFrames(30, kFrame);
    const float isoBefore = camera->iso();

    // Bias is clamped to ±8 stops, each set is reported even when clamped, and the last case
    // leaves +2 stops in place.
    const struct { float asked, expected; } cases[] = {{1.5f, 1.5f}, {-20.0f, -8.0f}, {20.0f, 8.0f}, {2.0f, 2.0f}};
    for (const auto& c : cases) {
        QVERIFY(withLock(*camera, [&] { return camera->setExposureTargetBias(c.asked); }));
        QCOMPARE(camera->exposureTargetBias(), c.expected);
        QCOMPARE(rec.biases.back(), double(c.expected));
    }
    // Two stops more: the offset jumps, then the automatic exposure settles
    // with a higher ISO.
    rec.offsets.clear();
    clock.advanceFrames(3, kFrame);
    QVERIFY(!rec.offsets.empty());
    // Within three frames the offset has jumped by more than half a stop.
    QVERIFY(std::abs(rec.offsets.front()) > 0.5f);
    clock.advanceFrames(60, kFrame);
    // Sixty frames later the ISO must be above 2.5 times the earlier one and the offset back under
    // 0.2.
    QVERIFY2(camera->iso() > isoBefore * 2.5f, qPrintable(QString("ISO %1 -> %2").arg(isoBefore).arg(camera->iso())));
    QVERIFY(std::abs(camera->exposureTargetOffset()) < 0.2f);
}

void VirtualCameraTest::focusPointIsWatchedAndSettlesSharpThere() {
    ManualAnimationClock clock;
    // Two cameras filming the same scene at the same moments, focused at opposite corners.
    auto nearCamera = runningCamera();
    auto farCamera = runningCamera();
    Recorder rec;
    nearCamera->addObserver(&rec);
    QImage nearFrame, farFrame;
    nearCamera->setFrameHandler([&](const CameraFrame& f) { nearFrame = copyOf(f); });
    farCamera->setFrameHandler([&](const CameraFrame& f) { farFrame = copyOf(f); });

    const DevicePoint topLeft{0.25, 0.75};   // portrait (45, 60) of 180 x 240
    const DevicePoint bottomRight{0.75, 0.25};
    QVERIFY(withLock(*nearCamera, [&] { return nearCamera->autoFocusOnceAt(topLeft); }));
    QVERIFY(withLock(*farCamera, [&] { return farCamera->autoFocusOnceAt(bottomRight); }));
    // Only the near camera is observed, so one focus point is recorded.
    QCOMPARE(rec.focusPoints.size(), size_t(1));
    QCOMPARE(rec.focusPoints.back(), topLeft);
    QCOMPARE(nearCamera->focusPointOfInterest(), topLeft);
    QVERIFY(nearCamera->isAdjustingFocus());

    // Three frames in, the lens is still hunting, which gives the baseline; thirty frames more and
    // it has settled.
    clock.advanceFrames(3, kFrame);
    QVERIFY(nearCamera->isAdjustingFocus());
    const double huntingSharpness = sharpness(nearFrame, 45, 60);
    clock.advanceFrames(30, kFrame);
    QVERIFY(!nearCamera->isAdjustingFocus());
    QCOMPARE(rec.adjusting.back(), false);
    const double settled = sharpness(nearFrame, 45, 60);
    QVERIFY2(settled > huntingSharpness * 1.5, qPrintable(QString("%1 vs %2").arg(settled).arg(huntingSharpness)));
    // The far camera focused on the opposite corner, so the same square is softer in its frame.
    const double elsewhere = sharpness(farFrame, 45, 60);
    QVERIFY2(settled > elsewhere * 1.5, qPrintable(QString("%1 vs %2").arg(settled).arg(elsewhere)));

    // Points are kept inside the sensor; a removed observer hears nothing more.
    nearCamera->removeObserver(&rec);
    // Out-of-range points are clamped per axis to 0..1: (1.5, -0.5) becomes (1, 0) and (-2, 0.3)
    // becomes (0, 0.3).
    QVERIFY(withLock(*nearCamera, [&] { return nearCamera->autoFocusOnceAt({1.5, -0.5}); }));
    QVERIFY(withLock(*nearCamera, [&] { return nearCamera->autoExposeOnceAt({-2.0, 0.3}); }));
    QCOMPARE(nearCamera->focusPointOfInterest(), (DevicePoint{1.0, 0.0}));
    QCOMPARE(nearCamera->exposurePointOfInterest(), (DevicePoint{0.0, 0.3}));
    // Still one recorded point: the removed observer heard neither call.
    QCOMPARE(rec.focusPoints.size(), size_t(1));
}

void VirtualCameraTest::lightChangesMoveIsoAndExposureTime() {
    ManualAnimationClock clock;
    auto camera = runningCamera();
    Recorder rec;
    camera->addObserver(&rec);
    clock.advanceFrames(300, kFrame);  // ten seconds of passing clouds
    std::set<float> isos(rec.isos.begin(), rec.isos.end());
    std::set<float> offsets(rec.offsets.begin(), rec.offsets.end());
    // Over ten seconds at least five distinct ISO values and three distinct offsets must be
    // reported.
    QVERIFY2(isos.size() >= 5, qPrintable(QString::number(isos.size())));
    QVERIFY(offsets.size() >= 3);
    // Darker than the frame time allows: the exposure time reaches its longest, 1/30 s.
    QVERIFY(camera->exposureDuration() > 0 && camera->exposureDuration() <= 1.0 / 30.0 + 1e-6);
    // With two stops less the ISO bottoms out and the exposure time shortens.
    rec.durations.clear();
    QVERIFY(withLock(*camera, [&] { return camera->setExposureTargetBias(-4.0f); }));
    clock.advanceFrames(60, kFrame);
    // The exposure time must be reported changing and end shorter than 1/40 s.
    QVERIFY(!rec.durations.empty());
    QVERIFY(camera->exposureDuration() < 1.0 / 40.0);
}

void VirtualCameraTest::refusedLockChangesNothing() {
    ManualAnimationClock clock;
    auto camera = runningCamera();
    // From here every lock request fails and fills in an error message.
    camera->setRefusesLock(true);
    std::string error;
    QVERIFY(!camera->lockForConfiguration(&error));
    QVERIFY(!error.empty());
    // Without the lock every control is refused.
    QVERIFY(!camera->setVideoZoomFactor(2.0));
    QVERIFY(!camera->setExposureTargetBias(1.0f));
    QVERIFY(!camera->autoFocusOnceAt({0.1, 0.1}));
    QVERIFY(!camera->setFlashMode(FlashMode::On));
    // Every control keeps its default: zoom 1, bias 0, flash off.
    QCOMPARE(camera->videoZoomFactor(), 1.0);
    QCOMPARE(camera->exposureTargetBias(), 0.0f);
    QCOMPARE(camera->flashMode(), FlashMode::Off);
    // The front camera has no flash: asking changes nothing.
    camera->setRefusesLock(false);
    auto front = runningCamera(CameraPosition::Front);
    // The refused flash makes the body false, yet withLock still unlocks, so the front camera is
    // not left locked.
    QVERIFY(!withLock(*front, [&] { return front->setFlashMode(FlashMode::On); }));
    QCOMPARE(front->flashMode(), FlashMode::Off);
    QVERIFY(!front->isLocked());
}

void VirtualCameraTest::framesComeAtThirtyPerSecondFromAPool() {
    ManualAnimationClock clock;
    auto camera = runningCamera();
    std::vector<int64_t> indices;
    std::set<const uint8_t*> buffers;
    // Each frame is checked as 180 x 240 with rows of exactly 180 * 4 bytes.
    camera->setFrameHandler([&](const CameraFrame& f) {
        indices.push_back(f.index);
        buffers.insert(f.data);
        QCOMPARE(f.width, 180);
        QCOMPARE(f.height, 240);
        QCOMPARE(f.bytesPerRow, size_t(180 * 4));
    });
    // 60 ticks of 1/60 s make one second, giving 30 frames, one on every other tick.
    clock.advanceFrames(60, 1.0 / 60.0);  // a 60 Hz clock: every other tick
    QCOMPARE(indices.size(), size_t(30));
    clock.advanceFrames(30, kFrame);
    QCOMPARE(indices.size(), size_t(60));
    // A one-second jump delivers one frame, so frame 61 follows 60 without a burst.
    clock.advance(1.0);  // a long stall gives one frame, not thirty
    QCOMPARE(indices.size(), size_t(61));
    // Indices count from 1 with no gaps.
    for (size_t i = 0; i < indices.size(); ++i) QCOMPARE(indices[i], int64_t(i + 1));
    // At most four buffers exist, reused frame after frame.
    QVERIFY(buffers.size() <= 4);
    QVERIFY(camera->framePool().buffersMade() <= 4);

    // A consumer holding every buffer: frames are dropped, nothing new is made.
    std::vector<std::shared_ptr<const void>> held;
    // Keeping each frame's owner keeps its buffer out of the pool: four frames fill the pool, and
    // the other six of ten ticks drop theirs.
    camera->setFrameHandler([&](const CameraFrame& f) { held.push_back(f.owner); });
    clock.advanceFrames(10, kFrame);
    QCOMPARE(held.size(), size_t(4));
    QCOMPARE(camera->framesDropped(), int64_t(6));
    QCOMPARE(camera->framePool().buffersMade(), 4);

    // After stopRunning the clock delivers no more frames.
    camera->stopRunning();
    const auto delivered = camera->framesDelivered();
    clock.advanceFrames(10, kFrame);
    QCOMPARE(camera->framesDelivered(), delivered);
}

void VirtualCameraTest::stillIsJpegOfTheStillSize() {
    ManualAnimationClock clock;
    auto camera = runningCamera();
    clock.advanceFrames(5, kFrame);
    std::vector<uint8_t> jpeg;
    bool done = false;
    // The bytes arrive later on the clock, not inside captureStill.
    camera->captureStill([&](std::vector<uint8_t> bytes) {
        jpeg = std::move(bytes);
        done = true;
    });
    QVERIFY(!done);  // it takes a moment, as a shutter does
    clock.advance(0.2);
    QVERIFY(done);
    QVERIFY(jpeg.size() > 4);
    // 0xFF 0xD8 is the JPEG start-of-image marker.
    QCOMPARE(jpeg[0], uint8_t(0xFF));
    QCOMPARE(jpeg[1], uint8_t(0xD8));
    const QImage image = QImage::fromData(jpeg.data(), int(jpeg.size()), "JPEG");
    QCOMPARE(image.size(), QSize(640, 480));  // landscape, as the sensor lies

    // No still output, or not running: empty bytes at once.
    VirtualCamera bare(smallOptions());
    bare.addInput(CameraPosition::Back);
    bare.addOutput(CaptureDevice::Output::VideoData);
    bare.startRunning();
    bool answered = false;
    bare.captureStill([&](std::vector<uint8_t> bytes) {
        answered = true;
        QVERIFY(bytes.empty());
    });
    QVERIFY(answered);
}

void VirtualCameraTest::flashGivesABrighterStill() {
    ManualAnimationClock clock;
    auto plain = runningCamera();
    auto flashed = runningCamera();
    // Both cameras capture at the same moment and differ only in the flash.
    QVERIFY(withLock(*flashed, [&] { return flashed->setFlashMode(FlashMode::On); }));
    QCOMPARE(flashed->flashMode(), FlashMode::On);
    clock.advanceFrames(5, kFrame);
    std::vector<uint8_t> a, b;
    plain->captureStill([&](std::vector<uint8_t> bytes) { a = std::move(bytes); });
    flashed->captureStill([&](std::vector<uint8_t> bytes) { b = std::move(bytes); });
    clock.advance(0.2);
    const double plainLevel = meanLevel(QImage::fromData(a.data(), int(a.size()), "JPEG"));
    const double flashLevel = meanLevel(QImage::fromData(b.data(), int(b.size()), "JPEG"));
    // The flashed still must be more than 20 grey levels brighter on average.
    QVERIFY2(flashLevel > plainLevel + 20, qPrintable(QString("%1 vs %2").arg(flashLevel).arg(plainLevel)));
}

void VirtualCameraTest::zoomAndBiasShowInTheFrames() {
    ManualAnimationClock clock;
    auto base = runningCamera();
    auto zoomed = runningCamera();
    auto brighter = runningCamera();
    QImage baseFrame, zoomedFrame, brighterFrame;
    base->setFrameHandler([&](const CameraFrame& f) { baseFrame = copyOf(f); });
    zoomed->setFrameHandler([&](const CameraFrame& f) { zoomedFrame = copyOf(f); });
    brighter->setFrameHandler([&](const CameraFrame& f) { brighterFrame = copyOf(f); });
    // 3x zoom and +1 stop, each on its own camera beside an untouched one, all given the same 45
    // frames.
    QVERIFY(withLock(*zoomed, [&] { return zoomed->setVideoZoomFactor(3.0); }));
    QVERIFY(withLock(*brighter, [&] { return brighter->setExposureTargetBias(1.0f); }));
    clock.advanceFrames(45, kFrame);
    QVERIFY(meanLevel(brighterFrame) > meanLevel(baseFrame) + 15);
    double difference = 0;
    // Every fourth pixel of 180 x 240 gives 45 x 60 = 2700 samples, so the division below is the
    // mean grey difference per sample.
    for (int y = 0; y < baseFrame.height(); y += 4)
        for (int x = 0; x < baseFrame.width(); x += 4)
            difference += std::abs(qGray(baseFrame.pixel(x, y)) - qGray(zoomedFrame.pixel(x, y)));
    QVERIFY(difference / (45.0 * 60.0) > 8.0);
}

void VirtualCameraTest::createPicksVirtualWithoutACamera() {
    ManualAnimationClock clock;
    // true forces the virtual camera; with false it is virtual exactly when Qt lists no video
    // input.
    auto forced = CaptureDevice::create(true);
    QVERIFY(forced->isVirtual());
    auto chosen = CaptureDevice::create(false);
    QCOMPARE(chosen->isVirtual(), QMediaDevices::videoInputs().isEmpty());
    // A camera that falls back to virtual must still offer at least one position.
    QVERIFY(!chosen->availablePositions().empty() || !chosen->isVirtual());
}

QTEST_MAIN(VirtualCameraTest)
#include "VirtualCameraTest.moc"
