#pragma once

#include <QImage>
#include <QSize>

#include <memory>
#include <string>
#include <vector>

#include "camera/CaptureDevice.h"
#include "camera/DeviceOrientation.h"
#include "platform/views/AnimationClock.h"

namespace halvane {

// A camera for machines without one: a slow pan and zoom over a sample
// photograph under changing light. Every control shows: focus blurs what lies
// away from the point and settles, the exposure bias and an automatic exposure
// (which moves the ISO and the exposure time as the light changes) set the
// brightness, the ISO the noise, zoom the framing, flash brightens the still.
// Frames come 30 times a second on the animation clock, or on tick() calls.
class VirtualCamera : public CaptureDevice, public AnimationClock::Ticker {
public:
    struct Options {
        int frameWidth = 720;    // portrait preview frames
        int frameHeight = 960;
        int stillWidth = 2048;   // landscape, as the sensor takes it
        int stillHeight = 1536;
        double framesPerSecond = 30.0;
        // Ticks come from the animation clock; false leaves them to tick() calls.
        bool driveByClock = true;
        // A photograph to film; empty picks one of the machine's backgrounds,
        // else a drawn scene.
        std::string scenePath;
    };

    VirtualCamera();
    explicit VirtualCamera(const Options& options);
    ~VirtualCamera() override;

    std::string name() const override;
    bool isVirtual() const override { return true; }
    std::vector<CameraPosition> availablePositions() const override;

    double minVideoZoomFactor() const override { return 1.0; }
    double maxVideoZoomFactor() const override;
    float minExposureTargetBias() const override { return -8.0f; }
    float maxExposureTargetBias() const override { return 8.0f; }
    bool isFocusPointOfInterestSupported() const override { return true; }
    bool isExposurePointOfInterestSupported() const override { return true; }
    bool hasFlash() const override;
    bool hasTorch() const override { return hasFlash(); }

    // One step of the camera's time: exposure and focus move on, and a frame
    // is delivered when one is due.
    void tick(double now) override;

    // Films at this size from the next frame on (the preview's pixels: a
    // virtual camera need not film more than is shown).
    void setFrameSize(int width, int height);
    QSize frameSize() const { return {options_.frameWidth, options_.frameHeight}; }

    int64_t framesDelivered() const { return framesDelivered_; }
    int64_t framesDropped() const { return framesDropped_; }
    const FramePool& framePool() const { return pool_; }
    // Where the scene comes from: a file path, or "generated".
    const std::string& sceneSource() const { return sceneSource_; }
    // Makes the next lock request fail, as a busy device does.
    void setRefusesLock(bool refuses) { refusesLock_ = refuses; }

    // How the simulated phone is held (portrait unless told): the sensor
    // sees the world turned accordingly, and the camera's accelerometer
    // reports gravity for that pose.
    void setDeviceOrientation(DeviceOrientationCode orientation) { pose_ = orientation; }
    DeviceOrientationCode deviceOrientation() const { return pose_; }
    // An accelerometer that reports this camera's pose while the camera lives.
    std::unique_ptr<AccelerometerSource> makeAccelerometer();
    // Gravity, in g, of a phone held that way.
    static void gravityFor(DeviceOrientationCode orientation, double& x, double& y, double& z);

    // The scene as it looks now, upright, at any size (the still's pixels
    // before the flash and the sensor's turn).
    QImage renderScene(int width, int height, bool flash) const;

protected:
    bool openInput(CameraPosition position) override;
    void closeInput() override;
    void startDevice() override;
    void stopDevice() override;
    void applyZoom(double) override {}
    void applyExposureBias(float) override {}
    void applyFocusPoint(DevicePoint point) override;
    void applyExposurePoint(DevicePoint point) override;
    void applyFlashMode(FlashMode) override {}
    void takeStill(std::function<void(std::vector<uint8_t>)> completion) override;
    bool refusesLock(std::string* error) const override;

private:
    struct Scene;
    void renderInto(uint8_t* dst, int width, int height, size_t bytesPerRow, bool flash, uint32_t noiseSeed) const;
    void advanceState(double now);
    void updateExposureReadings();
    double sceneLight(double t) const;

    Options options_;
    std::unique_ptr<Scene> back_;
    std::unique_ptr<Scene> front_;
    std::string sceneSource_;
    FramePool pool_{4};
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    double start_ = 0.0;
    double last_ = -1.0;
    double nextFrame_ = 0.0;
    int64_t framesDelivered_ = 0;
    int64_t framesDropped_ = 0;
    bool refusesLock_ = false;
    DeviceOrientationCode pose_ = DeviceOrientationCode::Portrait;

    // Automatic exposure: the exposure applied, in EV against the nominal one.
    double appliedEV_ = 0.0;
    double meteringWeight_ = 1.0;  // light at the metering point against the whole frame
    // Focus: how far the lens is from sharp at the point (1 far, 0 sharp).
    double defocus_ = 1.0;
    double focusStarted_ = -1.0;
    // Scratch reused from frame to frame.
    static constexpr uint32_t kNoiseTableSize = 65521;  // prime, so rows do not repeat in step
    mutable std::vector<uint8_t> small_, smallBlur_;
    mutable std::vector<int> columns_, blurRow_;
    mutable std::vector<int16_t> weights_;
    mutable std::vector<uint16_t> noiseTable_;
    mutable std::vector<int8_t> shifts_;
    mutable int shiftsNoise_ = -1;
};

} // namespace halvane
