#include "darkroom/DarkroomView.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

#include "darkroom/CropManagerView.h"
#include "darkroom/CropToolbar.h"
#include "darkroom/CropToolbarButtons.h"
#include "darkroom/DarkroomImageView.h"
#include "darkroom/DarkroomToolbarView.h"
#include "darkroom/FilmToolbar.h"
#include "darkroom/SavedPopupView.h"
#include "foundation/DarkroomGeometry.h"
#include "foundation/Settings.h"
#include "foundation/Util.h"
#include "layers/DarkroomCropLayer.h"
#include "layers/DarkroomLayer.h"
#include "layers/DarkroomRenderer.h"
#include "layers/LayerEngine.h"
#include "platform/qt/QtDispatch.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/ImageMetadata.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/views/Label.h"
#include "platform/views/ProgressView.h"
#include "platform/views/TextView.h"
#include "platform/views/VisualEffectView.h"
#include "platform/views/Window.h"
#include "print/DateStamp.h"
#include "print/Development.h"
#include "print/DevelopmentJob.h"
#include "print/SaveAnalytics.h"
#include "print/SaveDestination.h"
#include "print/save/AssetModifier.h"
#include "print/save/PhotoAlbumSaver.h"
#include "print/save/PrintReopener.h"
#include "print/save/ShareImage.h"
#include "widgets/MyButton.h"
#include "widgets/Popup.h"
#include "widgets/ScreenOperations.h"
#include "widgets/WidgetStyle.h"

namespace halvane {

namespace {

constexpr const char* kProgressName = "LayerEngineIsProcessingLayer";
constexpr const char* kDateName = "showHideDateText";

// The photograph's hold-to-compare button: whatever way the touch ends, the
// edit comes back (a plain button fires its release only inside itself).
class CompareButton : public MyButton {
public:
    using MyButton::MyButton;
    std::function<void()> onEnd;
    void touchesEnded(const Touch& touch) override {
        MyButton::touchesEnded(touch);
        if (onEnd) onEnd();
    }
    void touchesCancelled(const Touch& touch) override {
        MyButton::touchesCancelled(touch);
        if (onEnd) onEnd();
    }
};

std::string dateTextFor(std::optional<std::chrono::system_clock::time_point> created) {
    const auto date = DateStamp::dateToShow(created, std::chrono::system_clock::now());
    return DateStamp::textForDate(date, Settings::getInstance().getShowYearFirst());
}

// The date a photograph file shows, as the command line reads it: when it was
// taken, else the file's time.
std::optional<std::chrono::system_clock::time_point> fileDate(const Bitmap* picture, const std::string& path) {
    if (picture)
        if (auto taken = dateTaken(picture->metadata().get())) return taken;
    struct stat st {};
    if (!path.empty() && ::stat(path.c_str(), &st) == 0) return std::chrono::system_clock::from_time_t(st.st_mtime);
    return std::nullopt;
}

double filmToolbarHeight() { return FilmToolbar::getFilmToolbarHeight(); }

// A picture for the screen at once, and whether the full-size decode must
// follow: JPEGs much larger than the screen decode scaled first.
struct Preview {
    BitmapRef picture;
    bool needsFullSize = false;
    std::string error;
};

Preview decodePreview(const std::string& path, Util::Size boxPixels) {
    Preview preview;
    std::string reason;
    auto info = readImageInfoFile(path, &reason);
    if (!info) {
        preview.error = reason.empty() ? "The file is not a picture" : reason;
        return preview;
    }
    DecodeOptions options;
    // Only the size the photograph takes in the box is needed on screen.
    const Util::Size fitted =
        Util::getSizeThatFitsInCGSize({double(info->uprightWidth()), double(info->uprightHeight())}, boxPixels);
    if (info->format == ImageFormat::Jpeg && info->uprightWidth() >= 2 * fitted.width &&
        info->uprightHeight() >= 2 * fitted.height) {
        options.minWidth = int(std::ceil(fitted.width));
        options.minHeight = int(std::ceil(fitted.height));
        preview.needsFullSize = true;
    }
    preview.picture = decodeImageFile(path, options, &reason);
    if (!preview.picture) {
        preview.needsFullSize = false;
        preview.error = reason.empty() ? "The picture could not be read" : reason;
    }
    return preview;
}

Util::Size screenBoxPixels() {
    const Util::Size box = DarkroomGeometry::current(filmToolbarHeight()).displayFitBox();
    const double scale = std::max(1.0, Util::getScreenScale());
    return {box.width * scale, box.height * scale};
}

bool isPictureFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) return false;
    return imageFormatForName(info.fileName().toStdString()) != ImageFormat::Unknown;
}

} // namespace

