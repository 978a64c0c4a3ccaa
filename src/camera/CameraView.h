#pragma once

#include <QPointer>

#include <cstdint>
#include <vector>

#include "camera/CameraFilmControls.h"
#include "camera/CaptureDevice.h"
#include "camera/DeviceOrientation.h"
#include "camera/FocusAndExposureView.h"
#include "darkroom/DarkroomView.h"
#include "darkroom/FilmGroupToolbar.h"
#include "darkroom/FilmPickerParent.h"
#include "film/Film.h"
#include "platform/CancelToken.h"
#include "platform/image/Bitmap.h"
#include "print/DevelopmentJob.h"
#include "platform/views/View.h"

class QKeyEvent;

namespace halvane {

class CameraViewController;
class MyButton;

// The camera's screen over the live preview: shutter, flash, grid, zoom,
// switch and back buttons, tap to focus and expose with the focus square,
// vertical drag for exposure compensation, the film picker and the camera's
// film controls, and the darkroom put over it for the picture just taken.
class CameraView : public View, public FilmPickerParent, public DarkroomParent {
    Q_OBJECT
public:
    static constexpr double focusSquareSeconds = 3.0;
    static constexpr double pointsPerEV = 20.0;
    static constexpr double slideSeconds = 0.25;
    // How long the toast of a directly saved picture stays.
    static constexpr double savedToastSeconds = 2.5;

    explicit CameraView(const QRectF& frame);
    ~CameraView() override;

    CameraViewController* parent() const { return m_parent; }
    void setParent(CameraViewController* parent) { m_parent = parent; }

    // ---- set-up ----
    void initCamera();
    void addCameraButtons();
    QPointF updateCameraCenterPosition(QPointF center) const;
    void restartTheCamera();
    void pauseTheCamera();

    // ---- buttons ----
    void changeCameraButtonPressed();
    void flashButtonPressed(MyButton* button);
    void gridButtonPressed(MyButton* button);
    void zoomButtonPressed(MyButton* button);
    void filmButtonPressed();
    void exitFromCameraButtonPressed();
    void hideZoomAndFlashButton();
    void showZoomAndFlashButton();

    // ---- what the device reports ----
    void observeExposureValue(double seconds);
    void observeISOValue(double iso);
    void observeExposureOffset(double ev);
    void observeFocusIsStabil(bool adjusting);
    void observeZoomFactor(double factor);
    void observeFocusPosition(DevicePoint point);
    void observeEVValue(double ev);
    void fadeAwayView();
    double getCurrentISOValue() const { return m_currentISO; }
    double getCurrentShutterValue() const { return m_currentShutter; }
    double getCurrentEV() const { return m_currentEV; }

    // ---- film picker and controls ----
    FilmRef getCurrentFilm() const;
    void forceCameraToRebuildGrainImage();
    void showFilmControls() override;
    void hideFilmControllerAndShowFilmToolbar() override;
    bool isLiveCameraVisible() const override { return !isDarkroomVisible(); }
    void hideToolbar(View* view);
    void showToolbar(View* view);

    // ---- taking a picture ----
    void snapStillImage();
    void saveSnappedImage(const std::vector<uint8_t>& jpeg);
    BitmapRef rotateImage(const BitmapRef& image) const;
    void startMonitoringDeviceRotation();
    void startDevelopImage(const BitmapRef& image);
    void showDarkroomWithoutImage();
    bool isDarkroomVisible() const { return m_darkroomView != nullptr; }
    DeviceOrientationMonitor& orientationMonitor() { return m_orientation; }

    // ---- the darkroom's way back ----
    bool answersExitDarkroomAndShowCamera() const override { return true; }
    void exitDarkroomAndShowCamera() override;

    // ---- keyboard: Space/Enter shoot, F flash, G grid, +/- zoom, Tab switch, Esc leave ----
    bool handleKey(QKeyEvent* event);
    bool acceptsKeys() const override { return true; }
    bool keyPressed(QKeyEvent* event) override { return handleKey(event); }

