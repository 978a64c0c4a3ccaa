#pragma once

// The camera screen on the virtual camera, presented in a window of its own,
// with a test clock and a test accelerometer.

#include <memory>
#include <string>

#include "camera/CameraView.h"
#include "camera/CameraViewController.h"
#include "camera/DeviceOrientation.h"
#include "camera/VirtualCamera.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/Window.h"

namespace halvane::cameratest {

// Samples only when the test sends them.
class TestAccelerometer : public AccelerometerSource {
public:
    void start(SampleHandler sample, ErrorHandler error) override {
        sample_ = std::move(sample);
        error_ = std::move(error);
    }
    void stop() override { sample_ = nullptr; }
    void send(double x, double y, double z) {
        if (sample_) sample_(x, y, z);
    }
    void fail(const std::string& why) {
        if (error_) error_(why);
    }

private:
    SampleHandler sample_;
    ErrorHandler error_;
};

// A camera of the machine as the program sees one (not virtual), with no
// accelerometer injected: the machine's own sensors are asked.
class MachineLikeCamera : public VirtualCamera {
public:
    using VirtualCamera::VirtualCamera;
    bool isVirtual() const override { return false; }
};

class CameraRig {
public:
    // A phone's 3:4 camera with a test accelerometer; a machine camera of
    // the same shape; a 16:9 webcam. The machine cameras get no sensor.
    enum class Kind { Phone, MachineCamera, WideMachineCamera };
    // `scenePath`: the photograph the virtual camera films (its default scene when empty).
    explicit CameraRig(Kind kind = Kind::Phone, const std::string& scenePath = {}, QSize size = Window::defaultSize);
    ~CameraRig();

    // Moves the test clock on in frame steps, letting drawn frames come back.
    void run(double seconds);
    // Runs the clock until the preview has shown this many frames more.
    bool waitForFrames(int frames);
    // Holds the simulated phone that way and tells the accelerometer.
    void holdPhone(DeviceOrientationCode orientation);

    ManualAnimationClock clock;
    Window window;
    std::unique_ptr<CameraViewController> controller;
    VirtualCamera* camera = nullptr;
    TestAccelerometer* accelerometer = nullptr;
    View* screen = nullptr;
    bool dismissed = false;

    CameraView* view() const { return controller->camera(); }
};

} // namespace halvane::cameratest
