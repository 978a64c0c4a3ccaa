#include "camera/CameraView.h"
#include "foundation/NotificationNames.h"

#include <QEasingCurve>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>

#include "camera/CameraFilmControls.h"
#include "camera/CameraViewController.h"
#include "camera/FocusAndExposureView.h"
#include "darkroom/FilmGroupToolbar.h"
#include "darkroom/ToolbarSlider.h"
#include "darkroom/ToolbarSliderButtons.h"
#include "film/FilmEngine.h"
#include "foundation/ImageExtensions.h"
#include "foundation/MyAnalytics.h"
#include "foundation/Settings.h"
#include "foundation/Util.h"
#include "layers/DarkroomLayer.h"
#include "layers/LayerEngine.h"
#include "layers/LayerKinds.h"
#include "platform/qt/QtDispatch.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/image/ImageCodec.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/views/AnimationClock.h"
#include "platform/views/Label.h"
#include "platform/views/Touch.h"
#include "platform/views/ViewTransform.h"
#include "platform/views/Window.h"
#include "print/DevelopmentJob.h"
#include "print/Print.h"
#include "print/save/PhotoAlbumSaver.h"
#include "widgets/MyButton.h"
#include "widgets/Popup.h"
#include "widgets/ScreenOperations.h"
#include "widgets/ToastBarView.h"
#include "widgets/WidgetStyle.h"

