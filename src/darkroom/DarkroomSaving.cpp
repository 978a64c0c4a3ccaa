// The darkroom's save flow: the chooser's backdrop, developing at full
// resolution, the destinations, failures and the progress display.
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
#include "print/save/AssetReverter.h"
#include "print/save/PhotoAlbumSaver.h"
#include "print/save/PrintReopener.h"
#include "print/save/ShareImage.h"
#include "widgets/MyButton.h"
#include "widgets/Popup.h"
#include "widgets/ScreenOperations.h"
#include "widgets/WidgetStyle.h"


namespace halvane {

// ---- the save chooser's backdrop -----------------------------------------------------------

void DarkroomView::exportButtonPressed() {
    // Ignored until a picture is shown, while saving or reverting, and while the chooser's
    // backdrop is already up.
    if (!m_shown || m_saving || m_reverting || m_blurredView) return;
    // An open setting closes first, as its cancel would: the chooser comes
    // over a consistent bar and no crop overlay lies over it.
    if (m_toolbar) m_toolbar->closeOpenSetting();
    const auto style = Util::useDarkMode() ? VisualEffectView::Style::Dark : VisualEffectView::Style::Light;
    // Put below the toolbar, so the chooser shown by the toolbar stays above the blur.
    m_blurredView = new VisualEffectView(style, bounds());
    if (m_toolbar) insertSubviewBelow(m_blurredView, toolbarView());
    else addSubview(m_blurredView);
    m_blurredView->refresh();
    if (m_toolbar) m_toolbar->showSavingDialog();
}

void DarkroomView::removeBlurredSavingView() {
    // Does nothing when there is no backdrop.
    if (!m_blurredView) return;
    m_blurredView->removeFromSuperview();
    m_blurredView = nullptr;
}

// ---- saving --------------------------------------------------------------------------------

void DarkroomView::logAllLayersForAnalytics() { ::halvane::logAllLayersForAnalytics(LayerEngine::getInstance()); }

PrintRef DarkroomView::updateCurrentPrintWithDataFromLayerEngine() {
    return Development::updateCurrentPrintWithDataFromLayerEngine(LayerEngine::getInstance());
}

// Entry from the chooser: checks the type, then either develops now, or marks the save pending
// while the full-size picture loads and asks for that picture at once.
void DarkroomView::saveImageToDestination(int type) {
    if (m_saving || m_reverting || !m_shown) return;
    if (type == kSaveModify && !m_asset) {
        // The chooser offers it only for a library photo.
        Log::message("Modify asked for a picture that is not in the photo library");
        return;
    }
    // Any other type is ignored.
    if (type != kSaveModify && type != kSaveCopy && type != kSaveShare) return;
    if (m_loadingFullSize) {
        // The full-size photograph is still on its way: develop once it is here.
        m_saving = true;
        m_pendingSave = type;
        showProgressDisplay();
        // Starts the decode now instead of waiting for the timer or an idle renderer; it returns
        // at once for a library asset, which has no file.
        loadFullSizeFile();
        return;
    }
    startDevelopment(type);
}

// Develops the current print against the negative on a DevelopmentJob; developmentFinished
// receives the outcome.
void DarkroomView::startDevelopment(int type) {
    m_saving = true;
    m_lastSaveError.clear();
    logAllLayersForAnalytics();
    // The progress observer is added once per darkroom, however many saves follow.
    if (!m_observingProgress) {
        m_observingProgress = true;
        QPointer<DarkroomView> self(this);
        NotificationCenter::defaultCenter().addObserver(this, notification::LayerEngineIsProcessingLayer, [self](const Notification& n) {
            if (self) self->updateProgressBar(n);
        });
    }
    showProgressDisplay();
    // A full-size failure fails the save instead of developing the small preview.
    if (!m_fullSizeError.empty()) {
        saveFailed(m_fullSizeError);
        return;
    }

    PrintRef print = updateCurrentPrintWithDataFromLayerEngine();
    // A print without its own negative is developed from the darkroom's picture.
    BitmapRef negative = print->getNegative() ? print->getNegative() : m_initImage;
    Development::Options options;
    if (negative) options.metadata = negative->metadata();
    options.dateText = m_dateText;
    if (m_imageView)
        options.dateView = DarkroomViewGeometry{width(), m_imageView->width(), m_imageView->height()};
    options.postProgress = true;

    QPointer<DarkroomView> self(this);
    // m_job lets cancelSaving stop this development; the print is captured for the modify
    // destination.
    m_job = DevelopmentJob::start(*print, negative, std::move(options), {},
                                  [self, type, print](const DevelopmentJob::Outcome& outcome) {
                                      if (!self) return;
                                      self->developmentFinished(type, print, outcome.picture, outcome.error,
                                                                outcome.cancelled);
                                  });
}

// Routes a developed picture to its destination. Each path ends by clearing m_saving and the
// progress display, either directly or through saveFailed.
void DarkroomView::developmentFinished(int type, const PrintRef& print, const BitmapRef& picture,
                                       const std::string& error, bool cancelled) {
    m_job.reset();
    // A cancel is not a failure: no message is shown.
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
            // Sharing marks the picture saved but shows no saved popup.
            self->markSaved();
        });
        break;
    case kSaveCopy:
        // The album path reports its own outcome in requestPermissionsToPhotoLibraryWithImage.
        requestPermissionsToPhotoLibraryWithImage(picture);
        break;
    case kSaveModify: {
        // Kept, so that the refetch below asks the same library the edit was written to.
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
                                       // The refetched asset may change what modify can do next.
                                       self->refreshModifyPlan();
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

// ---- the library's plan and the way back to the original ---------------------------------

SaveChoices DarkroomView::saveChoices() const {
    SaveChoices choices;
    // Without a library asset, the default choices are returned.
    if (!m_asset) return choices;
    choices.revert = AssetReverter::canRevert(*m_asset);
    // Until the library has answered, modify is offered: a failure is said
    // when the save is tried.
    choices.modify = !m_modifyPlan || m_modifyPlan->possible;
    if (m_modifyPlan) {
        choices.modifyKeepsOriginal = m_modifyPlan->keepsOriginal;
        if (!m_modifyPlan->possible) choices.modifyUnavailableReason = m_modifyPlan->reason;
    }
    return choices;
}

void DarkroomView::refreshModifyPlan() {
    // Cancels any check still running and forgets the plan, so saveChoices offers modify until the
    // new answer arrives.
    m_planCheck.cancel();
    m_planCheck = CancelToken();
    m_modifyPlan.reset();
    if (!m_asset) return;
    QPointer<DarkroomView> self(this);
    // A few status calls on the photo's folder, which may be a slow mount.
    Dispatch::async(WorkQueue::Library, [self, library = library(), asset = *m_asset, check = m_planCheck] {
        if (check.isCancelled() || !library) return;
        const ModifyPlan plan = library->modifyPlan(asset);
        Dispatch::main(check, [self, plan] {
            // Only possible, keepsOriginalInPlace and reason are kept from the plan.
            if (self) self->m_modifyPlan = KnownModifyPlan{plan.possible, plan.keepsOriginalInPlace, plan.reason};
        });
    });
}

void DarkroomView::revertToOriginal() {
    // The same checks are repeated in startRevert, since state can change while the question is
    // open.
    if (!m_asset || m_saving || m_reverting || !AssetReverter::canRevert(*m_asset)) return;
    QPointer<DarkroomView> self(this);
    askQuestion(AssetReverter::confirmationText(), Popup::TypeYesNo, [self](int answer) {
        if (self && answer == Popup::Yes) self->startRevert();
    });
}

void DarkroomView::startRevert() {
    if (!m_asset || m_saving || m_reverting) return;
    m_reverting = true;
    m_lastSaveError.clear();
    QPointer<DarkroomView> self(this);
    const std::string id = m_asset->localIdentifier();
    // The asset's id is captured, so the result can be checked against the photo open when it
    // arrives.
    AssetReverter::revertAsset(library(), *m_asset, m_revertWork, [self, id](const RevertOutcome& outcome) {
        if (!self) return;
        self->m_reverting = false;
        if (!outcome.reverted) {
            self->m_lastSaveError = AssetReverter::failureText(outcome.error);
            self->askQuestion(self->m_lastSaveError, Popup::TypeOk, {});
            return;
        }
        // Another photograph was dropped in meanwhile: it stays.
        if (!self->m_asset || self->m_asset->localIdentifier() != id) return;
        // The photo is its original again: the darkroom opens it afresh,
        // without the layers of the edit that went.
        LayerEngine::getInstance().resetEverything();
        // addImageToDarkroom clears the date text, so the shown date is saved here and put back
        // after it.
        const std::string date = self->m_dateText;
        // The same picture is reopened, with the reverted asset when the reverter returned one.
        self->addImageToDarkroom(self->m_initImage, outcome.asset ? outcome.asset : self->m_asset);
        self->m_dateText = date;
        self->m_dateLabel->setAlpha(0.0);
        self->m_savedSignature.reset();
        self->showImage();
    });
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
            // A refusal is shown as it is, not as a failed save: no "could not be saved" prefix
            // and no log line.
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

// The one failure exit: clears the progress display, the saving flag and any pending save, keeps
// the message in m_lastSaveError, logs it and tells the user.
void DarkroomView::saveFailed(const std::string& message) {
    removeProgressDisplay();
    m_saving = false;
    m_pendingSave.reset();
    m_lastSaveError = localized("The picture could not be saved.") + "\n\n" + message;
    Log::format("Saving failed: %s", message.c_str());
    askQuestion(m_lastSaveError, Popup::TypeOk, {});
}

// A running job is cancelled and reports back through developmentFinished as cancelled; a save
// still waiting for the full-size picture is dropped here.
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
    markSaved();
    // An earlier popup is replaced, not stacked.
    if (m_savedPopup) m_savedPopup->removeFromSuperview();
    auto* popup = addSubview(std::make_unique<SavedPopupView>(bounds()));
    popup->setParent(this);
    // Centred on the picture's middle, or on the view's middle when there is no picture view.
    popup->setCenterForPopUpAt(m_imageView ? m_imageView->center().y() : height() / 2);
    popup->animateIn();
    m_savedPopup = popup;
    // Whoever waits for this picture to be done (photographs queued to open next).
    NotificationCenter::defaultCenter().post(notification::darkroomDidSavePicture, this);
}

// ---- progress display ----------------------------------------------------------------------

void DarkroomView::showProgressDisplay() {
    // Called again on every progress update, so it returns when the display already exists.
    if (m_redView) return;
    const double W = width();
    const double H = height();
    const QColor darkRed(51, 0, 0);
    m_redView = addSubview(std::make_unique<View>(bounds()));
    m_redView->setBackgroundColor(QColor(255, 0, 0));

    // 0.9 of the width and 90 high, centred on the view; the bar below shares the same centre.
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
    // Progress arrives as text such as "3_10"; anything else is ignored.
    const auto* text = std::any_cast<std::string>(&notification.object);
    if (!text) return;
    int done = 0, total = 0;
    // Both numbers must parse, and total must be positive, which also keeps the division below
    // away from zero.
    if (std::sscanf(text->c_str(), "%d_%d", &done, &total) != 2 || total <= 0) return;
    QPointer<DarkroomView> self(this);
    auto apply = [self, done, total] {
        // Runs on the main thread; updates arriving after the save ended are ignored.
        if (!self || !self->m_saving) return;
        self->showProgressDisplay();
        ProgressView* bar = self->m_progressView;
        // Divided by total + 1, so the bar stays short of full. Example: done 10 of total 10 shows
        // 10/11, about 0.91.
        View::animate(progressSeconds, [&] { bar->setProgress(double(done) / double(total + 1)); });
    };
    if (Dispatch::isMainThread()) apply();
    else Dispatch::main(apply);
}


} // namespace halvane