// ---- building ------------------------------------------------------------------------------

DarkroomView::DarkroomView(const QRectF& frame) : View(frame) {
    const double W = frame.width();
    const double H = frame.height();
    setBackgroundColor(WidgetStyle::almostWhite());

    const double h = DarkroomToolbarView::getToolbarHeight();
    m_toolbar = addSubview(std::make_unique<DarkroomToolbarView>(QRectF(0, H - h, W, h)));
    m_toolbar->setParent(this);
    buildTopButtons();

    m_dateLabel = new Label(QRectF(0, 0, W / 4, 45));
    m_dateLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_dateLabel->setFont(WidgetStyle::fontWithName("Segment7Standard", 10));
    m_dateLabel->setTextColor(WidgetStyle::colorFromHexString("#ffa200"));
    m_dateLabel->setUserInteractionEnabled(false);
    m_dateLabel->setAlpha(0.0);
    m_dateLabel->setHidden(true);
    addSubview(m_dateLabel);

    QPointer<DarkroomView> self(this);
    NotificationCenter::defaultCenter().addObserver(this, kDateName, [self](const Notification&) {
        if (self) self->showHideDateText();
    });
    Settings::getInstance().increaseHowManyViewsUserHasSeenTheDarkroom();
}

DarkroomView::~DarkroomView() {
    NotificationCenter::defaultCenter().removeObserver(this);
    m_loading.cancel();
    if (m_job) m_job->cancel();
    // The engine holds the picture view weakly; it goes with this screen.
    m_imageDisplay.reset();
}

void DarkroomView::buildTopButtons() {
    const bool dark = Util::useDarkMode();
    const double W = width();
    m_backButton = addSubview(MyButton::initWithImage(dark ? "toolbar_back_dark" : "toolbar_back"));
    m_backButton->setTypeOfButton(34);
    m_backButton->setMethodToRunWhenReleased(&DarkroomView::backButtonPressed, this);
    m_backButton->setCenter(QPointF(m_backButton->width() / 2 + 11.25, -m_backButton->height() / 2));

    m_exportButton = addSubview(MyButton::initWithImage(dark ? "toolbar_main_export_dark" : "toolbar_main_export"));
    m_exportButton->setTypeOfButton(8);
    m_exportButton->setMethodToRunWhenReleased(&DarkroomView::exportButtonPressed, this);
    m_exportButton->setCenter(QPointF(W - m_exportButton->width() / 2 - 11.25, -m_exportButton->height() / 2));
}

QVariant DarkroomView::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemSceneHasChanged) watchWindow();
    // Closed (the view itself goes a moment later): its load and development
    // stop here, so nothing arrives or is written after.
    if (change == ItemSceneHasChanged && !scene()) {
        m_loading.cancel();
        if (m_job) m_job->cancel();
    }
    return View::itemChange(change, value);
}

void DarkroomView::watchWindow() {
    Window* w = window();
    if (!w || m_watchedWindow == w) return;
    if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
    if (m_watchedViewport) m_watchedViewport->removeEventFilter(this);
    m_watchedWindow = w;
    m_watchedViewport = w->viewport();
    w->installEventFilter(this);
    w->viewport()->installEventFilter(this);
    w->setAcceptDrops(true);
}

// ---- opening -------------------------------------------------------------------------------

void DarkroomView::openPhotoFile(View* parent, const std::string& path,
                                 std::function<void(DarkroomView*, const std::string&)> opened) {
    QPointer<View> guard(parent);
    const Util::Size box = screenBoxPixels();
    Dispatch::async(WorkQueue::Library, [guard, path, opened, box] {
        Preview preview = decodePreview(path, box);
        Dispatch::main([guard, path, opened, preview = std::move(preview)] {
            if (!guard) return;
            if (!preview.picture) {
                Log::format("Could not open %s: %s", path.c_str(), preview.error.c_str());
                if (opened) opened(nullptr, preview.error);
                return;
            }
            auto* darkroom = guard->addSubview(std::make_unique<DarkroomView>(guard->bounds()));
            darkroom->setParent(guard.data());
            darkroom->m_leavesByItself = dynamic_cast<DarkroomParent*>(guard.data()) == nullptr;
            darkroom->addImageToDarkroom(preview.picture, std::nullopt);
            darkroom->m_dateText = dateTextFor(fileDate(preview.picture.get(), path));
            if (preview.needsFullSize) darkroom->setFullSizeFile(path);
            darkroom->showImage();
            if (opened) opened(darkroom, {});
        });
    });
}

void DarkroomView::addImageToDarkroom(const BitmapRef& image, const std::optional<PhotoAsset>& asset) {
    m_initImage = image;
    m_asset = asset;
    m_dateText.clear();
    m_fullSizeFile.clear();
}

