// The darkroom's photograph: opening a file, the first picture and the
// full-size one (with a stored edit), and a dropped file taking its place.
#include "darkroom/DarkroomView.h"
#include "foundation/NotificationNames.h"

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
#include "darkroom/ActualPixelsView.h"


namespace halvane {

namespace {

// The photograph's hold-to-compare button: whatever way the touch ends, the
// edit comes back (a plain button fires its release only inside itself).
class CompareButton : public MyButton {
public:
    using MyButton::MyButton;
    // Empty until the darkroom sets it; both touch-end overrides check it before calling.
    std::function<void()> onEnd;
    // The base class handles the release first, so its own press handling finishes before the
    // comparison ends.
    void touchesEnded(const Touch& touch) override {
        MyButton::touchesEnded(touch);
        if (onEnd) onEnd();
    }
    // A cancelled touch ends the comparison the same way as a lifted one, so the original picture
    // never stays on screen.
    void touchesCancelled(const Touch& touch) override {
        MyButton::touchesCancelled(touch);
        if (onEnd) onEnd();
    }
};

// DateStamp chooses the date to show from the creation time and the current time, then formats it
// year first or not, as the user's setting says.
std::string dateTextFor(std::optional<std::chrono::system_clock::time_point> created) {
    const auto date = DateStamp::dateToShow(created, std::chrono::system_clock::now());
    return DateStamp::textForDate(date, Settings::getInstance().getShowYearFirst());
}

// The date a photograph file shows, as the command line reads it: when it was
// taken, else the file's time.
std::optional<std::chrono::system_clock::time_point> fileDate(const Bitmap* picture, const std::string& path) {
    // The capture time from the metadata wins when there is a decoded picture; a null picture goes
    // straight to the file's modification time.
    if (picture)
        if (auto taken = dateTaken(picture->metadata().get())) return taken;
    // Zeroed so nothing uninitialized is ever read; it is only used after stat succeeds.
    struct stat st {};
    // An empty path or a failed stat gives no date at all, and dateTextFor formats that empty
    // optional.
    if (!path.empty() && ::stat(path.c_str(), &st) == 0) return std::chrono::system_clock::from_time_t(st.st_mtime);
    return std::nullopt;
}


// A picture for the screen at once, and whether the full-size decode must
// follow: JPEGs much larger than the screen decode scaled first.
struct Preview {
    // Null when the file could not be read; error then says why.
    BitmapRef picture;
    // True only when the decode was reduced, so the full-size file still has to be decoded later.
    bool needsFullSize = false;
    // Filled only on failure, with the codec's reason or a generic message.
    std::string error;
};

// Runs on a worker: the header is read first, so a file that is not a picture fails without a
// decode; then the picture is decoded either whole or at a minimum size just above the fitted one.
Preview decodePreview(const std::string& path, Util::Size boxPixels) {
    Preview preview;
    std::string reason;
    // The codec may leave reason empty, hence the fallback text below.
    auto info = readImageInfoFile(path, &reason);
    if (!info) {
        preview.error = reason.empty() ? "The file is not a picture" : reason;
        return preview;
    }
    DecodeOptions options;
    // Only the size the photograph takes in the box is needed on screen.
    const Util::Size fitted =
        Util::getSizeThatFitsInCGSize({double(info->uprightWidth()), double(info->uprightHeight())}, boxPixels);
    // Both sides must be at least twice the fitted ones. Example: for a 6000x4000 photo fitted to
    // 2000x1333.3, 6000 >= 4000 and 4000 >= 2666.7, so it decodes reduced with a minimum of
    // 2000x1334.
    if (decodesReduced(info->format) && info->uprightWidth() >= 2 * fitted.width &&
        info->uprightHeight() >= 2 * fitted.height) {
        // Rounded up so the reduced decode is never smaller than the fitted size.
        options.minWidth = int(std::ceil(fitted.width));
        options.minHeight = int(std::ceil(fitted.height));
        preview.needsFullSize = true;
    }
    preview.picture = decodeImageFile(path, options, &reason);
    if (!preview.picture) {
        // A failed decode never asks for a full-size decode, whatever the size check decided.
        preview.needsFullSize = false;
        preview.error = reason.empty() ? "The picture could not be read" : reason;
    }
    return preview;
}

// The display box in device pixels. Example: an 800x600 box at scale 2 gives 1600x1200. A scale
// below 1 is raised to 1, so the target is never shrunk.
Util::Size screenBoxPixels() {
    const Util::Size box = DarkroomGeometry::current(FilmToolbar::getFilmToolbarHeight()).displayFitBox();
    const double scale = std::max(1.0, Util::getScreenScale());
    return {box.width * scale, box.height * scale};
}


} // namespace

// ---- opening -------------------------------------------------------------------------------

void DarkroomView::openPhotoFile(View* parent, const std::string& path,
                                 std::function<void(DarkroomView*, const std::string&)> opened) {
    // The QPointer turns null if the parent view is destroyed while the worker decodes.
    QPointer<View> guard(parent);
    // Read before leaving the main thread, so the worker only gets a plain size.
    const Util::Size box = screenBoxPixels();
    // The decode runs on the library queue; the darkroom is built back on the main thread, with
    // guard handed along.
    Dispatch::async(WorkQueue::Library, [guard, path, opened, box] {
        Preview preview = decodePreview(path, box);
        Dispatch::main(guard, [guard, path, opened, preview = std::move(preview)] {
            // A failed open builds no darkroom; the callback gets null and the reason.
            if (!preview.picture) {
                Log::format("Could not open %s: %s", path.c_str(), preview.error.c_str());
                if (opened) opened(nullptr, preview.error);
                return;
            }
            // The unique_ptr is moved into the parent, and the returned raw pointer is used from
            // here on.
            auto* darkroom = guard->addSubview(std::make_unique<DarkroomView>(guard->bounds()));
            darkroom->setParent(guard.data());
            darkroom->m_leavesByItself = dynamic_cast<DarkroomParent*>(guard.data()) == nullptr;
            // addImageToDarkroom clears the date text and the full-size path, so both are set
            // after it, never before.
            darkroom->addImageToDarkroom(preview.picture, std::nullopt);
            darkroom->m_dateText = dateTextFor(fileDate(preview.picture.get(), path));
            // Only a reduced preview names a full-size file; showImage reads it to decide whether
            // to schedule that decode.
            if (preview.needsFullSize) darkroom->setFullSizeFile(path);
            darkroom->showImage();
            // Called after showImage, so the caller receives a darkroom that already has its
            // picture on screen.
            if (opened) opened(darkroom, {});
        });
    });
}

// Resets the per-photo state for a new picture. Callers set the date text and the full-size file
// afterwards, and showImage puts the picture on screen.
void DarkroomView::addImageToDarkroom(const BitmapRef& image, const std::optional<PhotoAsset>& asset) {
    m_initImage = image;
    m_asset = asset;
    m_dateText.clear();
    m_fullSizeFile.clear();
}

// Hands the first picture to the engine, then picks one of three full-size paths: a library asset
// is reopened with its stored edit, a reduced file gets its full-size decode scheduled, or the
// picture already is full size.
void DarkroomView::showImage() {
    LayerEngine& engine = LayerEngine::getInstance();
    holdLayerEngine();
    engine.setFilmToolbarHeight(filmToolbarHeight());
    if (m_initImage) engine.addNegativeToLayerEngine(m_initImage);

    // The newest load wins: whatever the last one still does is dropped.
    m_loading.cancel();
    // A fresh token for this load; any copies of the old token held by workers stay cancelled.
    m_loading = CancelToken();
    // A previous photo's full-size failure must not block saving this one.
    m_fullSizeError.clear();
    refreshModifyPlan();
    if (m_asset) {
        m_loadingFullSize = true;
        QPointer<DarkroomView> self(this);
        PrintReopener::reopen(
            library(), *m_asset, m_loading,
            [self](ReopenedPhoto reopened) {
                if (!self) return;
                self->fullSizeArrived(reopened.picture, reopened.fitted, reopened.print, reopened.error);
                // The picture still arrives when the stored edit fails; the user is only told that
                // the edit is dropped.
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
        // Reset so that loadFullSizeFile, which refuses to start twice, can start for this photo.
        m_fullSizeStarted = false;
        QPointer<DarkroomView> self(this);
        // The fallback timer holds its own copy of the token: a later load's cancel turns it into
        // a no-op. loadFullSizeFile ignores a second start, so this timer and the picture-shown
        // handler may both fire.
        Dispatch::after(fullSizeFallbackSeconds, [self, loading = m_loading] {
            if (self && !loading.isCancelled()) self->loadFullSizeFile();
        });
    } else {
        m_loadingFullSize = false;
    }
    // Without a picture nothing is shown yet; fullSizeArrived builds the view once the picture is
    // here.
    if (m_initImage) initializeImageViewAndShowIt();
}

// Starts the full-size decode at most once per load. It is reached from the fallback timer, the
// picture-shown handler, a save waiting for the picture, and magnification.
void DarkroomView::loadFullSizeFile() {
    // Returns early when the decode has started, when there is no file (a library asset, or a
    // preview that already is full size), or when the full-size picture has already arrived.
    if (m_fullSizeStarted || m_fullSizeFile.empty() || !m_loadingFullSize) return;
    m_fullSizeStarted = true;
    QPointer<DarkroomView> self(this);
    // Everything is captured by value, so the worker reads no member; the fit holds the display
    // box as it is now.
    Dispatch::async(WorkQueue::Library, [self, loading = m_loading, fit = displayFit(), path = m_fullSizeFile] {
        if (loading.isCancelled()) return;
        std::string reason;
        BitmapRef picture = decodeImageFile(path, &reason);
        // The fit is skipped if the load was cancelled meanwhile; a null fitted picture is passed
        // on as it is.
        BitmapRef fitted = picture && !loading.isCancelled() ? fit(picture) : nullptr;
        Dispatch::main(loading, [self, picture, fitted, reason] {
            // On failure the decoder's reason is passed on; on success the error is empty.
            if (self) self->fullSizeArrived(picture, fitted, nullptr, picture ? std::string() : reason);
        });
    });
}

PrintReopener::Fit DarkroomView::displayFit() const {
    // The screen's picture is made on the worker with the display's box now;
    // the engine checks on arrival that the box still holds.
    const LayerEngine& engine = LayerEngine::getInstance();
    // Box and scale are copied on the main thread, so the worker never reads the engine's live
    // state.
    return [box = engine.getDisplayFitBox(), scale = Util::getScreenScale()](const BitmapRef& picture) {
        return LayerEngine::fitIntoBox(picture, box, scale);
    };
}

std::shared_ptr<PhotoLibrary> DarkroomView::library() const {
    return m_library ? m_library : PhotoLibrary::sharedLibrary();
}

// Takes the full-size picture from either path, file decode or reopened asset, installs it in the
// engine, and then runs any save that waited for it.
void DarkroomView::fullSizeArrived(const BitmapRef& picture, const BitmapRef& fitted, const PrintRef& print,
                                   const std::string& error) {
    if (picture && fitted && !LayerEngine::getInstance().fitsDisplay(picture, fitted)) {
        // Fitted for the window's size before a resize: fitted again on a
        // worker, never here.
        QPointer<DarkroomView> self(this);
        // The refit comes back into this same method, which passes the check unless the window
        // changed size again.
        Dispatch::async(
            WorkQueue::Render,
            [self, loading = m_loading, fit = displayFit(), picture, print, error] {
                if (loading.isCancelled()) return;
                BitmapRef again = fit(picture);
                Dispatch::main(loading, [self, picture, again, print, error] {
                    if (self) self->fullSizeArrived(picture, again, print, error);
                });
            },
            WorkPriority::Visible);
        return;
    }
    // From here on a save no longer waits, and magnification uses the negative or reports the
    // failure.
    m_loadingFullSize = false;
    LayerEngine& engine = LayerEngine::getInstance();
    if (!picture) {
        // The screen goes on with the picture it has; saving it would write
        // that small picture, so saving says why it cannot.
        m_fullSizeError = error.empty() ? std::string("The full-size photograph could not be read") : error;
        Log::format("The full-size photograph did not arrive: %s", m_fullSizeError.c_str());
    } else {
        // The full-size picture becomes the negative for saving and magnifying.
        m_initImage = picture;
        if (print) {
            // The stored edit, rebuilt over the untouched original; layers the
            // user added meanwhile stay on top of it.
            const auto added = engine.getAllLayersInformation();
            // Detached meanwhile, so the picture on screen stays until the new one comes.
            engine.setImageView(nullptr);
            // Order matters: the user's layers are read before this reset, and recreated after the
            // new negative and the stored edit.
            engine.resetEverything();
            // Reattached before the negative and the layers go in, so they draw into the current
            // image view.
            engine.setImageView(m_imageDisplay);
            engine.addNegativeToLayerEngine(picture, fitted);
            engine.createLayersFromPrint(print->getLayerInformationArray());
            engine.createLayersFromPrint(added);
        } else {
            engine.addNegativeToLayerEngine(picture, fitted);
            // The existing layers were computed over the preview: the cache from the first layer
            // onward is dropped and the film's grain made again, so nothing built from the preview
            // stays.
            if (engine.getNumberOfLayers() > 0) {
                engine.invalidateCachedImageAndEveryOneAfterLayer(engine.getLayerAtPosition(0).get());
                engine.forceRecreateGrainImageInCurrentFilm();
            }
        }
        NotificationCenter::defaultCenter().post(notification::updateToolbarWithInitialImage);
        // A view already on screen is kept and only re-centred; a comparison in progress keeps
        // showing the original.
        if (m_imageView) {
            positionImageInMiddleOfPhoneWithAnimation(false);
            if (m_comparing) engine.showTemporarilyOriginalImage();
            else engine.remakeTargetChain();
            // The date label fades back in only if a date layer exists and the label is not fully
            // visible.
            if (engine.doesDateLayerExist() && m_dateLabel->alpha() < 1.0) ScreenOperations::fadeView(m_dateLabel, 1.0);
        } else {
            // No view yet, as on the asset path with no first picture: it is built now.
            initializeImageViewAndShowIt();
        }
    }
    // A save asked for during loading runs now, even if the full-size picture failed;
    // startDevelopment then reports m_fullSizeError.
    if (m_pendingSave) {
        const int type = *m_pendingSave;
        m_pendingSave.reset();
        m_saving = false;
        startDevelopment(type);
    }
}

// Rebuilds the picture view for the current picture: a fresh image view, then the compare button
// and the actual-pixels view over it. It then attaches the image view to the engine and makes it
// visible.
void DarkroomView::initializeImageViewAndShowIt() {
    LayerEngine& engine = LayerEngine::getInstance();
    NotificationCenter::defaultCenter().post(notification::updateToolbarWithInitialImage);

    // A 1x1 size stands when there is no picture yet.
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
    // Invisible until positioned; set to 1 at the end.
    m_imageView->setAlpha(0.0);
    // Kept below the toolbar so the toolbar stays on top of the picture.
    if (m_toolbar) insertSubviewBelow(m_imageView, toolbarView());
    else insertSubview(m_imageView, 0);
    // The deleter does nothing: the view tree owns the image view, so the shared_ptr handed to the
    // engine must never delete it.
    m_imageDisplay = std::shared_ptr<ImageDisplay>(m_imageView, [](ImageDisplay*) {});
    // Runs each time the view shows a picture. It refreshes the actual-pixels view and starts a
    // waiting full-size decode once the renderer is idle.
    m_imageView->setPictureShownHandler([self = QPointer<DarkroomView>(this)] {
        if (!self) return;
        if (self->m_actualPixels) self->m_actualPixels->stackMayHaveChanged();
        // Nothing is waiting, or the decode has already started.
        if (!self->m_loadingFullSize || self->m_fullSizeStarted) return;
        const auto& renderer = LayerEngine::getInstance().getRenderer();
        // While the renderer is busy the decode is not started here; the fallback timer starts it
        // in that case.
        if (!renderer || !renderer->isBusy()) self->loadFullSizeFile();
    });
    m_imageView->addSubview(m_dateLabel);
    m_dateLabel->setHidden(false);

    // A date taken from the file is kept; otherwise the asset's creation date is used, or none.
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
    // The compare button covers the whole picture: a press shows the original, and any end of the
    // touch brings the edit back.
    auto* compare = new CompareButton(QRectF(QPointF(0, 0), pictureSize));
    compare->setTypeOfButton(8);
    compare->setMethodToRunWhenPressed(&DarkroomView::viewOriginalImage, this);
    QPointer<DarkroomView> self(this);
    compare->onEnd = [self] {
        if (self) self->restoreFromOriginalImage();
    };
    m_viewOriginalButton = compare;
    insertSubviewAbove(m_viewOriginalButton, m_imageView);
    // The actual-pixels view is a child of this new button, so it is rebuilt with it.
    addActualPixelsView();

    // Attached only after the views exist, so the target chain is built into this view.
    engine.setImageView(m_imageDisplay);
    engine.remakeTargetChain();

    positionImageInMiddleOfPhoneWithAnimation(false);
    m_imageView->setAlpha(1.0);
    showButtonsInTop();
    m_shown = true;
    if (engine.doesDateLayerExist()) ScreenOperations::fadeView(m_dateLabel, 1.0);
    NotificationCenter::defaultCenter().post(notification::hideImageWhenEnteringDarkroom);
}

View* DarkroomView::toolbarView() const {
    return m_toolbar;
}

// Without unsaved work the file replaces the photo at once; otherwise the replacement is handed to
// askToQuitEditing as what to do next.
void DarkroomView::openDroppedFile(const std::string& path) {
    if (!hasUnsavedWork()) {
        replaceWithFile(path);
        return;
    }
    QPointer<DarkroomView> self(this);
    askToQuitEditing([self, path] {
        if (self) self->replaceWithFile(path);
    });
}

void DarkroomView::closeOpenSettingAndChooser() {
    if (!m_toolbar) return;
    m_toolbar->closeOpenSetting();
    // The blurred backdrop is up exactly while the save chooser is open.
    if (m_blurredView) m_toolbar->removeSavingDialog();
    // A popup that is already leaving is not animated out twice.
    if (m_savedPopup && !m_savedPopup->isLeaving()) m_savedPopup->animateOut();
}

void DarkroomView::replaceWithFile(const std::string& path) {
    // Whatever was open belongs to the photograph that goes.
    closeOpenSettingAndChooser();
    QPointer<DarkroomView> self(this);
    const Util::Size box = screenBoxPixels();
    // The cancel stops a full-size decode, refit or reopen of the old photo from landing on the
    // new one.
    m_loading.cancel();
    m_loading = CancelToken();
    Dispatch::async(WorkQueue::Library, [self, path, box, loading = m_loading] {
        if (loading.isCancelled()) return;
        Preview preview = decodePreview(path, box);
        Dispatch::main(loading, [self, path, preview = std::move(preview)] {
            // A save started meanwhile keeps the old photo, and the dropped file is dropped.
            if (!self || self->m_saving) return;
            if (!preview.picture) {
                self->askQuestion(localized("The picture could not be opened.") + "\n\n" + preview.error,
                                  Popup::TypeOk, {});
                return;
            }
            // The old photo's layers go before the new negative comes in.
            LayerEngine::getInstance().resetEverything();
            self->addImageToDarkroom(preview.picture, std::nullopt);
            self->m_dateText = dateTextFor(fileDate(preview.picture.get(), path));
            if (preview.needsFullSize) self->setFullSizeFile(path);
            // Hidden, so the new date only shows when a date layer fades it in.
            self->m_dateLabel->setAlpha(0.0);
            self->showImage();
        });
    });
}


// All three callbacks hold a QPointer, so a view outliving the darkroom only gets empty answers.
void DarkroomView::addActualPixelsView() {
    auto view = std::make_unique<ActualPixelsView>(m_viewOriginalButton->bounds());
    QPointer<DarkroomView> self(this);
    view->setRequestMaker([self]() -> std::optional<ActualPixelsView::Request> {
        if (!self || !self->m_imageView) return std::nullopt;
        return self->actualPixelsRequest();
    });
    // The picture on screen right now, or null when there is no image view.
    view->setFittedPicture([self]() -> BitmapRef { return self && self->m_imageView ? self->m_imageView->shownBitmap() : nullptr; });
    view->setCompareHandler([self](bool on) {
        if (!self) return;
        if (on) self->viewOriginalImage();
        else self->restoreFromOriginalImage();
    });
    m_actualPixels = m_viewOriginalButton->addSubview(std::move(view));
}

// Builds what the actual-pixels view needs to develop at full size: the current print, its
// negative, the date settings, and a key naming that input.
std::optional<ActualPixelsView::Request> DarkroomView::actualPixelsRequest() {
    LayerEngine& engine = LayerEngine::getInstance();
    ActualPixelsView::Request request;
    PrintRef print = updateCurrentPrintWithDataFromLayerEngine();
    BitmapRef negative = print->getNegative() ? print->getNegative() : m_initImage;
    // The developed size: the negative's, as far as the stack keeps of it.
    const CIRect start = engine.getStartExtent();
    const Util::Size final = engine.getFinalImageSize();
    // The final size scaled by negative over start. Example: start 1000 wide, final 800 wide,
    // negative 4000 wide gives 800 * 4000 / 1000 = 3200. A zero-sized start leaves pictureSize
    // unset.
    if (negative && start.width > 0 && start.height > 0)
        request.pictureSize = QSize(int(std::lround(final.width * negative->width() / start.width)),
                                    int(std::lround(final.height * negative->height() / start.height)));
    if (m_loadingFullSize) {
        // Magnified before the full-size photograph is here: it is needed now.
        loadFullSizeFile();
        // The preview is not passed off as the negative while the full-size picture is still on
        // its way.
        negative.reset();
    } else if (!m_fullSizeError.empty()) {
        // The same when the full-size picture failed: there is no real negative to magnify.
        negative.reset();
    }
    request.source.print = print;
    request.source.negative = negative;
    request.source.dateText = m_dateText;
    request.source.dateView = DarkroomViewGeometry{width(), m_imageView->width(), m_imageView->height()};
    // The negative's address stands for its identity in the key, so a new full-size negative gives
    // a new key.
    char pointer[32];
    std::snprintf(pointer, sizeof pointer, "%p", static_cast<const void*>(negative.get()));
    // The key changes with the print's XML, the negative, the date text or the view size, so any
    // change to them asks for a new picture.
    request.key = print->getXML() + "\n" + pointer + "\n" + m_dateText + "\n" +
                  std::to_string(m_imageView->width()) + "x" + std::to_string(m_imageView->height());
    return request;
}

} // namespace halvane
