/*
 * Implements CaptureDevice over Qt Multimedia. A capture session with a video sink and an image
 * capture lives as long as the device, while openInput makes a QCamera for a position and attaches
 * it. Preview frames go from the sink to frameArrived and convertLatest, which converts one frame
 * at a time on the camera work queue into a pooled buffer and hands it to deliverFrame on the main
 * thread. takeStill queues each completion under Qt's capture id until a captured image or an
 * error arrives. Camera property signals are passed to the base class's update calls.
 */
#include "camera/QtCaptureDevice.h"

#include <QBuffer>
#include <QCamera>
#include <QCameraDevice>
#include <QImage>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <cstring>

#include "platform/Log.h"
#include "platform/qt/QtDispatch.h"

namespace halvane {

namespace {

// The camera for a position: the one reporting it, else the first (back) or
// the second (front) listed.
QCameraDevice deviceAt(CameraPosition position) {
    const QList<QCameraDevice> all = QMediaDevices::videoInputs();
    const auto wanted = position == CameraPosition::Front ? QCameraDevice::FrontFace : QCameraDevice::BackFace;
    for (const QCameraDevice& d : all)
        if (d.position() == wanted) return d;
    const int index = position == CameraPosition::Front ? 1 : 0;
    return index < all.size() ? all[index] : QCameraDevice{};
}

std::vector<uint8_t> jpegBytes(const QImage& image) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // A null image or a failed encode yields an empty vector, which is also what still completions
    // receive on failure.
    if (image.isNull() || !image.save(&buffer, "JPEG", 92)) return {};
    return std::vector<uint8_t>(jpeg.begin(), jpeg.end());
}

} // namespace

QtCaptureDevice::QtCaptureDevice()
    : session_(std::make_unique<QMediaCaptureSession>()),
      sink_(std::make_unique<QVideoSink>()),
      capture_(std::make_unique<QImageCapture>()) {
    session_->setVideoSink(sink_.get());
    session_->setImageCapture(capture_.get());
    connect(sink_.get(), &QVideoSink::videoFrameChanged, this, &QtCaptureDevice::frameArrived);
    // The completion is moved out and its entry erased before it runs, so a completion that starts
    // another still can append to pendingStills_ without invalidating this iterator. Ids that are
    // not pending are ignored.
    connect(capture_.get(), &QImageCapture::imageCaptured, this, [this](int id, const QImage& image) {
        auto it = std::find_if(pendingStills_.begin(), pendingStills_.end(), [id](auto& p) { return p.first == id; });
        if (it == pendingStills_.end()) return;
        auto completion = std::move(it->second);
        pendingStills_.erase(it);
        completion(jpegBytes(image));
    });
    // A failed capture resolves its pending still with empty bytes, so a queued completion is
    // called once whichever of the two signals comes.
    connect(capture_.get(), &QImageCapture::errorOccurred, this,
            [this](int id, QImageCapture::Error, const QString& message) {
                Log::message("Still capture failed: " + message.toStdString());
                auto it = std::find_if(pendingStills_.begin(), pendingStills_.end(),
                                       [id](auto& p) { return p.first == id; });
                if (it == pendingStills_.end()) return;
                auto completion = std::move(it->second);
                pendingStills_.erase(it);
                completion({});
            });
}

QtCaptureDevice::~QtCaptureDevice() {
    // Cancelling first drops any conversion in flight. Each still still waiting then gets empty
    // bytes, since no signal can reach this object once it is destroyed.
    alive_.cancel();
    for (auto& [id, completion] : pendingStills_) completion({});
    if (camera_) camera_->stop();
}

bool QtCaptureDevice::machineHasCamera() { return !QMediaDevices::videoInputs().isEmpty(); }

std::string QtCaptureDevice::name() const {
    return camera_ ? camera_->cameraDevice().description().toStdString() : std::string("Camera");
}