void DarkroomView::showImage() {
    LayerEngine& engine = LayerEngine::getInstance();
    if (!engine.getRenderer()) engine.setRenderer(DarkroomRenderer::create());
    engine.setFilmToolbarHeight(filmToolbarHeight());
    if (m_initImage) engine.addNegativeToLayerEngine(m_initImage);

    // The newest load wins: whatever the last one still does is dropped.
    m_loading.cancel();
    m_loading = CancelToken();
    m_fullSizeError.clear();
    if (m_asset) {
        m_loadingFullSize = true;
        QPointer<DarkroomView> self(this);
        PrintReopener::reopen(
            library(), *m_asset, m_loading,
            [self](ReopenedPhoto reopened) {
                if (!self) return;
                self->fullSizeArrived(reopened.picture, reopened.fitted, reopened.print, reopened.error);
                if (!reopened.printError.empty())
                    self->askQuestion(localized("The stored edit of this photo cannot be used; the photo opens unedited."),
                                      Popup::TypeOk, {});
            },
            displayFit());
    } else if (!m_fullSizeFile.empty()) {
        // The full-size decode waits until the first picture is on screen, so
        // the two do not share the cores; a save asks for it at once, and it
        // starts after a short while in any case.
        m_loadingFullSize = true;
        m_fullSizeStarted = false;
        QPointer<DarkroomView> self(this);
        Dispatch::after(fullSizeFallbackSeconds, [self, loading = m_loading] {
            if (self && !loading.isCancelled()) self->loadFullSizeFile();
        });
    } else {
        m_loadingFullSize = false;
    }
    if (m_initImage) initializeImageViewAndShowIt();
}

void DarkroomView::loadFullSizeFile() {
    if (m_fullSizeStarted || m_fullSizeFile.empty() || !m_loadingFullSize) return;
    m_fullSizeStarted = true;
    QPointer<DarkroomView> self(this);
    Dispatch::async(WorkQueue::Library, [self, loading = m_loading, fit = displayFit(), path = m_fullSizeFile] {
        if (loading.isCancelled()) return;
        std::string reason;
        BitmapRef picture = decodeImageFile(path, &reason);
        BitmapRef fitted = picture && !loading.isCancelled() ? fit(picture) : nullptr;
        Dispatch::main(loading, [self, picture, fitted, reason] {
            if (self) self->fullSizeArrived(picture, fitted, nullptr, picture ? std::string() : reason);
        });
    });
}

PrintReopener::Fit DarkroomView::displayFit() const {
    // The screen's picture is made on the worker with the display's box now;
    // the engine checks on arrival that the box still holds.
    const LayerEngine& engine = LayerEngine::getInstance();
    return [box = engine.getDisplayFitBox(), scale = Util::getScreenScale()](const BitmapRef& picture) {
        return LayerEngine::fitIntoBox(picture, box, scale);
    };
}

std::shared_ptr<PhotoLibrary> DarkroomView::library() const {
    return m_library ? m_library : PhotoLibrary::sharedLibrary();
}

void DarkroomView::fullSizeArrived(const BitmapRef& picture, const BitmapRef& fitted, const PrintRef& print,
                                   const std::string& error) {
    m_loadingFullSize = false;
    LayerEngine& engine = LayerEngine::getInstance();
    if (!picture) {
        // The screen goes on with the picture it has; saving it would write
        // that small picture, so saving says why it cannot.
        m_fullSizeError = error.empty() ? std::string("The full-size photograph could not be read") : error;
        Log::format("The full-size photograph did not arrive: %s", m_fullSizeError.c_str());
    } else {
        m_initImage = picture;
        if (print) {
            // The stored edit, rebuilt over the untouched original; layers the
            // user added meanwhile stay on top of it.
            const auto added = engine.getAllLayersInformation();
            // Detached meanwhile, so the picture on screen stays until the new one comes.
            engine.setImageView(nullptr);
            engine.resetEverything();
            engine.setImageView(m_imageDisplay);
            engine.addNegativeToLayerEngine(picture, fitted);
            engine.createLayersFromPrint(print->getLayerInformationArray());
            engine.createLayersFromPrint(added);
        } else {
            engine.addNegativeToLayerEngine(picture, fitted);
            if (engine.getNumberOfLayers() > 0) {
                engine.invalidateCachedImageAndEveryOneAfterLayer(engine.getLayerAtPosition(0).get());
                engine.forceRecreateGrainImageInCurrentFilm();
            }
        }
        NotificationCenter::defaultCenter().post("updateToolbarWithInitialImage");
        if (m_imageView) {
            positionImageInMiddleOfPhoneWithAnimation(false);
            if (m_comparing) engine.showTemporarilyOriginalImage();
            else engine.remakeTargetChain();
            if (engine.doesDateLayerExist() && m_dateLabel->alpha() < 1.0) ScreenOperations::fadeView(m_dateLabel, 1.0);
        } else {
            initializeImageViewAndShowIt();
        }
    }
    if (m_pendingSave) {
        const int type = *m_pendingSave;
        m_pendingSave.reset();
        m_saving = false;
        startDevelopment(type);
    }
}