    // ---- pieces, for tests ----
    MyButton* cameraButton() const { return m_cameraButton; }
    MyButton* zoomButton() const { return m_zoomButton; }
    MyButton* flashButton() const { return m_flashButton; }
    MyButton* gridButton() const { return m_gridButton; }
    MyButton* rotateButton() const { return m_rotateButton; }
    MyButton* backButton() const { return m_backButton; }
    MyButton* filmButton() const { return m_filmButton; }
    View* whiteView() const { return m_whiteView; }
    FilmGroupToolbar* filmToolbar() const { return m_filmToolbar; }
    FilmControlsInCamera* filmControls() const { return m_filmControls; }
    FilmControlsButtonInCamera* filmControlButtons() const { return m_filmControlButtons; }
    FocusAndExposureView* focusRectangle() const { return m_focusRectangle; }
    DarkroomView* darkroomView() const { return m_darkroomView; }
    // The upright picture handed on last (tests of the orientation).
    BitmapRef lastDevelopedImage() const { return m_lastImage; }
    // How long the last still took from the shutter to the darkroom showing it.
    double lastStillToDarkroomSeconds() const { return m_stillSeconds; }
    // True from the shutter until a directly saved picture is in the album.
    bool isSavingDirectly() const { return m_saving; }
    bool isDevelopingDirectly() const { return m_saveJob != nullptr; }
    // The toast of a directly saved picture, naming the album it went to.
    static QString savedToastTitle();
    static QString savedToastSubtitle(const QString& album);

protected:
    void touchesBegan(const Touch& touch) override;
    void touchesMoved(const Touch& touch) override;
    void touchesEnded(const Touch& touch) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    // Another window size: the bars and buttons follow the edges, the
    // preview is fitted to the new width, the session runs on.
    void resized(QSizeF old) override;

private:
    void shutterPressed(MyButton*) { snapStillImage(); }
    void rotatePressed(MyButton*) { changeCameraButtonPressed(); }
    void backPressed(MyButton*) { exitFromCameraButtonPressed(); }
    void filmPressed(MyButton*) { filmButtonPressed(); }
    void restartFadeTimer();
    void tapAt(QPointF point);
    // Where the preview lies on the screen (the whole width on a portrait
    // window; in a landscape one it is narrower, centred).
    QRectF previewFrame() const;
    void placeFocusSquare();
    double bottomInset() const;
    double topOffset() const;
    double filmPickerRestY(double height) const;
    void saveDirectly(const BitmapRef& image);
    void showSavedToast();

    CameraViewController* m_parent = nullptr;
    MyButton* m_cameraButton = nullptr;
    MyButton* m_zoomButton = nullptr;
    MyButton* m_flashButton = nullptr;
    MyButton* m_gridButton = nullptr;
    MyButton* m_rotateButton = nullptr;
    MyButton* m_backButton = nullptr;
    MyButton* m_filmButton = nullptr;
    View* m_whiteView = nullptr;
    QPointer<FilmGroupToolbar> m_filmToolbar;
    QPointer<FilmControlsInCamera> m_filmControls;
    QPointer<FilmControlsButtonInCamera> m_filmControlButtons;
    QPointer<FocusAndExposureView> m_focusRectangle;
    QPointer<DarkroomView> m_darkroomView;
    int m_fadeTimer = 0;

    // Where the focus square stands, in the device's terms.
    DevicePoint m_focusPoint {};
    QPointF m_startPoint;
    QPointF m_movePoint;
    double m_procentY = 0;
    double m_currentEV = 0;
    bool m_isDragging = false;
    double m_currentISO = 250;
    double m_currentShutter = 1.0 / 60.0;

    DeviceOrientationMonitor m_orientation;
    BitmapRef m_lastImage;
    double m_shutterTime = 0;
    double m_stillSeconds = 0;
    // One directly saved picture at a time; the shutter is dimmed meanwhile.
    bool m_saving = false;
    void setSavingDirectly(bool saving);
    void dropPendingStill();
    std::shared_ptr<DevelopmentJob> m_saveJob;
    // The still being read; cancelled when the camera goes.
    CancelToken m_alive;
};

} // namespace halvane