namespace halvane {

namespace {

constexpr double kPreviewFactor = 1.3333;  // the tap's scale; the preview itself uses 1.33333
constexpr double kHousingOffset = 45;

std::unique_ptr<MyButton> tintedButton(const std::string& image, int type) {
    auto button = MyButton::initWithImage(image);
    button->setTypeOfButton(type);
    button->setTintColor(WidgetStyle::almostBlack());
    return button;
}

// A soft halo of the bar's colour behind an icon that lies over the live
// picture, so the icon reads over a dark scene as over a bright one.
void addHalo(MyButton* button) {
    const double side = std::min(button->width(), button->height()) * 0.6;
    auto halo = std::make_unique<View>(QRectF(0, 0, side, side));
    halo->setCenter(QPointF(button->width() / 2, button->height() / 2));
    halo->setCornerRadius(side / 2);
    halo->setBackgroundColor(Qt::transparent);
    halo->setShadowColor(WidgetStyle::almostWhite());
    halo->setShadowOpacity(0.85);
    halo->setShadowRadius(side / 4);
    halo->setShadowOffset(QPointF(0, 0));
    halo->setUserInteractionEnabled(false);
    View* added = button->addSubview(std::move(halo));
    added->setFlag(QGraphicsItem::ItemStacksBehindParent, true);
}

void askOk(const std::string& text) {
    NotificationCenter::defaultCenter().post(notification::showPopupAndReturnAnswer, Popup::create(text, Popup::TypeOk));
}

} // namespace

CameraView::CameraView(const QRectF& frame) : View(frame) { setBackgroundColor(Qt::transparent); }

CameraView::~CameraView() {
    if (m_fadeTimer) AnimationClock::current().cancel(m_fadeTimer);
    m_orientation.stop();
    NotificationCenter::defaultCenter().removeObserver(this);
    dropPendingStill();
}

void CameraView::dropPendingStill() {
    m_alive.cancel();
    if (m_saveJob) m_saveJob->cancel();
}

// ---- set-up ----------------------------------------------------------------------------------

void CameraView::initCamera() {
    startMonitoringDeviceRotation();
    m_currentISO = 250;
    m_currentShutter = 1.0 / 60.0;
    m_currentEV = 0;
    m_isDragging = false;
    if (m_parent && m_parent->getPlayerView()) m_parent->getPlayerView()->setViewTransform(ViewTransform::identity());
}

double CameraView::bottomInset() const { return Util::adjustForiPhoneX(); }

double CameraView::topOffset() const { return bottomInset() + (Util::isIPhone_X() ? kHousingOffset : 0.0); }

QPointF CameraView::updateCameraCenterPosition(QPointF center) const {
    if (!Util::isIPhone_X()) return center;
    return {center.x(), center.y() + bottomInset() + kHousingOffset};
}

double CameraView::filmPickerRestY(double height) const { return this->height() - 60 - bottomInset() - height / 2 - 4; }

void CameraView::addCameraButtons() {
    const double W = width();
    const double H = height();
    const double X = bottomInset();

    if (Util::isIPhone_X()) {
        auto picker = std::make_unique<FilmGroupToolbar>(QRectF(5, 0, W - 10, FilmGroupToolbar::getToolbarHeight()));
        picker->setCenter({W / 2, filmPickerRestY(picker->height())});
        picker->setParent(static_cast<FilmPickerParent*>(this));
        m_filmToolbar = addSubview(std::move(picker));
    }

    auto white = std::make_unique<View>(QRectF(0, H - (X + 60), W, X + 60));
    white->setBackgroundColor(WidgetStyle::almostWhite());
    // Taps on the bar focus on the picture's lowest row, as anywhere else.
    white->setUserInteractionEnabled(false);
    m_whiteView = addSubview(std::move(white));

    m_rotateButton = addSubview(tintedButton("rotate_camera", MyButton::PushButton));
    const double rowY = X + m_rotateButton->height() / 2;
    m_rotateButton->setCenter({W - m_rotateButton->width() / 2, rowY});
    m_rotateButton->setMethodToRunWhenReleased(&CameraView::rotatePressed, this);

    m_zoomButton = addSubview(MyButton::initWithImage("camera_zoom_circle"));
    m_zoomButton->setTypeOfButton(MyButton::Toggle);
    m_zoomButton->setFont(WidgetStyle::fontWithName("HelveticaNeue-Medium", 14), QStringLiteral("1 x"));
    m_zoomButton->setTextColor(WidgetStyle::almostBlack());
    m_zoomButton->setTextAlignment(Qt::AlignCenter);
    m_zoomButton->setCenter({W / 2, rowY});
    m_zoomButton->setMethodToRunWhenReleased(&CameraView::zoomButtonPressed, this);

    m_flashButton = addSubview(MyButton::initWithNormalImage("camera_no_flash", "camera_flash"));
    m_flashButton->setTypeOfButton(MyButton::Toggle);
    m_flashButton->setTintColor(WidgetStyle::almostBlack());
    m_flashButton->setCenter({m_flashButton->width() / 2, rowY});
    m_flashButton->setMethodToRunWhenReleased(&CameraView::flashButtonPressed, this);

    m_gridButton = addSubview(MyButton::initWithNormalImage("camera_no_grid", "camera_grid"));
    m_gridButton->setTypeOfButton(MyButton::Toggle);
    m_gridButton->setTintColor(WidgetStyle::almostBlack());
    m_gridButton->setCenter({1.5 * m_gridButton->width(), rowY});
    m_gridButton->setMethodToRunWhenReleased(&CameraView::gridButtonPressed, this);

    for (MyButton* overPicture : {m_rotateButton, m_zoomButton, m_flashButton, m_gridButton}) addHalo(overPicture);

    m_cameraButton = addSubview(tintedButton("takebutton", MyButton::PushButton));
    const double shutterY = H - X - 30;
    m_cameraButton->setCenter({W / 2, shutterY});
    m_cameraButton->setMethodToRunWhenReleased(&CameraView::shutterPressed, this);

    m_backButton = addSubview(tintedButton("back_from_camera", MyButton::PushButton));
    m_backButton->setCenter({m_backButton->width() / 2, shutterY});
    m_backButton->setMethodToRunWhenReleased(&CameraView::backPressed, this);

    m_filmButton = addSubview(tintedButton("toolbar_main_film", MyButton::PushButton));
    m_filmButton->setCenter({W - m_backButton->width() / 2, shutterY});
    m_filmButton->setMethodToRunWhenReleased(&CameraView::filmPressed, this);
}

void CameraView::resized(QSizeF old) {
    View::resized(old); // the darkroom over the camera
    const double W = width();
    const double H = height();
    const double X = bottomInset();
    if (m_whiteView) m_whiteView->setFrame(QRectF(0, H - (X + 60), W, X + 60));
    if (m_rotateButton) m_rotateButton->setCenter({W - m_rotateButton->width() / 2, m_rotateButton->center().y()});
    if (m_zoomButton) m_zoomButton->setCenter({W / 2, m_zoomButton->center().y()});
    const double shutterY = H - X - 30;
    if (m_cameraButton) m_cameraButton->setCenter({W / 2, shutterY});
    if (m_backButton) m_backButton->setCenter({m_backButton->width() / 2, shutterY});
    if (m_filmButton && m_backButton) m_filmButton->setCenter({W - m_backButton->width() / 2, shutterY});

    // The film picker at rest above the bar, or waiting below the screen.
    if (m_filmToolbar) {
        const double h = m_filmToolbar->height();
        const bool away = m_filmToolbar->center().y() > old.height();
        m_filmToolbar->setBounds(QRectF(0, 0, W - 10, h));
        m_filmToolbar->setCenter({W / 2, away ? H + h / 2 : filmPickerRestY(h)});
    }
    if (m_filmControls) {
        m_filmControls->setBounds(QRectF(0, 0, W, m_filmControls->height()));
        m_filmControls->setCenter({W / 2, H - 60 - X - m_filmControls->height() / 2 - 4});
    }
    if (m_filmControlButtons) {
        m_filmControlButtons->setBounds(QRectF(0, 0, W, m_filmControlButtons->height()));
        m_filmControlButtons->setCenter({W / 2, H - m_filmControlButtons->height() / 2});
    }
    if (m_parent) m_parent->layOutPreview();
    placeFocusSquare();
}

QRectF CameraView::previewFrame() const {
    CameraPreviewView* preview = m_parent ? m_parent->getPlayerView() : nullptr;
    return preview ? preview->frame() : QRectF(0, 0, width(), width() * kPreviewFactor);
}

void CameraView::placeFocusSquare() {
    if (!m_focusRectangle) return;
    // In the preview's own points.
    const double w = previewFrame().width();
    m_focusRectangle->setCenter({(1 - m_focusPoint.y) * w, m_focusPoint.x * w * kPreviewFactor});
}

void CameraView::restartTheCamera() {
    CameraPreviewView* preview = m_parent ? m_parent->getPlayerView() : nullptr;
    if (!preview) return;
    View::animate(0.1, 0.5, QEasingCurve(QEasingCurve::Linear), [preview] { preview->setAlpha(1); });
}

void CameraView::pauseTheCamera() {
    if (CameraPreviewView* preview = m_parent ? m_parent->getPlayerView() : nullptr)
        ScreenOperations::fadeView(preview, 0);
}

// ---- buttons ---------------------------------------------------------------------------------

void CameraView::changeCameraButtonPressed() {
    if (m_focusRectangle) m_focusRectangle->removeFromSuperview();
    m_focusRectangle = nullptr;
    if (m_parent) m_parent->changeFrontAndBackCamera();
}

void CameraView::flashButtonPressed(MyButton* button) {
    if (m_parent && button) m_parent->useCameraFlash(button->getSelected());
}

void CameraView::gridButtonPressed(MyButton* button) {
    if (m_parent && button) m_parent->showGrid(button->getSelected());
}

void CameraView::zoomButtonPressed(MyButton* button) {
    if (m_parent && button) m_parent->setZoomLevel(button->getSelected() ? 2.0 : 1.0);
}

void CameraView::hideZoomAndFlashButton() {
    for (MyButton* button : {m_zoomButton, m_flashButton, m_gridButton})
        if (button) ScreenOperations::fadeView(button, 0);
}

void CameraView::showZoomAndFlashButton() {
    for (MyButton* button : {m_zoomButton, m_flashButton, m_gridButton})
        if (button) ScreenOperations::fadeView(button, 1);
}

void CameraView::exitFromCameraButtonPressed() {
    if (m_parent) m_parent->exitFromCameraButtonPressed();
}

// ---- touches: tap to focus, vertical drag for exposure compensation -------------------------

void CameraView::touchesBegan(const Touch&) {
    m_startPoint = QPointF(0, 0);
    m_procentY = 0;
    m_isDragging = false;
}

void CameraView::touchesMoved(const Touch& touch) {
    const QPointF p = touch.location(this);
    if (m_startPoint == QPointF(0, 0)) m_startPoint = p;
    m_movePoint = p;
    m_procentY = (p.y() - m_startPoint.y()) / pointsPerEV;
    m_isDragging = m_isDragging || int(p.y()) != int(m_startPoint.y());
    if (m_parent) m_parent->changeEVValue(m_currentEV + m_procentY);
}

void CameraView::touchesEnded(const Touch& touch) {
    if (m_isDragging) {
        // The next drag goes on from the value last sent, so the picture
        // does not jump back when the finger is put down again.
        m_currentEV = std::clamp(m_currentEV + m_procentY, m_parent ? m_parent->getCamerasMinimumExposureValue() : -8.0,
                                 m_parent ? m_parent->getCamerasMaximumExposureValue() : 8.0);
        m_isDragging = false;
        return;
    }
    tapAt(touch.location(this));
}

void CameraView::tapAt(QPointF point) {
    const QRectF preview = previewFrame();
    const double u = 1 - (point.x() - preview.left()) / preview.width();
    if (u < 0 || u > 1) return;
    const double v = std::clamp((point.y() - topOffset()) / (preview.width() * kPreviewFactor), 0.0, 1.0);
    m_currentEV = 0;
    if (m_parent) m_parent->focusAndSetExposureAtPointOfInterest({v, u});
}

// ---- what the device reports -----------------------------------------------------------------

void CameraView::observeFocusPosition(DevicePoint p) {
    CameraPreviewView* preview = m_parent ? m_parent->getPlayerView() : nullptr;
    if (!preview) return;
    if (!m_focusRectangle) {
        auto square = std::make_unique<FocusAndExposureView>(QRectF(0, 0, FocusAndExposureView::side,
                                                                    FocusAndExposureView::side));
        square->setMinimalExposureValue(float(m_parent->getCamerasMinimumExposureValue()));
        square->setMaximalExposureValue(float(m_parent->getCamerasMaximumExposureValue()));
        square->setExposureValue(0);
        square->setShowExposure(true);
        m_focusRectangle = preview->addSubview(std::move(square));
    }
    m_focusPoint = p;
    placeFocusSquare();
    m_focusRectangle->setAlpha(1);
    restartFadeTimer();
}

void CameraView::observeEVValue(double ev) {
    if (!m_focusRectangle) return;
    m_focusRectangle->setExposureValue(ev);
    m_focusRectangle->setAlpha(1);
    restartFadeTimer();
}

void CameraView::restartFadeTimer() {
    AnimationClock& clock = AnimationClock::current();
    if (m_fadeTimer) clock.cancel(m_fadeTimer);
    QPointer<CameraView> self(this);
    m_fadeTimer = clock.after(focusSquareSeconds, [self] {
        if (!self) return;
        self->m_fadeTimer = 0;
        self->fadeAwayView();
    });
}

void CameraView::fadeAwayView() {
    if (m_focusRectangle) ScreenOperations::fadeView(m_focusRectangle, 0);
}

void CameraView::observeZoomFactor(double factor) {
    if (m_zoomButton) m_zoomButton->setText(QStringLiteral("%1 x").arg(int(factor)));
}

void CameraView::observeISOValue(double iso) {
    m_currentISO = Util::getCleanIsoAndShutterTimesWithISO(iso, m_currentShutter).iso;
}

void CameraView::observeExposureValue(double seconds) {
    m_currentShutter = Util::getCleanIsoAndShutterTimesWithISO(m_currentISO, seconds).shutter;
}

void CameraView::observeExposureOffset(double) {}

void CameraView::observeFocusIsStabil(bool) {}

// ---- film picker and controls ----------------------------------------------------------------

FilmRef CameraView::getCurrentFilm() const { return m_parent ? m_parent->getCurrentFilm() : nullptr; }

void CameraView::forceCameraToRebuildGrainImage() {
    if (m_parent) m_parent->forceCameraToRebuildGrainImage();
}

void CameraView::filmButtonPressed() {
    if (Util::isIPhone_X()) {
        if (m_filmToolbar) m_filmToolbar->removeFilmToolbarAndShowUsSelfAgain();
        return;
    }
    const double W = width();
    const double H = height();
    if (!m_filmToolbar) {
        auto picker = std::make_unique<FilmGroupToolbar>(QRectF(5, 0, W - 10, FilmGroupToolbar::getToolbarHeight()));
        const double h = picker->height();
        picker->setCenter({W / 2, H + h - 4});
        picker->setParent(static_cast<FilmPickerParent*>(this));
        FilmGroupToolbar* added = picker.release();
        insertSubviewBelow(added, m_whiteView);
        m_filmToolbar = added;
        View::animate(slideSeconds, 0, QEasingCurve(QEasingCurve::OutCubic),
                      [added, W, y = filmPickerRestY(h)] { added->setCenter({W / 2, y}); });
        return;
    }
    if (m_filmToolbar->getVisiblePackage() == FilmGroupToolbar::mainPackage) {
        QPointer<FilmGroupToolbar> picker = m_filmToolbar;
        m_filmToolbar = nullptr;
        View::animate(
            slideSeconds, 0, QEasingCurve(QEasingCurve::InCubic),
            [picker, W, H] { picker->setCenter({W / 2, H + picker->height()}); },
            [picker](bool) {
                if (picker) picker->removeFromSuperview();
            });
        return;
    }
    m_filmToolbar->removeFilmToolbarAndShowUsSelfAgain();
}

void CameraView::showFilmControls() {
    const double W = width();
    const double H = height();
    const double X = bottomInset();
    if (m_filmControls) m_filmControls->removeFromSuperview();
    if (m_filmControlButtons) m_filmControlButtons->removeFromSuperview();

    auto controls = std::make_unique<FilmControlsInCamera>(QRectF(0, 0, W, ToolbarSlider::getToolbarHeight()));
    controls->setCenter({W / 2, H + controls->height() / 2});
    controls->setParent(this);
    m_filmControls = addSubview(std::move(controls));

    auto bar = std::make_unique<FilmControlsButtonInCamera>(QRectF(0, 0, W, ToolbarSliderButtons::getToolbarHeight()));
    bar->setCenter({W / 2, H + bar->height() / 2});
    bar->setCameraParent(this);
    m_filmControlButtons = addSubview(std::move(bar));

    m_filmControlButtons->setLayerName();
    m_filmControls->updateInformation();
    m_filmControlButtons->updateInformation();
    if (m_filmToolbar) hideToolbar(m_filmToolbar);

    FilmControlsInCamera* c = m_filmControls;
    FilmControlsButtonInCamera* b = m_filmControlButtons;
    View::animate(slideSeconds, 0, QEasingCurve(QEasingCurve::OutCubic), [c, b, W, H, X] {
        c->setCenter({W / 2, H - 60 - X - c->height() / 2 - 4});
        b->setCenter({W / 2, H - b->height() / 2});
    });
}

void CameraView::hideFilmControllerAndShowFilmToolbar() {
    if (m_filmControls) hideToolbar(m_filmControls);
    if (m_filmControlButtons) hideToolbar(m_filmControlButtons);
    m_filmControls = nullptr;
    m_filmControlButtons = nullptr;
    showToolbar(m_filmToolbar);
}

void CameraView::hideToolbar(View* view) {
    if (!view) return;
    const double W = width();
    const double H = height();
    QPointer<View> guard(view);
    const bool controls = view != m_filmToolbar;
    View::animate(
        slideSeconds, 0, QEasingCurve(QEasingCurve::InCubic),
        [guard, W, H] { guard->setCenter({W / 2, H + guard->height() / 2}); },
        [guard, controls](bool) {
            // The controls are made anew each time they are shown.
            if (guard && controls) guard->removeFromSuperview();
        });
}

void CameraView::showToolbar(View*) {
    FilmGroupToolbar* picker = m_filmToolbar;
    if (!picker) return;
    const double W = width();
    const double y = filmPickerRestY(picker->height());
    View::animate(slideSeconds, 0, QEasingCurve(QEasingCurve::OutCubic), [picker, W, y] { picker->setCenter({W / 2, y}); });
}

// ---- taking a picture ------------------------------------------------------------------------

void CameraView::startMonitoringDeviceRotation() {
    m_orientation.startMonitoringDeviceRotation(m_parent ? m_parent->makeAccelerometer() : nullptr);
}

void CameraView::snapStillImage() {
    if (m_darkroomView || m_saving) return;
    m_shutterTime = AnimationClock::current().now();
    if (!Settings::getInstance().getSaveCameraImageDirectly()) showDarkroomWithoutImage();
    else setSavingDirectly(true);
    if (m_parent) m_parent->captureImageFromConnection();
}

void CameraView::setSavingDirectly(bool saving) {
    m_saving = saving;
    if (m_cameraButton) {
        m_cameraButton->setAlpha(saving ? 0.4 : 1.0);
        m_cameraButton->setUserInteractionEnabled(!saving);
    }
}

void CameraView::showDarkroomWithoutImage() {
    auto darkroom = std::make_unique<DarkroomView>(bounds());
    darkroom->setParent(this);
    darkroom->setAlpha(0);
    m_darkroomView = addSubview(std::move(darkroom));
}

void CameraView::saveSnappedImage(const std::vector<uint8_t>& jpeg) {
    if (jpeg.empty()) {
        // No picture came: take the waiting darkroom away so the shutter works again.
        Log::message("The camera delivered no picture");
        setSavingDirectly(false);
        if (m_darkroomView && !m_darkroomView->getOriginalImage()) {
            m_darkroomView->removeFromSuperview();
            m_darkroomView = nullptr;
        }
        askOk(localized("The picture could not be taken. Please try again."));
        return;
    }
    const DeviceOrientationCode orientation = m_orientation.orientation();
    QPointer<CameraView> self(this);
    auto bytes = std::make_shared<std::vector<uint8_t>>(jpeg);
    Dispatch::async(WorkQueue::Library, [self, alive = m_alive, bytes, orientation] {
        if (alive.isCancelled()) return;
        std::string reason;
        BitmapRef decoded = decodeImage(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), &reason);
        BitmapRef upright = decoded ? imageRotatedByDegrees(decoded, stillRotationDegrees(orientation)) : nullptr;
        Dispatch::main(self, [self, upright, reason] {
            if (!upright) {
                Log::message("The camera's picture could not be read: " + reason);
                self->saveSnappedImage({});
                return;
            }
            self->startDevelopImage(upright);
        });
    });
}