void DarkroomView::initializeImageViewAndShowIt() {
    LayerEngine& engine = LayerEngine::getInstance();
    NotificationCenter::defaultCenter().post("updateToolbarWithInitialImage");

    const QSizeF pictureSize = m_initImage ? QSizeF(m_initImage->width(), m_initImage->height()) : QSizeF(1, 1);
    // The date label lives in the picture view; it keeps its state across pictures.
    m_dateLabel->takeFromSuperview().release();
    if (m_imageView) {
        m_imageView->removeFromSuperview();
        m_imageView = nullptr;
    }
    m_imageView = new DarkroomImageView(QRectF(QPointF(0, 0), pictureSize));
    m_imageView->setBackgroundColor(Qt::transparent);
    m_imageView->setUserInteractionEnabled(true);
    m_imageView->setShadowColor(Qt::black);
    m_imageView->setShadowOpacity(0.3);
    m_imageView->setShadowRadius(6);
    m_imageView->setShadowOffset(QPointF(0, 0));
    m_imageView->setAlpha(0.0);
    if (m_toolbar) insertSubviewBelow(m_imageView, toolbarView());
    else insertSubview(m_imageView, 0);
    m_imageDisplay = std::shared_ptr<ImageDisplay>(m_imageView, [](ImageDisplay*) {});
    m_imageView->setPictureShownHandler([self = QPointer<DarkroomView>(this)] {
        if (!self || !self->m_loadingFullSize || self->m_fullSizeStarted) return;
        const auto& renderer = LayerEngine::getInstance().getRenderer();
        if (!renderer || !renderer->isBusy()) self->loadFullSizeFile();
    });
    m_imageView->addSubview(m_dateLabel);
    m_dateLabel->setHidden(false);

    if (m_dateText.empty()) {
        std::optional<std::chrono::system_clock::time_point> created;
        if (m_asset) created = m_asset->creationDate();
        m_dateText = dateTextFor(created);
    }
    m_dateLabel->setText(QString::fromStdString(m_dateText));

    if (m_viewOriginalButton) {
        m_viewOriginalButton->removeFromSuperview();
        m_viewOriginalButton = nullptr;
    }
    auto* compare = new CompareButton(QRectF(QPointF(0, 0), pictureSize));
    compare->setTypeOfButton(8);
    compare->setMethodToRunWhenPressed(&DarkroomView::viewOriginalImage, this);
    QPointer<DarkroomView> self(this);
    compare->onEnd = [self] {
        if (self) self->restoreFromOriginalImage();
    };
    m_viewOriginalButton = compare;
    insertSubviewAbove(m_viewOriginalButton, m_imageView);

    engine.setImageView(m_imageDisplay);
    engine.remakeTargetChain();

    positionImageInMiddleOfPhoneWithAnimation(false);
    m_imageView->setAlpha(1.0);
    showButtonsInTop();
    m_shown = true;
    if (engine.doesDateLayerExist()) ScreenOperations::fadeView(m_dateLabel, 1.0);
    NotificationCenter::defaultCenter().post("hideImageWhenEnteringDarkroom");
}

View* DarkroomView::toolbarView() const {
    return m_toolbar;
}

// ---- placing -------------------------------------------------------------------------------

double DarkroomView::toolbarHeight() const {
    if (View* host = toolbarView()) return host->height();
    return DarkroomGeometry(width(), height(), Util::adjustForiPhoneX()).toolbarHostHeight();
}

double DarkroomView::currentToolBarTotalHeight() const {
    if (m_toolbar) return m_toolbar->getCurrentToolBarTotalHeight();
    return Util::adjustForiPhoneX() + 60 + 10 + filmToolbarHeight();
}

