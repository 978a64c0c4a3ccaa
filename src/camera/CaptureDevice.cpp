/*
 * Implements the session and control logic shared by capture devices. Subclasses drive the
 * hardware through the protected hooks, while this base keeps the input, outputs, running flag,
 * configuration depth and lock count. It clamps each requested value to the device's range and
 * tells observers only of real changes. Controls work only while the lock is held, addInput needs
 * the previous input removed, and frames reach the handler only while running with a video output.
 * FramePool lends reusable pixel buffers for frames.
 */
#include "camera/CaptureDevice.h"

#include <algorithm>

#include "camera/QtCaptureDevice.h"
#include "camera/VirtualCamera.h"

namespace halvane {

std::shared_ptr<FramePool::Buffer> FramePool::acquire(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    // Round robin from next_. With 4 buffers, next_ = 2, and buffers 2 and 3 held, tried = 2 finds
    // buffer 0 and sets next_ to 1. An empty pool skips the loop, avoiding a modulo by zero.
    for (size_t tried = 0; tried < buffers_.size(); ++tried) {
        auto& candidate = buffers_[(next_ + tried) % buffers_.size()];
        // A count of 1 means only the pool holds the buffer, so no frame is still using it.
        if (candidate.use_count() != 1) continue;
        next_ = (next_ + tried + 1) % buffers_.size();
        if (candidate->width != width || candidate->height != height) {
            candidate->width = width;
            candidate->height = height;
            // A size change reallocates zeroed BGRA pixels: 640×480 needs 1,228,800 bytes.
            candidate->pixels.assign(size_t(width) * size_t(height) * 4, 0);
        }
        return candidate;
    }
    // Every buffer is held and the pool is full, so the caller drops the frame.
    if (int(buffers_.size()) >= count_) return nullptr;
    auto buffer = std::make_shared<Buffer>();
    buffer->width = width;
    buffer->height = height;
    buffer->pixels.assign(size_t(width) * size_t(height) * 4, 0);
    buffers_.push_back(buffer);
    return buffer;
}

std::unique_ptr<CaptureDevice> CaptureDevice::create(bool forceVirtual) {
    if (!forceVirtual && QtCaptureDevice::machineHasCamera()) return std::make_unique<QtCaptureDevice>();
    return std::make_unique<VirtualCamera>();
}

void CaptureDevice::beginConfiguration() { ++configuring_; }

void CaptureDevice::commitConfiguration() {
    if (configuring_ == 0) return;
    // Nested brackets count: only the outermost commit calls the hook, and a commit with no open
    // bracket is ignored.
    if (--configuring_ == 0) configurationCommitted();
}

bool CaptureDevice::hasCameraAt(CameraPosition position) const {
    const auto all = availablePositions();
    return std::find(all.begin(), all.end(), position) != all.end();
}

bool CaptureDevice::addInput(CameraPosition position) {
    // One input at a time, and only at a position that has a camera.
    if (input_ != CameraPosition::Unspecified || !hasCameraAt(position)) return false;
    if (!openInput(position)) return false;
    input_ = position;
    // A newly opened camera starts with its own flash setting: the chosen
    // mode comes back with a camera that has a flash.
    if (hasFlash()) {
        applyFlashMode(chosenFlash_);
        flash_ = chosenFlash_;
    } else {
        flash_ = FlashMode::Off;
    }
    // When the session is already running, the new camera starts at once; this is how switching
    // keeps frames flowing.
    if (running_) startDevice();
    return true;
}

void CaptureDevice::removeInput() {
    if (input_ == CameraPosition::Unspecified) return;
    // running_ stays set, so the next addInput starts the new camera.
    if (running_) stopDevice();
    closeInput();
    input_ = CameraPosition::Unspecified;
}

bool CaptureDevice::addOutput(Output output) {
    if (hasOutput(output)) return false;
    outputs_.push_back(output);
    return true;
}

bool CaptureDevice::hasOutput(Output output) const {
    return std::find(outputs_.begin(), outputs_.end(), output) != outputs_.end();
}

void CaptureDevice::startRunning() {
    if (running_) return;
    running_ = true;
    // Running without an input only records the flag; addInput starts the device later.
    if (input_ != CameraPosition::Unspecified) startDevice();
}

void CaptureDevice::stopRunning() {
    if (!running_) return;
    running_ = false;
    if (input_ != CameraPosition::Unspecified) stopDevice();
}

bool CaptureDevice::lockForConfiguration(std::string* error) {
    if (refusesLock(error)) return false;
    // Locks are counted, so nested locks need as many unlocks; an extra unlock is ignored.
    ++locks_;
    return true;
}

void CaptureDevice::unlockForConfiguration() {
    if (locks_ > 0) --locks_;
}

bool CaptureDevice::setVideoZoomFactor(double factor) {
    if (!isLocked()) return false;
    factor = std::clamp(factor, minVideoZoomFactor(), maxVideoZoomFactor());
    applyZoom(factor);
    // The update notifies observers only if the clamped factor differs from the last one.
    updateVideoZoomFactor(factor);
    return true;
}

bool CaptureDevice::setExposureTargetBias(float ev) {
    if (!isLocked()) return false;
    ev = std::clamp(ev, minExposureTargetBias(), maxExposureTargetBias());
    applyExposureBias(ev);
    updateExposureTargetBias(ev);
    return true;
}

bool CaptureDevice::autoFocusOnceAt(DevicePoint point) {
    if (!isLocked() || !isFocusPointOfInterestSupported()) return false;
    // (1.3, -0.2) becomes (1, 0).
    point.x = std::clamp(point.x, 0.0, 1.0);
    point.y = std::clamp(point.y, 0.0, 1.0);
    applyFocusPoint(point);
    updateFocusPointOfInterest(point);
    return true;
}

bool CaptureDevice::autoExposeOnceAt(DevicePoint point) {
    if (!isLocked() || !isExposurePointOfInterestSupported()) return false;
    point.x = std::clamp(point.x, 0.0, 1.0);
    point.y = std::clamp(point.y, 0.0, 1.0);
    applyExposurePoint(point);
    // Stored without notifying anyone; the exposure point is not one of the seven watched
    // properties.
    exposurePoint_ = point;
    return true;
}

bool CaptureDevice::setFlashMode(FlashMode mode) {
    if (!isLocked() || !hasFlash()) return false;
    applyFlashMode(mode);
    flash_ = mode;
    // chosenFlash_ is what addInput restores for the next camera with a flash.
    chosenFlash_ = mode;
    return true;
}

void CaptureDevice::addObserver(CaptureDeviceObserver* observer) {
    // Null observers and duplicates are ignored.
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void CaptureDevice::removeObserver(CaptureDeviceObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void CaptureDevice::captureStill(std::function<void(std::vector<uint8_t>)> completion) {
    if (!completion) return;
    // The completion always runs, with empty bytes when no still can be taken.
    if (!running_ || input_ == CameraPosition::Unspecified || !hasOutput(Output::StillImage)) {
        completion({});
        return;
    }
    takeStill(std::move(completion));
}

template <typename F>
void CaptureDevice::notify(F&& f) {
    // An observer may remove itself while hearing of a change.
    const auto copy = observers_;
    for (CaptureDeviceObserver* o : copy)
        if (std::find(observers_.begin(), observers_.end(), o) != observers_.end()) f(*o);
}

void CaptureDevice::updateExposureDuration(double seconds) {
    // Exact comparison: only a different value notifies.
    if (seconds == duration_) return;
    duration_ = seconds;
    notify([&](CaptureDeviceObserver& o) { o.exposureDurationChanged(seconds); });
}

void CaptureDevice::updateIso(float iso) {
    if (iso == iso_) return;
    iso_ = iso;
    notify([&](CaptureDeviceObserver& o) { o.isoChanged(iso); });
}

void CaptureDevice::updateExposureTargetOffset(float ev) {
    if (ev == offset_) return;
    offset_ = ev;
    notify([&](CaptureDeviceObserver& o) { o.exposureTargetOffsetChanged(ev); });
}

void CaptureDevice::updateAdjustingFocus(bool adjusting) {
    if (adjusting == adjustingFocus_) return;
    adjustingFocus_ = adjusting;
    notify([&](CaptureDeviceObserver& o) { o.adjustingFocusChanged(adjusting); });
}

void CaptureDevice::updateVideoZoomFactor(double factor) {
    if (factor == zoom_) return;
    zoom_ = factor;
    // Observers get the factor narrowed to float.
    notify([&](CaptureDeviceObserver& o) { o.videoZoomFactorChanged(float(factor)); });
}

void CaptureDevice::updateFocusPointOfInterest(DevicePoint point) {
    if (point == focusPoint_) return;
    focusPoint_ = point;
    notify([&](CaptureDeviceObserver& o) { o.focusPointOfInterestChanged(point); });
}

void CaptureDevice::updateExposureTargetBias(float ev) {
    if (ev == bias_) return;
    bias_ = ev;
    notify([&](CaptureDeviceObserver& o) { o.exposureTargetBiasChanged(ev); });
}

void CaptureDevice::deliverFrame(const CameraFrame& frame) {
    // Frames are dropped unless the device is running, has a video output and has a handler.
    if (running_ && hasOutput(Output::VideoData) && frameHandler_) frameHandler_(frame);
}

} // namespace halvane
