#pragma once

#include "darkroom/ActualPixelsView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QPointer>

#include "darkroom/SaveToolbar.h"
#include "darkroom/SavedPopupView.h"
#include "platform/NotificationCenter.h"
#include "platform/image/Bitmap.h"
#include "platform/photos/PhotoAsset.h"
#include "platform/views/View.h"
#include "print/Print.h"
#include "print/save/PrintReopener.h"

namespace halvane {

class DarkroomImageView;
class DarkroomToolbarView;
class DevelopmentJob;
class ImageDisplay;
class Label;
class MyButton;
class PhotoLibrary;
class ProgressView;
class TextView;
class VisualEffectView;

// What the darkroom needs of the screen that opened it: a way out. The
// camera screen answers the first, the main screen the second; the darkroom
// asks in that order.
class DarkroomParent {
public:
    virtual ~DarkroomParent() = default;
    virtual bool answersExitDarkroomAndShowCamera() const { return false; }
    virtual void exitDarkroomAndShowCamera() {}
    virtual bool answersExitDarkroomAndShowPhotoAlbum() const { return false; }
    virtual void exitDarkroomAndShowPhotoAlbum() {}
};

// The editor in which one photograph is developed: the photograph as the
// layer engine renders it, back and export buttons along the top, the toolbar
// host along the bottom, hold-to-compare, the date imprint preview, the
// blurred backdrop of the save chooser, the red progress display of a save,
// and the keyboard and drops of the desktop.
class DarkroomView : public View {
    Q_OBJECT
public:
    static constexpr double buttonSlideSeconds = 0.25;
    static constexpr double placeSeconds = 0.2;
    static constexpr double progressSeconds = 0.5;
    // The longest the full-size decode of a file waits for the first picture.
    static constexpr double fullSizeFallbackSeconds = 0.5;

    explicit DarkroomView(const QRectF& frame);
    ~DarkroomView() override;

    // The one entry point for a photograph file (the shell's `halvane PHOTO`
    // and drops): decodes on the background queue, then opens a darkroom over
    // `parent` (its bounds as frame; the parent is its way out when it is a
    // DarkroomParent, else the darkroom closes itself). A picture for the
    // screen comes first; the full-size decode replaces it. `opened` runs on
    // the main queue with the darkroom, or nullptr and the reason.
    static void openPhotoFile(View* parent, const std::string& path,
                              std::function<void(DarkroomView*, const std::string& error)> opened = {});

    // ---- opening ----
    // The photograph and, for a library photo, its asset; nothing is shown yet.
    void addImageToDarkroom(const BitmapRef& image, const std::optional<PhotoAsset>& asset);
    // Where an asset's full-size picture and stored edit are read (the shared
    // library unless set).
    void setPhotoLibrary(std::shared_ptr<PhotoLibrary> library) { m_library = library; }
    // A file whose full-size decode replaces the picture handed in.
    void setFullSizeFile(const std::string& path) { m_fullSizeFile = path; }
    void showImage();
    void initializeImageViewAndShowIt();
    void addActualPixelsView();
    std::optional<ActualPixelsView::Request> actualPixelsRequest();
    // True until the full-size photograph (and a stored edit) has arrived.
    bool isLoadingFullSize() const { return m_loadingFullSize; }

    // ---- the host's calls ----
    void positionImageInMiddleOfPhoneWithAnimation(bool animated);
    void updateImageViewWithNewSizeDueToCrop();
    void viewOriginalImage();
    void restoreFromOriginalImage();
    void showHideDateText();
    // The crop overlay over the screen above the two crop bars.
    QRectF cropOverlayFrame() const;
    void showCropView();
    void hideCropView();
    void exportButtonPressed();
    void removeBlurredSavingView();
    void hideButtonsInTop();
    void showButtonsInTop();
    void setCurrentFilmButtonForFilm(int filmId, const std::string& group, double scrollPosition);
    BitmapRef getOriginalImage() const { return m_initImage; }
    bool canImageBeSavedAsModifiedImage() const { return m_asset.has_value(); }
    // What the save chooser offers: modify as the library's plan for the
    // photo allows (or why not), copy, share, and revert for a modified one.
    SaveChoices saveChoices() const;
    // True once the library has said how "Modify image" would go.
    bool knowsModifyPlan() const { return m_modifyPlan.has_value(); }

    // ---- back to the original ----
    // Asks first; on Yes the library photo goes back to its original on the
    // library's queue and the darkroom shows it without layers.
    void revertToOriginal();
    bool isReverting() const { return m_reverting; }

    // ---- leaving ----
    // True while the layers differ from what was last saved (nothing saved
    // yet: while there are any).
    bool hasUnsavedWork() const;
    // "Do you want to quit editing?"; Yes runs `leave`.
    void askToQuitEditing(std::function<void()> leave);
    void backButtonPressed();
    void replyAfterQuestion(int answer);
    void exitDarkroom();
    void setParent(QObject* parent) { m_parent = parent; }
    QObject* parent() const { return m_parent.data(); }

    // ---- saving ----
    void saveImageToDestination(int type);
    void logAllLayersForAnalytics();
    PrintRef updateCurrentPrintWithDataFromLayerEngine();
    void updateProgressBar(const Notification& notification);
    void requestPermissionsToPhotoLibraryWithImage(const BitmapRef& picture);
    void showSaveDialogWhenFinishedSaving();
    // Stops a development under way; nothing is written.
    void cancelSaving();
    bool isSaving() const { return m_saving; }
    // The last failure shown in the question box (tests).
    const std::string& lastSaveError() const { return m_lastSaveError; }