void DarkroomView::positionImageInMiddleOfPhoneWithAnimation(bool animated) {
    if (!m_imageView) return;
    const double W = width();
    const double H = height();
    const double a = Util::adjustForiPhoneX() + 10;
    const double t = toolbarHeight() + 10;
    const double T = currentToolBarTotalHeight();
    const QPointF centre(W / 2, a / 2 + H / 2 - T / 2);

    if (animated) {
        View::animate(placeSeconds, [&] {
            m_imageView->setCenter(centre);
            m_viewOriginalButton->setCenter(centre);
        });
        return;
    }
    const CIRect extent = LayerEngine::getInstance().getStartExtent();
    const Util::Size size = Util::getSizeThatFitsInCGSize({extent.width, extent.height}, {W, H - a - t});
    const QRectF bounds(0, 0, size.width, size.height);
    m_imageView->setBounds(bounds);
    m_imageView->setCenter(centre);
    m_viewOriginalButton->setBounds(bounds);
    m_viewOriginalButton->setCenter(centre);
    m_dateLabel->setCenter(QPointF(size.width - m_dateLabel->width() / 2 - 22.5, size.height - m_dateLabel->height() / 4));
}

void DarkroomView::updateImageViewWithNewSizeDueToCrop() {
    if (!m_imageView) return;
    const double inset = Util::adjustForiPhoneX();
    const Util::Size finalSize = LayerEngine::getInstance().getFinalImageSize();
    const Util::Size size = Util::getSizeThatFitsInCGSize(
        finalSize, {width(), height() - inset - (inset + 45 + filmToolbarHeight())});
    m_imageView->setFrame(QRectF(0, 0, size.width, size.height));
    m_viewOriginalButton->setFrame(QRectF(0, 0, size.width, size.height));
    positionImageInMiddleOfPhoneWithAnimation(false);
}

void DarkroomView::showButtonsInTop() {
    const double top = Util::adjustForiPhoneX();
    View::animate(buttonSlideSeconds, [&] {
        m_backButton->setCenter(QPointF(m_backButton->center().x(), top + m_backButton->height() / 2));
        m_exportButton->setCenter(QPointF(m_exportButton->center().x(), top + m_exportButton->height() / 2));
    });
}

void DarkroomView::hideButtonsInTop() {
    View::animate(buttonSlideSeconds, [&] {
        m_backButton->setCenter(QPointF(m_backButton->center().x(), -m_backButton->height() / 2));
        m_exportButton->setCenter(QPointF(m_exportButton->center().x(), -m_exportButton->height() / 2));
    });
}

void DarkroomView::setCurrentFilmButtonForFilm(int filmId, const std::string& group, double scrollPosition) {
    if (m_toolbar) m_toolbar->setCurrentFilmButtonForFilm(filmId, group, scrollPosition);
}

// ---- comparing and the date ----------------------------------------------------------------

void DarkroomView::viewOriginalImage() {
    if (!m_shown || m_saving) return;
    m_comparing = true;
    LayerEngine::getInstance().showTemporarilyOriginalImage();
}

void DarkroomView::restoreFromOriginalImage() {
    if (!m_comparing) return;
    m_comparing = false;
    LayerEngine::getInstance().remakeTargetChain();
}

void DarkroomView::showHideDateText() {
    LayerEngine& engine = LayerEngine::getInstance();
    if (engine.doesDateLayerExist()) {
        engine.deleteDateLayer();
        ScreenOperations::fadeView(m_dateLabel, 0.0);
    } else {
        engine.createOrReuseLayerOfType(kLayerDate, "");
        ScreenOperations::fadeView(m_dateLabel, 1.0);
    }
}

void DarkroomView::showCropView() {
    auto crop = std::dynamic_pointer_cast<DarkroomCropLayer>(LayerEngine::getInstance().getCurrentWorkingLayer());
    if (!crop) return;
    hideCropView();
    const double h = height() - CropToolbar::getToolbarHeight() - CropToolbarButtons::getToolbarHeight() - 5;
    auto overlay = std::make_unique<CropManagerView>(QRectF(0, 0, width(), h));
    overlay->setCropProcRect(crop->getCropProcRect());
    overlay->setAngle(crop->getAngle());
    overlay->usePredefinedCropSize(crop->getCropType(), false);
    addSubview(std::move(overlay));
}

void DarkroomView::hideCropView() {
    for (View* view : subviews())
        if (qobject_cast<CropManagerView*>(view)) {
            view->removeFromSuperview();
            return;
        }
}

// ---- the save chooser's backdrop -----------------------------------------------------------

void DarkroomView::exportButtonPressed() {
    if (!m_shown || m_saving || m_blurredView) return;
    const auto style = Util::useDarkMode() ? VisualEffectView::Style::Dark : VisualEffectView::Style::Light;
    m_blurredView = new VisualEffectView(style, bounds());
    if (m_toolbar) insertSubviewBelow(m_blurredView, toolbarView());
    else addSubview(m_blurredView);
    m_blurredView->refresh();
    if (m_toolbar) m_toolbar->showSavingDialog();
}

void DarkroomView::removeBlurredSavingView() {
    if (!m_blurredView) return;
    m_blurredView->removeFromSuperview();
    m_blurredView = nullptr;
}

