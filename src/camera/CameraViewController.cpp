/*
 * Runs the full-screen camera: the constructor picks a capture device and routes the preview
 * renderer's images to the preview view. loadView builds the root view and the camera screen, then
 * schedules setUpPreview after previewSetupDelay. setUpPreview inserts the preview and grid below
 * the screen, opens the session and sends the device's frames into the renderer. Screen commands
 * for focus, exposure, flash and zoom each run through withDeviceLock, and device property changes
 * come back through the observer callbacks, which are registered only between addObservers and
 * removeObservers. Callbacks that can outlive the controller hold a QPointer or the m_alive token,
 * so late answers are dropped.
 */
#include "camera/CameraViewController.h"
#include "foundation/NotificationNames.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <exception>

#include "camera/CameraGrid.h"
#include "camera/CameraPreviewView.h"
#include "camera/CameraView.h"
#include "camera/VirtualCamera.h"
#include "film/FilmEngine.h"
#include "foundation/Settings.h"
#include "foundation/Util.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/views/AnimationClock.h"
#include "platform/views/Window.h"
#include "widgets/MyButton.h"
#include "widgets/ScreenOperations.h"
#include "widgets/WidgetStyle.h"

namespace halvane {

namespace {
} // namespace

// Default Options means no device maker, so CaptureDevice::create picks the machine's camera
// unless there is none.
CameraViewController::CameraViewController() : CameraViewController(Options()) {}

CameraViewController::CameraViewController(Options options) : m_options(std::move(options)) {
    // A supplied maker wins over create(); a maker may return null, which is why every later
    // method checks m_device.
    m_device = m_options.makeDevice ? m_options.makeDevice() : CaptureDevice::create(m_options.forceVirtualCamera);
    if (m_device) Log::message("Camera: " + m_device->name());
    QPointer<CameraViewController> self(this);
    // Images can arrive after the controller is gone or before setUpPreview has made the preview;
    // in both cases they are dropped.
    m_renderer.setResultHandler([self](const BitmapRef& image, int64_t) {
        if (self && self->m_playerView) self->m_playerView->showFrame(image);
    });
    // The film chosen on the last visit (a film since removed is forgotten).
    if (const std::optional<int> filmId = Settings::getInstance().getCameraFilmId())
        if (FilmRef film = FilmEngine::getInstance().getFilmWithId(*filmId)) m_renderer.setFilm(std::move(film));
}

CameraViewController::~CameraViewController() {
    // The token is cancelled first so a frame handler still held by the device stops submitting to
    // the renderer. Cancelling the setup timer keeps setUpPreview from running on a destroyed
    // object.
    m_alive.cancel();
    if (m_setupTimer) AnimationClock::current().cancel(m_setupTimer);
    removeObservers();
    if (m_device) {
        // The handler is cleared before stopping so no frame reaches this object during teardown.
        m_device->setFrameHandler(nullptr);
        m_device->stopRunning();
    }
}

CameraView* CameraViewController::camera() const { return m_camera.data(); }

// ---- lifecycle -------------------------------------------------------------------------------

std::unique_ptr<View> CameraViewController::loadView() {
    const QRectF frame(QPointF(0, 0), QSizeF(Util::getScreenWidth(), Util::getScreenHeight()));
    auto root = std::make_unique<View>(frame);
    root->setBackgroundColor(WidgetStyle::almostWhite());
    m_view = root.get();

    auto camera = std::make_unique<CameraView>(frame);
    camera->setParent(this);
    m_camera = root->addSubview(std::move(camera));

    QPointer<CameraViewController> self(this);
    // The preview is built later, not here. The timer id is kept so the destructor can cancel it,
    // and it is zeroed before setUpPreview runs so a finished timer is never cancelled.
    m_setupTimer = AnimationClock::current().after(previewSetupDelay, [self] {
        if (!self) return;
        self->m_setupTimer = 0;
        self->setUpPreview();
    });

    // The screen and its buttons exist at once; the preview and session only appear when the timer
    // fires.
    m_camera->initCamera();
    m_camera->addCameraButtons();
    return root;
}

void CameraViewController::setUpPreview() {
    // The controller may have been exited, or its view dropped, before the timer fired.
    if (!m_view || !m_camera) return;
    const QRectF frame = previewFrame();
    auto preview = std::make_unique<CameraPreviewView>(frame);
    // The screen decides where the preview's centre goes, starting from the frame's centre.
    preview->setCenter(m_camera->updateCameraCenterPosition(frame.center()));
    preview->setAlpha(0);
    CameraPreviewView* added = preview.release();
    // Handed to m_view as a raw pointer; m_playerView only watches it through QPointer.
    m_view->insertSubviewBelow(added, m_camera);
    m_playerView = added;
    // Needs m_playerView set, because it reads the preview's size. It runs before createCamera, so
    // the virtual camera's first frames already match the preview.
    fitVirtualCameraToPreview();
    createCamera();

    auto grid = std::make_unique<CameraGrid>(frame);
    grid->setCenter(added->center());
    grid->setAlpha(0);
    // Over the preview, under the screen's bars and the film picker.
    CameraGrid* lines = grid.release();
    // Inserted below m_camera after the preview, so the grid lands between the preview and the
    // screen.
    m_view->insertSubviewBelow(lines, m_camera);
    m_gridView = lines;
    // Adds observers; startRunning does nothing more, because createCamera already started the
    // device.
    restartTheCamera();
}

QRectF CameraViewController::previewFrame() const {
    if (!m_view) return {};
    const double W = m_view->width();
    double w = W;
    // For a 390-point-wide view, h = 390 × 1.33333 ≈ 520.
    double h = W * previewAspect;
    // A landscape window keeps the portrait shape: the preview fits above
    // the shutter's bar, centred, instead of running out of the window.
    const double room = m_view->height() - (Util::adjustForiPhoneX() + 60);
    // With adjustForiPhoneX() at 0 and an 800×400 view: room = 340, h = 340, w ≈ 255, x ≈ 272.5.
    // When room is zero or negative, the full-width frame is kept rather than a degenerate one.
    if (h > room && room > 0) {
        h = room;
        w = room / previewAspect;
    }
    return {(W - w) / 2, 0, w, h};
}

void CameraViewController::fitVirtualCameraToPreview() {
    // The virtual camera films at the preview's pixel size: nothing to scale.
    if (!m_playerView) return;
    // Only a device that is a VirtualCamera and reports itself virtual is resized; a machine
    // camera keeps its own frame size.
    if (auto* virtualCamera = dynamic_cast<VirtualCamera*>(m_device.get()); virtualCamera && m_device->isVirtual()) {
        // A 390×520-point preview at a pixel ratio of 3 gives 1170×1560 frames; without a window
        // the ratio is 1.
        const double scale = m_view->window() ? m_view->window()->devicePixelRatioF() : 1.0;
        virtualCamera->setFrameSize(int(std::lround(m_playerView->width() * scale)),
                                    int(std::lround(m_playerView->height() * scale)));
    }
}

void CameraViewController::layOutPreview() {
    if (!m_view || !m_camera || !m_playerView) return;
    const QRectF frame = previewFrame();
    // Bounds are reset at the origin and the position is set through the centre, the same way
    // setUpPreview places them.
    m_playerView->setBounds(QRectF(QPointF(0, 0), frame.size()));
    m_playerView->setCenter(m_camera->updateCameraCenterPosition(frame.center()));
    if (m_gridView) {
        m_gridView->setBounds(QRectF(QPointF(0, 0), frame.size()));
        m_gridView->setCenter(m_playerView->center());
    }
    // Frames of the old size still on their way are drawn scaled until new ones come.
    fitVirtualCameraToPreview();
}

// Each appearance re-adds observers and resumes the session; both steps ignore repeats.
void CameraViewController::viewDidAppear() { restartTheCamera(); }

bool CameraViewController::usesFilmSelectorToManipulateCameraImage() const {
    return m_camera && !m_camera->isDarkroomVisible();
}

// ---- session ---------------------------------------------------------------------------------

bool CameraViewController::cameraWithPosition(CameraPosition position) const {
    // False when there is no device.
    return m_device && m_device->hasCameraAt(position);
}

void CameraViewController::createCamera() {
    if (!m_device) return;
    // The back camera, else whichever the machine lists first.
    CameraPosition position = CameraPosition::Back;
    if (!cameraWithPosition(position)) {
        const auto positions = m_device->availablePositions();
        // No camera at all: m_sessionCreated stays false, so restart, pause and switching leave
        // the device alone.
        if (positions.empty()) return;
        position = positions.front();
    }
    // The bracket must be closed on every path, or the device's configuration depth stays raised.
    m_device->beginConfiguration();
    if (!m_device->addInput(position)) {
        // No input, no session: the preview stays empty.
        m_device->commitConfiguration();
        Log::message("The camera could not be opened");
        return;
    }
    // Video frames feed the preview; the still output is what captureStill requires.
    m_device->addOutput(CaptureDevice::Output::VideoData);
    m_device->addOutput(CaptureDevice::Output::StillImage);
    m_device->commitConfiguration();

    // The handler holds a raw this, guarded by a copy of the token that the destructor cancels
    // before the device stops.
    CancelToken alive = m_alive;
    m_device->setFrameHandler([this, alive](const CameraFrame& frame) {
        if (!alive.isCancelled()) m_renderer.submit(frame);
    });
    // Set before starting, since restart, pause and switching check this flag rather than the
    // device.
    m_sessionCreated = true;
    m_device->startRunning();
    // Every new session starts with the flash off; useCameraFlash treats a device without a flash
    // as success.
    useCameraFlash(false);
}

void CameraViewController::restartTheCamera() {
    // Safe to repeat: addObservers returns early while already observing.
    addObservers();
    if (m_sessionCreated) m_device->startRunning();
    if (m_camera) m_camera->restartTheCamera();
}

void CameraViewController::pauseTheCamera() {
    if (m_sessionCreated && m_device->isRunning()) removeObservers();
    // Stopping keeps the input and outputs, so restartTheCamera resumes the same session.
    if (m_sessionCreated) m_device->stopRunning();
    if (m_camera) m_camera->pauseTheCamera();
}

void CameraViewController::changeFrontAndBackCamera() {
    if (!m_sessionCreated) return;
    // Observers are off while the input changes, so the zoom reset below is not forwarded to the
    // screen.
    removeObservers();
    m_device->beginConfiguration();
    const CameraPosition was = m_device->position();
    // addInput refuses while an input is open, so the old one must go first.
    m_device->removeInput();
    CameraPosition next;
    // Any position other than Back, Front or Unspecified alike, switches to Back.
    if (was == CameraPosition::Back) {
        next = CameraPosition::Front;
        if (m_camera) m_camera->hideZoomAndFlashButton();
    } else {
        next = CameraPosition::Back;
        if (m_camera) m_camera->showZoomAndFlashButton();
    }
    // When the new camera cannot be opened, the session is left without input, but the bracket is
    // still closed and observers come back.
    if (!m_device->addInput(next)) {
        Log::message("Error creating capture device input: no camera at that position");
    } else if (next == CameraPosition::Back && m_device->lockForConfiguration()) {
        m_device->setVideoZoomFactor(1.0);
        m_device->unlockForConfiguration();
    }
    m_device->commitConfiguration();
    addObservers();
    // Zoom back at 1: the button follows.
    if (next == CameraPosition::Back && m_camera) {
        if (MyButton* zoom = m_camera->zoomButton()) zoom->setSelected(false);
        // The button shows what the flash does, which the device decides.
        if (MyButton* flash = m_camera->flashButton()) flash->setSelected(m_device->flashMode() == FlashMode::On);
        // The zoom reset happened while unobserved, so the screen is told the factor directly.
        m_camera->observeZoomFactor(m_device->videoZoomFactor());
    }
}

// ---- device commands -------------------------------------------------------------------------

void CameraViewController::withDeviceLock(const std::function<bool(CaptureDevice&)>& body) {
    if (!m_device) return;
    std::string error;
    // A refused lock logs the device's reason and skips the body; no unlock is owed.
    if (!m_device->lockForConfiguration(&error)) {
        Log::message(error);
        return;
    }
    // A thrown exception is logged like a false result, and the unlock below runs either way,
    // keeping the lock count balanced.
    try {
        if (!body(*m_device)) Log::message("Exception in focus");
    } catch (const std::exception&) {
        Log::message("Exception in focus");
    }
    m_device->unlockForConfiguration();
}

void CameraViewController::focusAndSetExposureAtPointOfInterest(DevicePoint point) {
    withDeviceLock([this, point](CaptureDevice& device) {
        bool ok = true;
        // Putting the call before `&& ok` means every step runs even after an earlier failure; one
        // failed step still makes the whole result false.
        if (device.isFocusPointOfInterestSupported()) ok = device.autoFocusOnceAt(point) && ok;
        if (device.isExposurePointOfInterestSupported()) {
            ok = device.autoExposeOnceAt(point) && ok;
            // Each tap also resets the exposure bias to 0.
            ok = device.setExposureTargetBias(0.0f) && ok;
            // The square shows at once, before the device reports the point.
            if (m_camera) m_camera->observeFocusPosition(point);
        }
        return ok;
    });
}

void CameraViewController::changeEVValue(double ev) {
    withDeviceLock([ev](CaptureDevice& device) {
        // With a range of -2..2, an ev of 3.5 becomes 2.
        const double limited = std::clamp(ev, double(device.minExposureTargetBias()), double(device.maxExposureTargetBias()));
        return device.setExposureTargetBias(float(limited));
    });
}

double CameraViewController::getCamerasMinimumExposureValue() const {
    // Without a device, the range reads 0..0.
    return m_device ? m_device->minExposureTargetBias() : 0.0;
}

double CameraViewController::getCamerasMaximumExposureValue() const {
    return m_device ? m_device->maxExposureTargetBias() : 0.0;
}

void CameraViewController::useCameraFlash(bool on) {
    withDeviceLock([on](CaptureDevice& device) {
        // Without both a flash and a torch nothing changes, and that is no error.
        if (!device.hasFlash() || !device.hasTorch()) return true;
        // The device also remembers this mode for the next camera that has a flash.
        return device.setFlashMode(on ? FlashMode::On : FlashMode::Off);
    });
}

void CameraViewController::setZoomLevel(double zoom) {
    withDeviceLock([zoom](CaptureDevice& device) {
        // Only the upper limit is applied here (zoom 10 with a maximum of 6 gives 6); the device
        // clamps the lower end.
        return device.setVideoZoomFactor(std::min(zoom, device.maxVideoZoomFactor()));
    });
}

void CameraViewController::showGrid(bool show) {
    // Before setUpPreview there is no grid and nothing happens.
    if (m_gridView) ScreenOperations::fadeView(m_gridView, show ? 1.0 : 0.0);
}

// ---- observation -----------------------------------------------------------------------------

void CameraViewController::addObservers() {
    // The flag makes adding and removing idempotent, so repeated restarts never register twice.
    if (m_observing) return;
    m_observing = true;
    if (m_device) m_device->addObserver(this);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    QPointer<CameraViewController> self(this);
    center.addObserver(this, notification::filmSelectedToUseInCamera, [self](const Notification& n) {
        if (!self) return;
        // Only a FilmRef payload is used; the pointer form of any_cast yields null for any other
        // type.
        if (const auto* film = std::any_cast<FilmRef>(&n.object)) self->filmSelectedToUseInCamera(*film);
    });
}

void CameraViewController::removeObservers() {
    if (!m_observing) return;
    m_observing = false;
    if (m_device) m_device->removeObserver(this);
    // Drops every registration this object has at the default center.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void CameraViewController::exposureDurationChanged(double seconds) {
    // Each device callback goes straight to the screen's matching observe method, and does nothing
    // once the screen is gone.
    if (m_camera) m_camera->observeExposureValue(seconds);
}
void CameraViewController::isoChanged(float iso) {
    if (m_camera) m_camera->observeISOValue(iso);
}
void CameraViewController::exposureTargetOffsetChanged(float ev) {
    if (m_camera) m_camera->observeExposureOffset(ev);
}
void CameraViewController::adjustingFocusChanged(bool adjusting) {
    if (m_camera) m_camera->observeFocusIsStabil(adjusting);
}
void CameraViewController::videoZoomFactorChanged(float factor) {
    if (m_camera) m_camera->observeZoomFactor(factor);
}
void CameraViewController::focusPointOfInterestChanged(DevicePoint point) {
    if (m_camera) m_camera->observeFocusPosition(point);
}
void CameraViewController::exposureTargetBiasChanged(double ev) {
    if (m_camera) m_camera->observeEVValue(ev);
}

void CameraViewController::exitFromCameraButtonPressed() {
    // Pausing first stops the device and the observers before the views go.
    pauseTheCamera();
    // The subview list is copied because each removal changes it.
    if (m_view)
        for (View* child : std::vector<View*>(m_view->subviews())) child->removeFromSuperview();
    // Cleared so later calls, such as a renderer image, find no preview or screen.
    m_camera = nullptr;
    m_playerView = nullptr;
    m_gridView = nullptr;
    NotificationCenter::defaultCenter().post(notification::closingDownCameraAndShowMainViewGraphicsNow);
    dismissViewController();
}

// ---- the film look and stills ----------------------------------------------------------------

void CameraViewController::filmSelectedToUseInCamera(FilmRef film) {
    // Kept for the camera's next visit, in this run and the next.
    Settings::getInstance().setCameraFilmId(film ? std::optional<int>(film->getFilmId()) : std::nullopt);
    // A null film clears the stored id and passes null to the renderer.
    m_renderer.setFilm(std::move(film));
}

void CameraViewController::forceCameraToRebuildGrainImage() { m_renderer.forceRebuildGrain(); }

void CameraViewController::snapStillImage() {
    if (m_camera) m_camera->snapStillImage();
}

void CameraViewController::captureImageFromConnection() {
    // Without a device the screen still gets empty bytes, just as when the device itself cannot
    // take the picture.
    if (!m_device) {
        if (m_camera) m_camera->saveSnappedImage({});
        return;
    }
    QPointer<CameraViewController> self(this);
    m_device->captureStill([self](std::vector<uint8_t> jpeg) {
        if (self && self->m_camera) self->m_camera->saveSnappedImage(jpeg);
    });
}

std::unique_ptr<AccelerometerSource> CameraViewController::makeAccelerometer() {
    // Order: no device gives nothing, then the supplied maker, then the virtual camera's own
    // source, then the system's.
    if (!m_device) return nullptr;
    if (m_options.makeAccelerometer) return m_options.makeAccelerometer(*m_device);
    if (auto* virtualCamera = dynamic_cast<VirtualCamera*>(m_device.get()); virtualCamera && m_device->isVirtual())
        return virtualCamera->makeAccelerometer();
    return AccelerometerSource::system();
}

} // namespace halvane
