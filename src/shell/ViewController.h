#pragma once

#include "shell/LaunchTransition.h"
#include "shell/MailComposer.h"
#include "shell/Presenter.h"
#include "widgets/PresentedController.h"
#include "shell/ShareDialog.h"
#include "shell/StartScreens.h"

#include "platform/views/ImageView.h"
#include "widgets/HollowCircleView.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;

namespace halvane {

class PhotoOpenQueue;
class Popup;
class Presenter;
class View;
class Window;
struct SharedImage;

// The root controller of the window: it picks the start screen, plays the
// launch transition, presents the camera over itself and serves what any
// screen asks for by notification: the question box, the feedback e-mail,
// the recommendation text and the share dialog for a saved picture.
class ViewController : public QObject {
    Q_OBJECT
public:
    using StartScreen = StartScreens::Kind;

    // Builds the root screen in the window's root view at once (viewDidLoad)
    // and starts listening (viewDidAppear). The newest root controller is the
    // key window's.
    explicit ViewController(Window& window, StartScreens screens = {},
                            std::unique_ptr<MailComposer> mail = {});
    ~ViewController() override;

    static ViewController* keyRootViewController();
    static StartScreen chooseStartScreen(bool hideEditorialAtStart, bool askedForPhotoLibrary);

    View* view() const;
    Window& window() const { return m_window; }
    View* startView() const { return m_startView; }
    StartScreen startScreen() const { return m_startScreen; }
    ImageView* launchIcon() const { return m_launchIcon; }
    HollowCircleView* launchMask() const { return m_launchMask; }
    LaunchTransition* launchTransition() const { return m_launch.get(); }

    void viewDidLoad();
    void viewDidLayoutSubviews();
    void viewDidAppear();
    void viewDidDisappear();

    void showCameraRoll();
    bool hasUserBeenAskedTogivePermissionsToPhotoLibrary() const;
    bool hasUserPermissionToStartCamera() const;
    void startTheCamera();
    void showCamera();

    void showPopupAndReturnAnswer(const std::shared_ptr<Popup>& popup);
    void sendEmailMessage();
    void sendSMSMessage();
    void shareSavedImage(const SharedImage& image);

    // The camera and whatever else is shown full-screen over the root.
    void presentViewController(std::unique_ptr<PresentedController> controller);
    void dismissViewController();
    PresentedController* presentedViewController() const { return m_presented.get(); }

    // The window's presenter shows questions, shares and toasts over
    // whatever is in front; the question box and share dialog on screen (tests).
    Presenter& presenter() const { return *m_presenter; }
    QMessageBox* questionBox() const;
    ShareDialog* shareDialog() const;
    MailComposer& mailComposer() const;

    // The larger of the window's top and bottom safe-area insets; a desktop
    // window reports none. Tests may supply their own.
    void setSafeInsetProviderForTesting(std::function<double()> provider) { m_safeInset = std::move(provider); }
    // The feedback e-mail's body for this machine and version.
    static QString feedbackMailBody();

    // Opens a photograph file in the darkroom over the root screen (the
    // command line's photos, a drop on a screen without a darkroom); a file
    // that cannot be read is said in the question box.
    void openPhotoInDarkroom(const std::string& path);
    // Several, one after another: each next one once the darkroom before it
    // has been left or its picture saved.
    void openPhotos(const std::vector<std::string>& paths);
    PhotoOpenQueue& photoQueue() const { return *m_photoQueue; }
    // True while a darkroom is open over the root screen.
    bool hasOpenDarkroom() const;

    // Closing the window with an unsaved edit asks as the darkroom's Back
    // does; false keeps the window open for now.
    bool windowMayClose();

private:
    bool takeDrop(const QMimeData& mime, bool drop);
    std::unique_ptr<View> makeStartScreen(StartScreen kind) const;
    void updateScreenModel();
    void windowResized();

    Window& m_window;
    StartScreens m_screens;
    QPointer<Presenter> m_presenter;
    QPointer<View> m_startView;
    StartScreen m_startScreen = StartScreen::Editorial;
    QPointer<ImageView> m_launchIcon;
    QPointer<HollowCircleView> m_launchMask;
    std::unique_ptr<LaunchTransition> m_launch;
    std::unique_ptr<PresentedController> m_presented;
    QPointer<View> m_presentedView;
    std::function<double()> m_safeInset;
    std::optional<double> m_storedInset;
    bool m_listening = false;
    std::unique_ptr<PhotoOpenQueue> m_photoQueue;
};

} // namespace halvane