// ---- leaving -------------------------------------------------------------------------------

void DarkroomView::askQuestion(const std::string& text, int type, std::function<void(int)> answer) {
    auto popup = Popup::create(text, type, WeakReceiver(this), std::move(answer));
    NotificationCenter::defaultCenter().post("showPopupAndReturnAnswer", popup);
}

void DarkroomView::backButtonPressed() {
    if (m_saving) return;
    if (LayerEngine::getInstance().getNumberOfLayers() <= 0) {
        exitDarkroom();
        return;
    }
    QPointer<DarkroomView> self(this);
    askQuestion(localized("Do you want to quit editing?"), Popup::TypeYesNo, [self](int answer) {
        if (self) self->replyAfterQuestion(answer);
    });
}

void DarkroomView::replyAfterQuestion(int answer) {
    // The desktop has no review prompt; Yes only leaves.
    if (answer == Popup::Yes) exitDarkroom();
}

void DarkroomView::exitDarkroom() {
    if (auto* parent = dynamic_cast<DarkroomParent*>(m_parent.data())) {
        if (parent->answersExitDarkroomAndShowCamera()) {
            parent->exitDarkroomAndShowCamera();
            return;
        }
        if (parent->answersExitDarkroomAndShowPhotoAlbum()) {
            parent->exitDarkroomAndShowPhotoAlbum();
            return;
        }
        return;
    }
    if (!m_leavesByItself) return;
    // Opened from a file over a screen that knows nothing of the darkroom:
    // it takes itself away and leaves the engine empty.
    LayerEngine& engine = LayerEngine::getInstance();
    engine.resetEverything();
    engine.setImageView(nullptr);
    removeFromSuperview();
}

// ---- saving --------------------------------------------------------------------------------

void DarkroomView::logAllLayersForAnalytics() { ::halvane::logAllLayersForAnalytics(LayerEngine::getInstance()); }

PrintRef DarkroomView::updateCurrentPrintWithDataFromLayerEngine() {
    return Development::updateCurrentPrintWithDataFromLayerEngine(LayerEngine::getInstance());
}

void DarkroomView::saveImageToDestination(int type) {
    if (m_saving || !m_shown) return;
    if (type == kSaveModify && !m_asset) return;
    if (type != kSaveModify && type != kSaveCopy && type != kSaveShare) return;
    if (m_loadingFullSize) {
        // The full-size photograph is still on its way: develop once it is here.
        m_saving = true;
        m_pendingSave = type;
        showProgressDisplay();
        loadFullSizeFile();
        return;
    }
    startDevelopment(type);
}

void DarkroomView::startDevelopment(int type) {
    m_saving = true;
    m_lastSaveError.clear();
    logAllLayersForAnalytics();
    if (!m_observingProgress) {
        m_observingProgress = true;
        QPointer<DarkroomView> self(this);
        NotificationCenter::defaultCenter().addObserver(this, kProgressName, [self](const Notification& n) {
            if (self) self->updateProgressBar(n);
        });
    }
    showProgressDisplay();
    if (!m_fullSizeError.empty()) {
        saveFailed(m_fullSizeError);
        return;
    }

    PrintRef print = updateCurrentPrintWithDataFromLayerEngine();
    BitmapRef negative = print->getNegative() ? print->getNegative() : m_initImage;
    Development::Options options;
    if (negative) options.metadata = negative->metadata();
    options.dateText = m_dateText;
    if (m_imageView)
        options.dateView = DarkroomViewGeometry{width(), m_imageView->width(), m_imageView->height()};
    options.postProgress = true;

    QPointer<DarkroomView> self(this);
    m_job = DevelopmentJob::start(*print, negative, std::move(options), {},
                                  [self, type, print](const DevelopmentJob::Outcome& outcome) {
                                      if (!self) return;
                                      self->developmentFinished(type, print, outcome.picture, outcome.error,
                                                                outcome.cancelled);
                                  });
}

