/*
 * Builds the camera screen around a virtual capture device inside its own window, driven by a test
 * clock. The constructor picks frame and still sizes by kind, hands the device and, for phones
 * only, a test accelerometer to the controller through factory lambdas, keeps raw pointers to both
 * for driving them later, then loads the view into the window, reports it as appeared and runs
 * past the preview set-up delay. run and waitForFrames move the clock on while pumping events;
 * holdPhone turns the camera and informs the accelerometer together.
 */
#include "camera/CameraTestSupport.h"

#include "darkroom/DarkroomViewTestSupport.h"
#include "foundation/Settings.h"

namespace halvane::cameratest {

CameraRig::CameraRig(Kind kind, const std::string& scenePath, QSize size) : window(size) {
    screentest::installProgramServices();
    // As on the desktop: no inset at the top or bottom of the window.
    Settings::getInstance().setInsetHeight(0);
    VirtualCamera::Options options;
    options.frameWidth = 240;
    options.frameHeight = 320;
    options.stillWidth = 640;
    options.stillHeight = 480;
    options.scenePath = scenePath;
    if (kind == Kind::WideMachineCamera) {
        options.frameWidth = 320;
        options.frameHeight = 180;
        options.stillWidth = 1280;
        options.stillHeight = 720;
    }
    std::unique_ptr<VirtualCamera> device = kind != Kind::Phone
                                                ? std::make_unique<MachineLikeCamera>(options)
                                                : std::make_unique<VirtualCamera>(options);
    camera = device.get();

    CameraViewController::Options o;
    // Holding the unique_ptr inside a shared_ptr keeps the lambda copyable; the device is moved
    // out on the first call, and any later call gets an empty pointer.
    auto devicePtr = std::make_shared<std::unique_ptr<CaptureDevice>>(std::move(device));
    o.makeDevice = [devicePtr] { return std::move(*devicePtr); };
    if (kind == Kind::Phone) {
        auto accel = std::make_unique<TestAccelerometer>();
        accelerometer = accel.get();
        auto accelPtr = std::make_shared<std::unique_ptr<AccelerometerSource>>(std::move(accel));
        o.makeAccelerometer = [accelPtr](CaptureDevice&) { return std::move(*accelPtr); };
    }
    // The rig keeps the accelerometer pointer null for machine cameras, since no accelerometer
    // factory is given to the controller.
    controller = std::make_unique<CameraViewController>(std::move(o));
    controller->setDismissHandler([this] { dismissed = true; });

    std::unique_ptr<View> loaded = controller->loadView();
    screen = window.rootView()->addSubview(std::move(loaded));
    controller->viewDidAppear();
    // Runs past the controller's preview set-up delay plus 0.7 s, so the preview is running before
    // a case begins.
    run(CameraViewController::previewSetupDelay + 0.7);
}

CameraRig::~CameraRig() {
    // The controller goes first, then the view leaves the window, and a short pump handles events
    // queued by the teardown while the window still exists.
    controller.reset();
    if (screen) screen->removeFromSuperview();
    screentest::pumpFor(0.05);
}

void CameraRig::run(double seconds) {
    const double step = 1.0 / 30.0;
    // Whole steps of 1/30 s until the time asked for is reached, each followed by 2 ms of event
    // pumping so drawn frames come back.
    for (double t = 0; t < seconds; t += step) {
        clock.advance(step);
        screentest::pumpFor(0.002);
    }
}

bool CameraRig::waitForFrames(int frames) {
    CameraPreviewView* preview = controller->getPlayerView();
    if (!preview) return false;
    // Counted from the frames already shown, so this waits for that many new ones; with no preview
    // it fails at once.
    const int64_t target = preview->framesShown() + frames;
    return screentest::pumpUntil([&] {
        clock.advance(1.0 / 30.0);
        return preview->framesShown() >= target;
    });
}

void CameraRig::holdPhone(DeviceOrientationCode orientation) {
    camera->setDeviceOrientation(orientation);
    double x, y, z;
    VirtualCamera::gravityFor(orientation, x, y, z);
    // Machine camera rigs have no test accelerometer, so only the camera is turned.
    if (accelerometer) accelerometer->send(x, y, z);
}

} // namespace halvane::cameratest
