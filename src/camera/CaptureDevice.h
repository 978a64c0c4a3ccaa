#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace halvane {

// Where a camera sits on the machine; the numbers are the device positions the
// rest of the program stores.
enum class CameraPosition { Unspecified = 0, Back = 1, Front = 2 };

enum class FlashMode { Off = 0, On = 1 };

// A point of interest in the sensor's landscape coordinates, 0..1 each: x runs
// down the portrait preview, y from right to left.
struct DevicePoint {
    double x = 0.5;
    double y = 0.5;
    bool operator==(const DevicePoint&) const = default;
};

// One frame's pixels: 32-bit BGRA, rows from the top. The buffer belongs to the
// device's small pool and is reused; holding `owner` keeps it from being
// written again, so hold it no longer than needed.
struct CameraFrame {
    const uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    size_t bytesPerRow = 0;
    int64_t index = 0;  // counts delivered frames from 1
    std::shared_ptr<const void> owner;
};

// A fixed set of frame buffers handed out in turn; a buffer is free again when
// nobody but the pool holds it. Nothing is allocated after the first frames of
// a size.
class FramePool {
public:
    explicit FramePool(int buffers = 4) : count_(buffers) {}

    struct Buffer {
        std::vector<uint8_t> pixels;
        int width = 0;
        int height = 0;
        size_t bytesPerRow() const { return size_t(width) * 4; }
    };

    // A free buffer of that size, or nothing when every buffer is still held
    // (the frame is then dropped, as a camera drops late frames).
    std::shared_ptr<Buffer> acquire(int width, int height);
    // How many buffers have been made: stays at the pool's size however many frames pass.
    int buffersMade() const { return int(buffers_.size()); }

private:
    int count_;
    std::vector<std::shared_ptr<Buffer>> buffers_;
    size_t next_ = 0;
};

// Receives the seven watched properties of the active device, each when it
// changes, on the main thread.
class CaptureDeviceObserver {
public:
    virtual ~CaptureDeviceObserver() = default;
    virtual void exposureDurationChanged(double /*seconds*/) {}
    virtual void isoChanged(float /*iso*/) {}
    virtual void exposureTargetOffsetChanged(float /*ev*/) {}
    virtual void adjustingFocusChanged(bool /*adjusting*/) {}
    virtual void videoZoomFactorChanged(float /*factor*/) {}
    virtual void focusPointOfInterestChanged(DevicePoint /*point*/) {}
    virtual void exposureTargetBiasChanged(double /*ev*/) {}
};

// A camera and its capture session in one: the session's configuration
// bracket, one input (the device at a position) and two outputs (video frames
// first, stills second), the device's controls behind a configuration lock,
// and its watched properties. Everything is called on the main thread.
class CaptureDevice {
public:
    enum class Output { VideoData, StillImage };

    virtual ~CaptureDevice() = default;

    // A camera of the machine when there is one, else the virtual camera.
    static std::unique_ptr<CaptureDevice> create(bool forceVirtual);

    virtual std::string name() const = 0;
    virtual bool isVirtual() const = 0;

    // ---- session ----
    void beginConfiguration();
    void commitConfiguration();
    bool isConfiguring() const { return configuring_ > 0; }

    // Positions that have a camera, in the order the machine lists them.
    virtual std::vector<CameraPosition> availablePositions() const = 0;
    bool hasCameraAt(CameraPosition position) const;
    // Makes the camera at that position the session's one input; false (and
    // no input) when there is none.
    bool addInput(CameraPosition position);
    void removeInput();
    int inputCount() const { return input_ == CameraPosition::Unspecified ? 0 : 1; }
    CameraPosition position() const { return input_; }

    // Adds an output; each kind once.
    bool addOutput(Output output);
    const std::vector<Output>& outputs() const { return outputs_; }

    void startRunning();
    void stopRunning();
    bool isRunning() const { return running_; }

    // ---- device controls: each needs the configuration lock ----
    // False, with the reason in `error`, when the device refuses the lock.
    bool lockForConfiguration(std::string* error = nullptr);
    void unlockForConfiguration();
    bool isLocked() const { return locks_ > 0; }

    virtual double minVideoZoomFactor() const = 0;
    virtual double maxVideoZoomFactor() const = 0;
    double videoZoomFactor() const { return zoom_; }
    // Limited to the device's range. False without the lock.
    bool setVideoZoomFactor(double factor);