BitmapRef CameraView::rotateImage(const BitmapRef& image) const {
    return imageRotatedByDegrees(image, stillRotationDegrees(m_orientation.orientation()));
}

void CameraView::startDevelopImage(const BitmapRef& image) {
    m_lastImage = image;
    if (!m_darkroomView) {
        saveDirectly(image);
        return;
    }
    MyAnalytics::logEvent("START_DARKROOM_FROM_CAMERA");
    m_darkroomView->addImageToDarkroom(image, std::nullopt);
    m_darkroomView->showImage();
    if (m_parent) m_parent->showGrid(false);
    const FilmRef film = getCurrentFilm();
    if (m_filmToolbar)
        m_darkroomView->setCurrentFilmButtonForFilm(film ? film->getFilmId() : 0, m_filmToolbar->getVisiblePackage(),
                                                    m_filmToolbar->getCurrentToolbarSlidePosition());
    // The picture carries the film it was framed with, even when the picker
    // has been put away since.
    if (film) {
        LayerEngine& engine = LayerEngine::getInstance();
        engine.createOrReuseLayerOfType(kLayerFilm, std::to_string(film->getFilmId()));
        engine.useAnyChangesInCurrentEditingLayer();
    }
    DarkroomView* darkroom = m_darkroomView;
    View::animate(0.25, 0.25, QEasingCurve(QEasingCurve::InQuad), [darkroom] { darkroom->setAlpha(1); });
    m_stillSeconds = AnimationClock::current().now() - m_shutterTime;
}