void DarkroomView::developmentFinished(int type, const PrintRef& print, const BitmapRef& picture,
                                       const std::string& error, bool cancelled) {
    m_job.reset();
    if (cancelled) {
        removeProgressDisplay();
        m_saving = false;
        return;
    }
    if (!picture) {
        saveFailed(error.empty() ? std::string("The print could not be developed") : error);
        return;
    }
    QPointer<DarkroomView> self(this);
    switch (type) {
    case kSaveShare:
        ShareImage::shareImage(picture, [self](const std::string& shareError) {
            if (!self) return;
            if (!shareError.empty()) {
                self->saveFailed(shareError);
                return;
            }
            self->removeProgressDisplay();
            self->m_saving = false;
        });
        break;
    case kSaveCopy:
        requestPermissionsToPhotoLibraryWithImage(picture);
        break;
    case kSaveModify: {
        std::shared_ptr<PhotoLibrary> shared = library();
        AssetModifier::modifyAsset(shared, *m_asset, picture, print->getLayerInformationArray(),
                                   [self, shared](bool saved, const std::string& modifyError) {
                                       if (!self) return;
                                       if (!saved) {
                                           self->saveFailed(modifyError);
                                           return;
                                       }
                                       // The asset now carries the edit; later saves modify it again.
                                       if (auto fresh = shared->fetchAsset(self->m_asset->localIdentifier()))
                                           self->m_asset = fresh;
                                       self->removeProgressDisplay();
                                       self->m_saving = false;
                                       self->showSaveDialogWhenFinishedSaving();
                                   });
        break;
    }
    default:
        removeProgressDisplay();
        m_saving = false;
        break;
    }
}

void DarkroomView::requestPermissionsToPhotoLibraryWithImage(const BitmapRef& picture) {
    QPointer<DarkroomView> self(this);
    PhotoAlbumSaver::requestPermissionsToPhotoLibraryWithImage(
        picture, PhotoAlbumSaver::Caller::Darkroom, [self](const SaveOutcome& outcome) {
            if (!self) return;
            switch (outcome.kind) {
            case SaveOutcome::Kind::Saved:
                self->removeProgressDisplay();
                self->m_saving = false;
                self->showSaveDialogWhenFinishedSaving();
                break;
            case SaveOutcome::Kind::Refused:
                self->removeProgressDisplay();
                self->m_saving = false;
                self->m_lastSaveError = outcome.message;
                self->askQuestion(outcome.message, Popup::TypeOk, {});
                break;
            case SaveOutcome::Kind::Failed:
                self->saveFailed(outcome.message);
                break;
            }
        });
}

void DarkroomView::saveFailed(const std::string& message) {
    removeProgressDisplay();
    m_saving = false;
    m_pendingSave.reset();
    m_lastSaveError = localized("The picture could not be saved.") + "\n\n" + message;
    Log::format("Saving failed: %s", message.c_str());
    askQuestion(m_lastSaveError, Popup::TypeOk, {});
}

void DarkroomView::cancelSaving() {
    if (m_job) {
        m_job->cancel();
        return;
    }
    if (m_pendingSave) {
        m_pendingSave.reset();
        m_saving = false;
        removeProgressDisplay();
    }
}

void DarkroomView::showSaveDialogWhenFinishedSaving() {
    if (m_savedPopup) m_savedPopup->removeFromSuperview();
    auto* popup = addSubview(std::make_unique<SavedPopupView>(bounds()));
    popup->setParent(this);
    popup->setCenterForPopUpAt(m_imageView ? m_imageView->center().y() : height() / 2);
    popup->animateIn();
    m_savedPopup = popup;
    // Whoever waits for this picture to be done (photographs queued to open next).
    NotificationCenter::defaultCenter().post("darkroomDidSavePicture", this);
}

// ---- progress display ----------------------------------------------------------------------

void DarkroomView::showProgressDisplay() {
    if (m_redView) return;
    const double W = width();
    const double H = height();
    const QColor darkRed(51, 0, 0);
    m_redView = addSubview(std::make_unique<View>(bounds()));
    m_redView->setBackgroundColor(QColor(255, 0, 0));

    m_progressText = addSubview(std::make_unique<TextView>(QRectF(0, 0, 0.9 * W, 90)));
    m_progressText->setCenter(QPointF(W / 2, H / 2));
    m_progressText->setEditable(false);
    m_progressText->setSelectable(false);
    m_progressText->setUserInteractionEnabled(false);
    m_progressText->setAlignment(Qt::AlignHCenter);
    m_progressText->setFont(WidgetStyle::fontWithName("HelveticaNeue-Medium", 16));
    m_progressText->setBackgroundColor(Qt::transparent);
    m_progressText->setTextColor(darkRed);
    m_progressText->setText(QString::fromStdString(localized("The print is being developed")));

    m_progressView = addSubview(std::make_unique<ProgressView>(QRectF(0, 0, 0.5 * W, 10)));
    m_progressView->setCenter(QPointF(W / 2, H / 2));
    m_progressView->setTrackTintColor(QColor(0, 0, 0, 26));
    m_progressView->setProgressTintColor(darkRed);
    m_progressView->setProgress(0.0);
}

void DarkroomView::removeProgressDisplay() {
    if (m_progressText) m_progressText->removeFromSuperview();
    if (m_progressView) m_progressView->removeFromSuperview();
    if (m_redView) m_redView->removeFromSuperview();
    m_progressText = nullptr;
    m_progressView = nullptr;
    m_redView = nullptr;
}

