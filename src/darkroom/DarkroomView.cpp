// The darkroom: building the screen, the layer engine held for its stay,
// comparing, the date, the crop overlay and leaving.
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


namespace halvane {

namespace {

// The darkroom that holds the layer engine now (the newest one).
const DarkroomView* g_engineHolder = nullptr;

} // namespace

// Builds the darkroom screen and handles comparing, the date imprint, the crop overlay and
// leaving. One singleton layer engine is shared by every darkroom, so the file-scope pointer
// records which darkroom holds it: each new darkroom claims it on construction, and only the
// holder may reset it when closed or destroyed. Leaving compares an XML signature of the layers
// with the last saved one and asks before discarding. It then exits through the opener's
// DarkroomParent calls, camera first and album second, or removes itself when it was opened over
// an unrelated screen.
bool DarkroomView::holdsLayerEngineNow() const { return g_engineHolder == this; }

// ---- building ------------------------------------------------------------------------------

DarkroomView::DarkroomView(const QRectF& frame) : View(frame) {
    const double W = frame.width();
    const double H = frame.height();
    setBackgroundColor(WidgetStyle::almostWhite());

    // The toolbar host spans the full width at the bottom; for a screen 800 high and a host height
    // of 300, its frame starts at y = 500.
    const double h = DarkroomToolbarView::getToolbarHeight();
    m_toolbar = addSubview(std::make_unique<DarkroomToolbarView>(QRectF(0, H - h, W, h)));
    // The host wraps this view behind a QPointer, so its calls into the darkroom do nothing once
    // the darkroom is gone.
    m_toolbar->setParent(this);
    buildTopButtons();

    // A quarter-width label that stays hidden and fully transparent until showHideDateText fades
    // it in; it ignores touches so they reach the photograph below.
    m_dateLabel = new Label(QRectF(0, 0, W / 4, 45));
    m_dateLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_dateLabel->setFont(WidgetStyle::fontWithName("Segment7Standard", 10));
    m_dateLabel->setTextColor(WidgetStyle::colorFromHexString("#ffa200"));
    m_dateLabel->setUserInteractionEnabled(false);
    m_dateLabel->setAlpha(0.0);
    m_dateLabel->setHidden(true);
    addSubview(m_dateLabel);

    // The observer captures a QPointer instead of this, so a notification arriving after
    // destruction does nothing; the destructor also removes the observer.
    QPointer<DarkroomView> self(this);
    NotificationCenter::defaultCenter().addObserver(this, notification::showHideDateText, [self](const Notification&) {
        if (self) self->showHideDateText();
    });
    Settings::getInstance().increaseHowManyViewsUserHasSeenTheDarkroom();

    // The layer engine is this screen's for its stay: the newest darkroom
    // holds it, and leaves it empty when it goes.
    LayerEngine& engine = LayerEngine::getInstance();
    // The renderer is created only on the first darkroom; later darkrooms reuse it but still take
    // over as holder.
    if (!engine.getRenderer()) engine.setRenderer(DarkroomRenderer::create());
    g_engineHolder = this;
}

DarkroomView::~DarkroomView() {
    NotificationCenter::defaultCenter().removeObserver(this);
    // Pending loads, plan checks, reverts and any development are cancelled before the engine is
    // reset, so none of them can write into an emptied engine.
    m_loading.cancel();
    m_planCheck.cancel();
    m_revertWork.cancel();
    if (m_job) m_job->cancel();
    releaseLayerEngine();
    // The engine holds the picture view weakly; it goes with this screen.
    m_imageDisplay.reset();
}

void DarkroomView::holdLayerEngine() { g_engineHolder = this; }

void DarkroomView::releaseLayerEngine() {
    // Only the current holder resets the engine, so an older darkroom closing never empties a
    // newer one's layers. A second call after itemChange has already released it also does
    // nothing.
    if (g_engineHolder != this) return;
    g_engineHolder = nullptr;
    LayerEngine& engine = LayerEngine::getInstance();
    engine.resetEverything();
    engine.setImageView(nullptr);
}

void DarkroomView::buildTopButtons() {
    const bool dark = Util::useDarkMode();
    const double W = width();
    m_backButton = addSubview(MyButton::initWithImage(dark ? "toolbar_back_dark" : "toolbar_back"));
    m_backButton->setTypeOfButton(34);
    m_backButton->setMethodToRunWhenReleased(&DarkroomView::backButtonPressed, this);
    // A centre at minus half the height places the button entirely above the top edge, out of
    // sight; it sits 11.25 points in from the left edge.
    m_backButton->setCenter(QPointF(m_backButton->width() / 2 + 11.25, -m_backButton->height() / 2));

    m_exportButton = addSubview(MyButton::initWithImage(dark ? "toolbar_main_export_dark" : "toolbar_main_export"));
    m_exportButton->setTypeOfButton(8);
    m_exportButton->setMethodToRunWhenReleased(&DarkroomView::exportButtonPressed, this);
    // Mirrors the back button: 11.25 points in from the right edge, also above the top edge.
    m_exportButton->setCenter(QPointF(W - m_exportButton->width() / 2 - 11.25, -m_exportButton->height() / 2));
}

QVariant DarkroomView::itemChange(GraphicsItemChange change, const QVariant& value) {
    // Closed (the view itself goes a moment later): its load and development
    // stop here, so nothing arrives or is written after, and the engine it
    // held is left empty.
    if (change == ItemSceneHasChanged && !scene()) {
        m_loading.cancel();
        if (m_job) m_job->cancel();
        releaseLayerEngine();
    }
    return View::itemChange(change, value);
}

// ---- comparing and the date ----------------------------------------------------------------

void DarkroomView::viewOriginalImage() {
    // Compare is ignored before the photograph is shown and during a save.
    if (!m_shown || m_saving) return;
    m_comparing = true;
    if (m_actualPixels) m_actualPixels->setComparing(true);
    LayerEngine::getInstance().showTemporarilyOriginalImage();
}

void DarkroomView::restoreFromOriginalImage() {
    // Without a compare under way, nothing is rebuilt, so a stray release cannot remake the target
    // chain.
    if (!m_comparing) return;
    m_comparing = false;
    if (m_actualPixels) m_actualPixels->setComparing(false);
    LayerEngine::getInstance().remakeTargetChain();
}

void DarkroomView::showHideDateText() {
    LayerEngine& engine = LayerEngine::getInstance();
    // Toggles the date: removes an existing date layer and fades the label out, or adds one and
    // fades it in.
    if (engine.doesDateLayerExist()) {
        engine.deleteDateLayer();
        ScreenOperations::fadeView(m_dateLabel, 0.0);
    } else {
        engine.createOrReuseLayerOfType(kLayerDate, "");
        ScreenOperations::fadeView(m_dateLabel, 1.0);
    }
}

QRectF DarkroomView::cropOverlayFrame() const {
    // Leaves room for both crop bars plus a 5-point gap; for a 800-high screen with bars of 100
    // and 60, the overlay is 635 high.
    return QRectF(0, 0, width(), height() - CropToolbar::getToolbarHeight() - CropToolbarButtons::getToolbarHeight() - 5);
}

void DarkroomView::showCropView() {
    // The overlay opens only while the working layer is a crop layer; for any other layer the cast
    // gives null and nothing happens.
    auto crop = std::dynamic_pointer_cast<DarkroomCropLayer>(LayerEngine::getInstance().getCurrentWorkingLayer());
    if (!crop) return;
    // Any earlier overlay is removed first, so at most one overlay exists.
    hideCropView();
    // The crop is drawn over the fitted picture.
    if (m_actualPixels) m_actualPixels->fit();
    auto overlay = std::make_unique<CropManagerView>(cropOverlayFrame());
    overlay->setCropProcRect(crop->getCropProcRect());
    overlay->setAngle(crop->getAngle());
    overlay->usePredefinedCropSize(crop->getCropType(), false);
    addSubview(std::move(overlay));
}

void DarkroomView::hideCropView() {
    // Only the first crop overlay found is removed, which is enough because showCropView keeps at
    // most one.
    for (View* view : subviews())
        if (qobject_cast<CropManagerView*>(view)) {
            view->removeFromSuperview();
            return;
        }
}

// ---- leaving -------------------------------------------------------------------------------

void DarkroomView::askQuestion(const std::string& text, int type, std::function<void(int)> answer) {
    // The popup holds this view only weakly, and it reaches the screen through a notification.
    auto popup = Popup::create(text, type, WeakReceiver(this), std::move(answer));
    NotificationCenter::defaultCenter().post(notification::showPopupAndReturnAnswer, popup);
}

std::string DarkroomView::editSignature() {
    // Concatenates the XML of every non-null layer record in engine order, so a reordered or
    // edited stack gives a different signature.
    std::string signature;
    for (const LayerInformationRef& record : LayerEngine::getInstance().getAllLayersInformation())
        if (record) signature += record->getXML();
    return signature;
}

bool DarkroomView::hasUnsavedWork() const {
    // With no layers there is nothing to lose, even when nothing was ever saved.
    if (LayerEngine::getInstance().getNumberOfLayers() <= 0) return false;
    // When nothing has been saved yet, any layer counts as unsaved work.
    return !m_savedSignature || *m_savedSignature != editSignature();
}

void DarkroomView::markSaved() { m_savedSignature = editSignature(); }

void DarkroomView::askToQuitEditing(std::function<void()> leave) {
    askQuestion(localized("Do you want to quit editing?"), Popup::TypeYesNo, [leave](int answer) {
        if (answer == Popup::Yes && leave) leave();
    });
}

void DarkroomView::backButtonPressed() {
    if (m_saving) return;
    if (!hasUnsavedWork()) {
        exitDarkroom();
        return;
    }
    QPointer<DarkroomView> self(this);
    // The answer can come after the darkroom is gone, so the callback checks the QPointer first.
    askToQuitEditing([self] {
        if (self) self->replyAfterQuestion(Popup::Yes);
    });
}

void DarkroomView::replyAfterQuestion(int answer) {
    // The desktop has no review prompt; Yes only leaves.
    if (answer == Popup::Yes) exitDarkroom();
}

void DarkroomView::exitDarkroom() {
    // When the opener is a DarkroomParent, it alone decides the way out; if it answers neither
    // question, the darkroom stays open.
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
    // Only a darkroom marked to leave by itself removes itself; otherwise the back button does
    // nothing here.
    if (!m_leavesByItself) return;
    // Opened from a file over a screen that knows nothing of the darkroom:
    // it takes itself away (and leaves the engine empty as it goes).
    removeFromSuperview();
}


} // namespace halvane