void CameraView::saveDirectly(const BitmapRef& image) {
    const FilmRef film = getCurrentFilm();
    // The edit is the film alone; its record needs no engine.
    PrintRef print = std::make_shared<Print>();
    print->getLayerInformationArray().push_back(
        LayerKinds::makeRecord(kLayerFilm, std::to_string(film ? film->getFilmId() : 0)));
    print->setNegative(image);
    print->setWidth(image->width());
    print->setHeight(image->height());
    Development::Options options;
    options.metadata = image->metadata();
    QPointer<CameraView> self(this);
    setSavingDirectly(true);
    m_saveJob = DevelopmentJob::start(*print, image, std::move(options), {}, [self](const DevelopmentJob::Outcome& outcome) {
        if (!self || outcome.cancelled) return;
        self->m_saveJob.reset();
        if (!outcome.picture) {
            self->setSavingDirectly(false);
            askOk(localized("The picture could not be saved.") + "\n" + outcome.error);
            return;
        }
        PhotoAlbumSaver::requestPermissionsToPhotoLibraryWithImage(
            outcome.picture, PhotoAlbumSaver::Caller::Camera, [self](const SaveOutcome& saved) {
                if (self) self->setSavingDirectly(false);
                if (saved.kind != SaveOutcome::Kind::Saved) {
                    askOk(saved.message);
                    return;
                }
                // Said briefly, so the next picture can be taken at once.
                if (self) self->showSavedToast();
            });
    });
}