    virtual float minExposureTargetBias() const = 0;
    virtual float maxExposureTargetBias() const = 0;
    float exposureTargetBias() const { return bias_; }
    // Limited to the device's range. False without the lock.
    bool setExposureTargetBias(float ev);
    // How far the metered exposure is from the target, in EV.
    float exposureTargetOffset() const { return offset_; }

    virtual bool isFocusPointOfInterestSupported() const = 0;
    virtual bool isExposurePointOfInterestSupported() const = 0;
    DevicePoint focusPointOfInterest() const { return focusPoint_; }
    DevicePoint exposurePointOfInterest() const { return exposurePoint_; }
    // Focuses once at the point and then holds. False without the lock or support.
    bool autoFocusOnceAt(DevicePoint point);
    // Meters once at the point. False without the lock or support.
    bool autoExposeOnceAt(DevicePoint point);
    bool isAdjustingFocus() const { return adjustingFocus_; }

    virtual bool hasFlash() const = 0;
    virtual bool hasTorch() const = 0;
    // What the open camera's flash does: Off for a camera without one.
    FlashMode flashMode() const { return flash_; }
    // For the next still, and for the back camera again after the front
    // one was used. False without the lock or a flash.
    bool setFlashMode(FlashMode mode);

    float iso() const { return iso_; }
    double exposureDuration() const { return duration_; }

    void addObserver(CaptureDeviceObserver* observer);
    void removeObserver(CaptureDeviceObserver* observer);

    // ---- outputs ----
    // Every frame while running with a video output, on the main thread.
    void setFrameHandler(std::function<void(const CameraFrame&)> handler) { frameHandler_ = std::move(handler); }
    // One still as JPEG bytes; the completion gets empty bytes when the picture
    // could not be taken (no still output, not running, device failure).
    void captureStill(std::function<void(std::vector<uint8_t> jpeg)> completion);

protected:
    CaptureDevice() = default;

    // The device behind the session changes to the one at `position`
    // (Unspecified: none); false when it cannot be opened.
    virtual bool openInput(CameraPosition position) = 0;
    virtual void closeInput() = 0;
    virtual void startDevice() = 0;
    virtual void stopDevice() = 0;
    // Applies a value the base already limited; the device may report it
    // back through the update calls below.
    virtual void applyZoom(double factor) = 0;
    virtual void applyExposureBias(float ev) = 0;
    virtual void applyFocusPoint(DevicePoint point) = 0;
    virtual void applyExposurePoint(DevicePoint point) = 0;
    virtual void applyFlashMode(FlashMode mode) = 0;
    virtual void takeStill(std::function<void(std::vector<uint8_t>)> completion) = 0;
    virtual bool refusesLock(std::string* /*error*/) const { return false; }
    // Called when a configuration bracket closes.
    virtual void configurationCommitted() {}

    // The device reports its properties; observers hear of real changes only.
    void updateExposureDuration(double seconds);
    void updateIso(float iso);
    void updateExposureTargetOffset(float ev);
    void updateAdjustingFocus(bool adjusting);
    void updateVideoZoomFactor(double factor);
    void updateFocusPointOfInterest(DevicePoint point);
    void updateExposureTargetBias(float ev);
    void updateExposurePointOfInterest(DevicePoint point) { exposurePoint_ = point; }
    void updateFlashMode(FlashMode mode) { flash_ = mode; }

    void deliverFrame(const CameraFrame& frame);
    bool hasOutput(Output output) const;

private:
    template <typename F>
    void notify(F&& f);

    int configuring_ = 0;
    int locks_ = 0;
    bool running_ = false;
    CameraPosition input_ = CameraPosition::Unspecified;
    std::vector<Output> outputs_;
    std::vector<CaptureDeviceObserver*> observers_;
    std::function<void(const CameraFrame&)> frameHandler_;

    double zoom_ = 1.0;
    float bias_ = 0.0f;
    float offset_ = 0.0f;
    DevicePoint focusPoint_;
    DevicePoint exposurePoint_;
    bool adjustingFocus_ = false;
    FlashMode flash_ = FlashMode::Off;
    FlashMode chosenFlash_ = FlashMode::Off; // kept while a camera without a flash is open
    float iso_ = 0.0f;
    double duration_ = 0.0;
};

} // namespace halvane
