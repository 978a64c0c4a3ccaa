#pragma once

#include <QObject>
#include "platform/CancelToken.h"
#include <QPointer>

#include <functional>
#include <memory>

#include "camera/CameraGrid.h"
#include "camera/CameraPreviewRenderer.h"
#include "camera/CameraPreviewView.h"
#include "camera/CaptureDevice.h"
#include "camera/DeviceOrientation.h"
#include "film/Film.h"
#include "widgets/PresentedController.h"

namespace halvane {

class CameraView;
class View;

// The camera, presented full-screen: owns the capture session and its
// device, the camera screen, the live preview with the film look and the
// composition grid, and carries out every command of the screen on the
// device. It forwards the device's seven watched properties to the screen.
class CameraViewController : public QObject, public PresentedController, public CaptureDeviceObserver {
    Q_OBJECT
public:
    // The preview's height is the width times this (not quite 4/3).
    static constexpr double previewAspect = 1.33333;
    static constexpr double previewSetupDelay = 0.9;

    struct Options {
        // The virtual camera even where the machine has one.
        bool forceVirtualCamera = false;
        // Makes the camera; by default the machine's or the virtual one.
        std::function<std::unique_ptr<CaptureDevice>()> makeDevice;
        // The accelerometer for upright stills; by default the virtual
        // camera's pose, else the machine's sensor where there is one.
        std::function<std::unique_ptr<AccelerometerSource>(CaptureDevice&)> makeAccelerometer;
    };

    CameraViewController();
    explicit CameraViewController(Options options);
    ~CameraViewController() override;

    // ---- lifecycle ----
    std::unique_ptr<View> loadView() override;
    void viewDidAppear() override;
    // True while the darkroom is not over the camera: picked films go to the preview.
    bool usesFilmSelectorToManipulateCameraImage() const override;
    bool useFilmSelectorToManipulateCameraImage() const { return usesFilmSelectorToManipulateCameraImage(); }

    // ---- session ----
    void createCamera();
    void restartTheCamera();
    void pauseTheCamera();
    bool cameraWithPosition(CameraPosition position) const;
    void changeFrontAndBackCamera();
    CameraPreviewView* getPlayerView() const { return m_playerView; }
    // The preview and the grid placed again for the screen's size (the
    // window was resized); the virtual camera films at the new size.
    void layOutPreview();

    // ---- device commands (from the screen) ----
    void focusAndSetExposureAtPointOfInterest(DevicePoint point);
    void changeEVValue(double ev);
    double getCamerasMinimumExposureValue() const;
    double getCamerasMaximumExposureValue() const;
    void useCameraFlash(bool on);
    void setZoomLevel(double zoom);
    void showGrid(bool show);

    void addObservers();
    void removeObservers();
    void exitFromCameraButtonPressed();

    // ---- the film look and stills ----
    void filmSelectedToUseInCamera(FilmRef film);
    FilmRef getCurrentFilm() const { return m_renderer.currentFilm(); }
    void forceCameraToRebuildGrainImage();
    void snapStillImage();
    void captureImageFromConnection();
    std::unique_ptr<AccelerometerSource> makeAccelerometer();

    // ---- for tests and the bench ----
    CaptureDevice* device() const { return m_device.get(); }
    CameraView* camera() const;
    CameraGrid* gridView() const { return m_gridView; }
    View* view() const { return m_view; }
    CameraPreviewRenderer& renderer() { return m_renderer; }
    bool hasSession() const { return m_sessionCreated; }
    bool isObserving() const { return m_observing; }

private:
    // CaptureDeviceObserver: each change goes on to the screen.
    void exposureDurationChanged(double seconds) override;
    void isoChanged(float iso) override;
    void exposureTargetOffsetChanged(float ev) override;
    void adjustingFocusChanged(bool adjusting) override;
    void videoZoomFactorChanged(float factor) override;
    void focusPointOfInterestChanged(DevicePoint point) override;
    void exposureTargetBiasChanged(double ev) override;

    void setUpPreview();
    // The preview's frame for the screen's width (not centred yet).
    QRectF previewFrame() const;
    void fitVirtualCameraToPreview();
    // One device command inside the configuration lock; "Exception in focus"
    // when the device rejects what the body asks.
    void withDeviceLock(const std::function<bool(CaptureDevice&)>& body);

    Options m_options;
    std::unique_ptr<CaptureDevice> m_device;
    CameraPreviewRenderer m_renderer;
    QPointer<View> m_view;
    QPointer<CameraView> m_camera;
    QPointer<CameraPreviewView> m_playerView;
    QPointer<CameraGrid> m_gridView;
    int m_setupTimer = 0;
    bool m_sessionCreated = false;
    bool m_observing = false;
    CancelToken m_alive;  // cancelled when this goes: late answers are dropped
};

} // namespace halvane