QString CameraView::savedToastTitle() { return QString::fromStdString(localized("Picture saved")); }

QString CameraView::savedToastSubtitle(const QString& album) {
    return QString::fromStdString(localized("In the album “%1”")).arg(album);
}

void CameraView::showSavedToast() {
    // Pictures saved as new photographs go to the program's own album.
    const QString album = QString::fromUtf8(PhotoLibrary::kHalvaneFolder);
    // Below the buttons along the top, which stay free to use.
    double below = 0;
    for (MyButton* button : {m_flashButton, m_gridButton, m_zoomButton, m_rotateButton})
        if (button) below = std::max(below, button->convertRectTo(button->bounds(), nullptr).bottom());
    NotificationCenter::defaultCenter().post(
        notification::showToastMessage,
        ToastMessage{savedToastTitle(), savedToastSubtitle(album), savedToastSeconds, below + 10 + 45});
}

// ---- the darkroom's way back -----------------------------------------------------------------

void CameraView::exitDarkroomAndShowCamera() {
    QPointer<DarkroomView> darkroom = m_darkroomView;
    if (!darkroom) return;
    QPointer<CameraView> self(this);
    View::animate(
        0.25, 0, QEasingCurve(QEasingCurve::InOutQuad), [darkroom] { darkroom->setAlpha(0); },
        [self, darkroom](bool) {
            if (darkroom) darkroom->removeFromSuperview();
            if (!self) return;
            self->m_darkroomView = nullptr;
            if (self->m_parent && self->m_gridButton) self->m_parent->showGrid(self->m_gridButton->getSelected());
        });
}