void DarkroomView::updateProgressBar(const Notification& notification) {
    const auto* text = std::any_cast<std::string>(&notification.object);
    if (!text) return;
    int done = 0, total = 0;
    if (std::sscanf(text->c_str(), "%d_%d", &done, &total) != 2 || total <= 0) return;
    QPointer<DarkroomView> self(this);
    auto apply = [self, done, total] {
        if (!self || !self->m_saving) return;
        self->showProgressDisplay();
        ProgressView* bar = self->m_progressView;
        View::animate(progressSeconds, [&] { bar->setProgress(double(done) / double(total + 1)); });
    };
    if (Dispatch::isMainThread()) apply();
    else Dispatch::main(apply);
}

// ---- keyboard and drops --------------------------------------------------------------------

bool DarkroomView::eventFilter(QObject* watched, QEvent* event) {
    if (isHidden() || !scene()) return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (watched != m_watchedWindow) return false;
        return handleKey(static_cast<QKeyEvent*>(event), event->type() == QEvent::KeyPress);
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        const QMimeData* mime = drag->mimeData();
        if (!mime || !mime->hasUrls() || m_saving) return false;
        for (const QUrl& url : mime->urls())
            if (url.isLocalFile() && isPictureFile(url.toLocalFile())) {
                drag->acceptProposedAction();
                return true;
            }
        return false;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QMimeData* mime = drop->mimeData();
        if (!mime || !mime->hasUrls() || m_saving) return false;
        for (const QUrl& url : mime->urls())
            if (url.isLocalFile() && isPictureFile(url.toLocalFile())) {
                drop->acceptProposedAction();
                openDroppedFile(url.toLocalFile().toStdString());
                return true;
            }
        return false;
    }
    default:
        return false;
    }
}

bool DarkroomView::handleKey(QKeyEvent* event, bool pressed) {
    const int key = event->key();
    if (key == Qt::Key_Space) {
        if (event->isAutoRepeat()) return true;
        if (pressed) viewOriginalImage();
        else restoreFromOriginalImage();
        return true;
    }
    if (!pressed) return false;
    if (key == Qt::Key_Escape && m_saving) {
        cancelSaving();
        return true;
    }
    if (m_saving) return false;
    // An open setting or the save chooser takes its keys first.
    if (m_toolbar && m_toolbar->handleKey(event)) return true;
    if (key == Qt::Key_S && (event->modifiers() & Qt::ControlModifier)) {
        exportButtonPressed();
        return true;
    }
    if (key == Qt::Key_Escape) {
        if (m_savedPopup && !m_savedPopup->isLeaving()) {
            m_savedPopup->animateOut();
            return true;
        }
        if (m_blurredView) {
            if (m_toolbar) m_toolbar->removeSavingDialog();
            else removeBlurredSavingView();
            return true;
        }
        // Back only while the top buttons are in view: an open slider's
        // button bar answers Escape itself.
        if (m_shown && m_backButton->center().y() > 0) {
            backButtonPressed();
            return true;
        }
        return false;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (m_savedPopup && !m_savedPopup->isLeaving()) {
            m_savedPopup->animateOut();
            return true;
        }
    }
    return false;
}

void DarkroomView::openDroppedFile(const std::string& path) {
    if (LayerEngine::getInstance().getNumberOfLayers() <= 0) {
        replaceWithFile(path);
        return;
    }
    QPointer<DarkroomView> self(this);
    askQuestion(localized("Do you want to quit editing?"), Popup::TypeYesNo, [self, path](int answer) {
        if (self && answer == Popup::Yes) self->replaceWithFile(path);
    });
}

void DarkroomView::replaceWithFile(const std::string& path) {
    QPointer<DarkroomView> self(this);
    const Util::Size box = screenBoxPixels();
    m_loading.cancel();
    m_loading = CancelToken();
    Dispatch::async(WorkQueue::Library, [self, path, box, loading = m_loading] {
        if (loading.isCancelled()) return;
        Preview preview = decodePreview(path, box);
        Dispatch::main(loading, [self, path, preview = std::move(preview)] {
            if (!self || self->m_saving) return;
            if (!preview.picture) {
                self->askQuestion(localized("The picture could not be opened.") + "\n\n" + preview.error,
                                  Popup::TypeOk, {});
                return;
            }
            LayerEngine::getInstance().resetEverything();
            self->addImageToDarkroom(preview.picture, std::nullopt);
            self->m_dateText = dateTextFor(fileDate(preview.picture.get(), path));
            if (preview.needsFullSize) self->setFullSizeFile(path);
            self->m_dateLabel->setAlpha(0.0);
            self->showImage();
        });
    });
}

} // namespace halvane