std::vector<CameraPosition> QtCaptureDevice::availablePositions() const {
    std::vector<CameraPosition> positions;
    if (!deviceAt(CameraPosition::Back).isNull()) positions.push_back(CameraPosition::Back);
    const QCameraDevice front = deviceAt(CameraPosition::Front);
    // Front is offered only when it resolves to a different device than Back. A single camera that
    // reports itself as front is therefore offered as Back alone.
    if (!front.isNull() && front != deviceAt(CameraPosition::Back)) positions.push_back(CameraPosition::Front);
    return positions;
}

// Never below 1, and exactly 1 with no camera open; the maximum below is never under this minimum.
double QtCaptureDevice::minVideoZoomFactor() const { return camera_ ? std::max(1.0f, camera_->minimumZoomFactor()) : 1.0; }

double QtCaptureDevice::maxVideoZoomFactor() const {
    return camera_ ? std::max(minVideoZoomFactor(), double(camera_->maximumZoomFactor())) : 1.0;
}

bool QtCaptureDevice::isFocusPointOfInterestSupported() const {
    return camera_ && camera_->supportedFeatures().testFlag(QCamera::Feature::CustomFocusPoint);
}

bool QtCaptureDevice::hasFlash() const { return camera_ && camera_->isFlashModeSupported(QCamera::FlashOn); }

bool QtCaptureDevice::hasTorch() const { return camera_ && camera_->isTorchModeSupported(QCamera::TorchOn); }

bool QtCaptureDevice::openInput(CameraPosition position) {
    const QCameraDevice device = deviceAt(position);
    if (device.isNull()) return false;
    // Replacing camera_ destroys the previous QCamera, and its connections go with it.
    camera_ = std::make_unique<QCamera>(device);
    connect(camera_.get(), &QCamera::errorOccurred, this, [](QCamera::Error, const QString& message) {
        Log::message("Camera error: " + message.toStdString());
    });
    connect(camera_.get(), &QCamera::zoomFactorChanged, this, [this](float z) { updateVideoZoomFactor(z); });
    connect(camera_.get(), &QCamera::exposureCompensationChanged, this,
            [this](float ev) { updateExposureTargetBias(ev); });
    connect(camera_.get(), &QCamera::isoSensitivityChanged, this, [this](int iso) { updateIso(float(iso)); });
    connect(camera_.get(), &QCamera::exposureTimeChanged, this, [this](float s) { updateExposureDuration(s); });
    connect(camera_.get(), &QCamera::customFocusPointChanged, this, [this] {
        const QPointF p = camera_->customFocusPoint();
        // Qt's point (x, y) becomes the device point (y, 1 - x), the inverse of applyFocusPoint's
        // mapping: device (0.25, 0.1) goes to Qt (0.9, 0.25) and back.
        updateFocusPointOfInterest(DevicePoint{p.y(), 1.0 - p.x()});
    });
    session_->setCamera(camera_.get());
    // The current values are pushed once after attaching, since the change signals report only
    // later changes.
    updateVideoZoomFactor(camera_->zoomFactor());
    updateExposureTargetBias(camera_->exposureCompensation());
    updateIso(float(camera_->isoSensitivity()));
    updateExposureDuration(camera_->exposureTime());
    return true;
}

void QtCaptureDevice::closeInput() {
    session_->setCamera(nullptr);
    camera_.reset();
}

void QtCaptureDevice::startDevice() {
    if (camera_) camera_->start();
}

void QtCaptureDevice::stopDevice() {
    if (camera_) camera_->stop();
}

void QtCaptureDevice::applyZoom(double factor) {
    if (camera_) camera_->setZoomFactor(float(factor));
}

void QtCaptureDevice::applyExposureBias(float ev) {
    if (camera_) camera_->setExposureCompensation(ev);
}

void QtCaptureDevice::applyFocusPoint(DevicePoint point) {
    if (!camera_) return;
    // The device point is in the sensor's turned coordinates; Qt's is the frame's.
    camera_->setCustomFocusPoint(QPointF(1.0 - point.y, point.x));
    // The mode is changed only when supported; otherwise the focus mode is left as it was.
    if (camera_->isFocusModeSupported(QCamera::FocusModeAuto)) camera_->setFocusMode(QCamera::FocusModeAuto);
}