// ---- keyboard --------------------------------------------------------------------------------

QVariant CameraView::itemChange(GraphicsItemChange change, const QVariant& value) {
    // Closed (the view itself goes a moment later): a still being read or
    // developed is dropped, so nothing arrives or is written after.
    if (change == ItemSceneHasChanged && !scene()) dropPendingStill();
    return View::itemChange(change, value);
}

bool CameraView::handleKey(QKeyEvent* event) {
    // Keys the darkroom over the camera leaves are not the camera's.
    if (m_darkroomView) return false;
    if (m_filmControls && event->key() == Qt::Key_Escape) {
        if (m_filmControlButtons) m_filmControlButtons->cancelButtonPressed();
        return true;
    }
    auto toggle = [](MyButton* button) {
        if (!button || button->alpha() < 0.5) return;
        button->setSelected(!button->getSelected());
    };
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!event->isAutoRepeat()) snapStillImage();
        return true;
    case Qt::Key_F:
        if (m_flashButton && m_flashButton->alpha() >= 0.5) {
            toggle(m_flashButton);
            flashButtonPressed(m_flashButton);
        }
        return true;
    case Qt::Key_G:
        if (m_gridButton && m_gridButton->alpha() >= 0.5) {
            toggle(m_gridButton);
            gridButtonPressed(m_gridButton);
        }
        return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
    case Qt::Key_Minus:
        if (m_zoomButton && m_zoomButton->alpha() >= 0.5) {
            const bool zoomIn = event->key() != Qt::Key_Minus;
            if (m_zoomButton->getSelected() != zoomIn) {
                m_zoomButton->setSelected(zoomIn);
                zoomButtonPressed(m_zoomButton);
            }
        }
        return true;
    case Qt::Key_Tab:
        changeCameraButtonPressed();
        return true;
    case Qt::Key_Escape:
        exitFromCameraButtonPressed();
        return true;
    default:
        return false;
    }
}

} // namespace halvane
