#pragma once

#include <QObject>
#include <QVideoFrame>

#include <memory>

#include "camera/CaptureDevice.h"
#include "platform/CancelToken.h"

class QCamera;
class QImageCapture;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

namespace halvane {

// The machine's cameras through Qt Multimedia. Front and back come from the
// device's reported position, else the first and the second camera listed.
// What a device cannot do (exposure range, focus state, the metering offset)
// stays at a neutral value.
class QtCaptureDevice : public QObject, public CaptureDevice {
    Q_OBJECT
public:
    QtCaptureDevice();
    ~QtCaptureDevice() override;

    static bool machineHasCamera();

    std::string name() const override;
    bool isVirtual() const override { return false; }
    std::vector<CameraPosition> availablePositions() const override;

    double minVideoZoomFactor() const override;
    double maxVideoZoomFactor() const override;
    // Qt gives no range; two stops either way is what webcams and phones allow.
    float minExposureTargetBias() const override { return -2.0f; }
    float maxExposureTargetBias() const override { return 2.0f; }
    bool isFocusPointOfInterestSupported() const override;
    bool isExposurePointOfInterestSupported() const override { return isFocusPointOfInterestSupported(); }
    bool hasFlash() const override;
    bool hasTorch() const override;

protected:
    bool openInput(CameraPosition position) override;
    void closeInput() override;
    void startDevice() override;
    void stopDevice() override;
    void applyZoom(double factor) override;
    void applyExposureBias(float ev) override;
    void applyFocusPoint(DevicePoint point) override;
    void applyExposurePoint(DevicePoint point) override;
    void applyFlashMode(FlashMode mode) override;
    void takeStill(std::function<void(std::vector<uint8_t>)> completion) override;

private:
    void frameArrived(const QVideoFrame& frame);
    void convertLatest();

    std::unique_ptr<QMediaCaptureSession> session_;
    std::unique_ptr<QVideoSink> sink_;
    std::unique_ptr<QImageCapture> capture_;
    std::unique_ptr<QCamera> camera_;
    FramePool pool_{4};
    int64_t frames_ = 0;
    QVideoFrame latest_;
    bool converting_ = false;
    // Cancelled with the device: a frame being converted is then dropped.
    CancelToken alive_;
    std::vector<std::pair<int, std::function<void(std::vector<uint8_t>)>>> pendingStills_;
};

} // namespace halvane