void QtCaptureDevice::applyExposurePoint(DevicePoint) {
    // Qt meters where it focuses; the focus point above covers both.
}

void QtCaptureDevice::applyFlashMode(FlashMode mode) {
    if (camera_) camera_->setFlashMode(mode == FlashMode::On ? QCamera::FlashOn : QCamera::FlashOff);
}

void QtCaptureDevice::takeStill(std::function<void(std::vector<uint8_t>)> completion) {
    // A capture that cannot start completes at once with empty bytes and is never queued.
    if (!capture_->isReadyForCapture()) {
        completion({});
        return;
    }
    const int id = capture_->capture();
    if (id < 0) {
        completion({});
        return;
    }
    pendingStills_.emplace_back(id, std::move(completion));
}

void QtCaptureDevice::frameArrived(const QVideoFrame& videoFrame) {
    // Only the newest frame waits; it is converted on the camera queue, one
    // at a time, so a late frame costs the window nothing.
    latest_ = videoFrame;
    // converting_ keeps one conversion at a time. A frame arriving meanwhile replaces latest_ and
    // is taken up when that conversion finishes.
    if (!converting_) convertLatest();
}

void QtCaptureDevice::convertLatest() {
    if (!latest_.isValid()) return;
    QVideoFrame videoFrame = std::move(latest_);
    latest_ = QVideoFrame();
    // Into a pooled BGRA buffer; the frame is dropped while all buffers are
    // still being drawn.
    auto buffer = pool_.acquire(videoFrame.width(), videoFrame.height());
    // With every pooled buffer in use, the frame is dropped and converting_ stays false, so the
    // next arriving frame tries again.
    if (!buffer) return;
    converting_ = true;
    // Runs off the main thread with a QPointer and a copy of the token, so a device destroyed
    // before or during the work is noticed.
    Dispatch::async(WorkQueue::Camera, [self = QPointer<QtCaptureDevice>(this), videoFrame, buffer, alive = alive_] {
        if (alive.isCancelled()) return;
        QImage image = videoFrame.toImage();
        // ARGB32 and RGB32 are kept as they are; both have four bytes per pixel, as the buffer's
        // rows expect.
        if (!image.isNull() && image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32)
            image = image.convertToFormat(QImage::Format_ARGB32);
        // The buffer was sized from the frame. If the converted image is null or differs in size,
        // nothing is copied or delivered.
        const bool fits = !image.isNull() && image.width() == buffer->width && image.height() == buffer->height;
        if (fits) {
            for (int y = 0; y < image.height(); ++y)
                std::memcpy(buffer->pixels.data() + buffer->bytesPerRow() * size_t(y), image.constScanLine(y),
                            buffer->bytesPerRow());
            // Index 3 of each four-byte pixel is alpha in the B, G, R, A layout; every pixel is
            // made opaque.
            for (size_t i = 3; i < buffer->pixels.size(); i += 4) buffer->pixels[i] = 255;
        }
        Dispatch::main(alive, [self, buffer, fits]() mutable {
            if (!self) return;
            // Cleared on the main thread, where frameArrived reads it, before looking for the next
            // frame.
            self->converting_ = false;
            if (fits) {
                CameraFrame frame;
                frame.data = buffer->pixels.data();
                frame.width = buffer->width;
                frame.height = buffer->height;
                frame.bytesPerRow = buffer->bytesPerRow();
                // Counts delivered frames from 1; dropped or unfitting frames take no index.
                frame.index = ++self->frames_;
                // owner keeps the pooled buffer held for as long as the frame is kept.
                frame.owner = std::move(buffer);
                self->deliverFrame(frame);
            }
            // Picks up a frame that arrived during the conversion; returns at once if none did.
            self->convertLatest();
        });
    });
}

} // namespace halvane