    // ---- parts, for the host and tests ----
    DarkroomToolbarView* toolbar() const { return m_toolbar; }
    DarkroomImageView* imageView() const { return m_imageView; }
    MyButton* viewOriginalButton() const { return m_viewOriginalButton; }
    // The photograph magnified over its fitted view (on the compare button).
    ActualPixelsView* actualPixelsView() const { return m_actualPixels; }
    // The original is shown in the edit's place (held).
    bool isComparing() const { return m_comparing; }
    MyButton* backButton() const { return m_backButton; }
    MyButton* exportButton() const { return m_exportButton; }
    Label* dateLabel() const { return m_dateLabel; }
    VisualEffectView* blurredView() const { return m_blurredView; }
    View* redView() const { return m_redView; }
    TextView* progressText() const { return m_progressText; }
    ProgressView* progressView() const { return m_progressView; }
    SavedPopupView* savedPopup() const { return m_savedPopup; }
    const std::optional<PhotoAsset>& asset() const { return m_asset; }
    // The vertical top of the host's frame and its height.
    double toolbarHeight() const;
    double currentToolBarTotalHeight() const;

    // ---- the desktop's keys and drops ----
    bool acceptsKeys() const override { return true; }
    bool keyPressed(QKeyEvent* event) override;
    bool keyReleased(QKeyEvent* event) override;
    bool canTakeDrop(const QMimeData& mime) const override;
    void takeDrop(const QMimeData& mime) override;

protected:
    void resized(QSizeF old) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void buildTopButtons();
    View* toolbarView() const;
    void backButtonPressed(MyButton*) { backButtonPressed(); }
    void exportButtonPressed(MyButton*) { exportButtonPressed(); }
    void viewOriginalImage(MyButton*) { viewOriginalImage(); }
    void restoreFromOriginalImage(MyButton*) { restoreFromOriginalImage(); }
    void fullSizeArrived(const BitmapRef& picture, const BitmapRef& fitted, const PrintRef& print,
                         const std::string& error);
    // Fits a picture to the display on a worker, as the engine would.
    PrintReopener::Fit displayFit() const;
    std::shared_ptr<PhotoLibrary> library() const;
    void loadFullSizeFile();
    // The display picture fitted again for the window's new size, on a
    // worker; the stack is rendered over it when it arrives.
    void refitDisplayPicture();
    void refitArrived(const BitmapRef& picture, const BitmapRef& fitted);
    bool handleKey(QKeyEvent* event, bool pressed);
    // The layers as they would be saved, to tell an unsaved edit.
    static std::string editSignature();
    void markSaved();
    // Lets go of the layer engine it held for its stay (once, if still its).
    void releaseLayerEngine();
    // This darkroom's photograph is the layer engine's now.
    void holdLayerEngine();
    static double filmToolbarHeight();
    // True while this darkroom's photograph is the layer engine's.
    bool holdsLayerEngineNow() const;
    void openDroppedFile(const std::string& path);
    void replaceWithFile(const std::string& path);
    void closeOpenSettingAndChooser();
    void startDevelopment(int type);
    void developmentFinished(int type, const PrintRef& print, const BitmapRef& picture, const std::string& error,
                             bool cancelled);
    void showProgressDisplay();
    void removeProgressDisplay();
    void saveFailed(const std::string& message);
    void askQuestion(const std::string& text, int type, std::function<void(int)> answer);
    // Asks the library, on its queue, how "Modify image" would go.
    void refreshModifyPlan();
    void startRevert();

    std::optional<PhotoAsset> m_asset;
    struct KnownModifyPlan {
        bool possible = false;
        bool keepsOriginal = false;
        std::string reason;
    };
    std::optional<KnownModifyPlan> m_modifyPlan;
    CancelToken m_planCheck;
    CancelToken m_revertWork; // cancelled when the darkroom goes
    bool m_reverting = false;
    BitmapRef m_initImage;
    std::shared_ptr<PhotoLibrary> m_library = nullptr;
    std::string m_fullSizeFile;
    std::string m_dateText;
    std::string m_fullSizeError;

    DarkroomImageView* m_imageView = nullptr;
    std::shared_ptr<ImageDisplay> m_imageDisplay; // non-owning: the view tree owns the view
    MyButton* m_viewOriginalButton = nullptr;
    ActualPixelsView* m_actualPixels = nullptr;
    MyButton* m_backButton = nullptr;
    MyButton* m_exportButton = nullptr;
    DarkroomToolbarView* m_toolbar = nullptr;
    Label* m_dateLabel = nullptr;
    View* m_redView = nullptr;
    TextView* m_progressText = nullptr;
    ProgressView* m_progressView = nullptr;
    VisualEffectView* m_blurredView = nullptr;
    QPointer<SavedPopupView> m_savedPopup;
    QPointer<QObject> m_parent;
    std::optional<std::string> m_savedSignature;

    bool m_shown = false;
    bool m_revealPosted = false;
    bool m_loadingFullSize = false;
    bool m_fullSizeStarted = false;
    // The photograph's load now running; a newer one cancels it.
    CancelToken m_loading;
    // The display picture's re-fit for a new window size now running.
    CancelToken m_refit;
    bool m_leavesByItself = false;
    bool m_comparing = false;
    bool m_observingProgress = false;
    bool m_saving = false;
    std::optional<int> m_pendingSave;
    std::shared_ptr<DevelopmentJob> m_job;
    std::string m_lastSaveError;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);

    friend class DarkroomViewTestAccess;
};

} // namespace halvane
