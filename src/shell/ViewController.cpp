/*
 * Root controller of a window. It lays out the launch icon, the chosen start screen and a mask,
 * and runs the launch transition. Queued photographs are released once that transition ends. It
 * also installs drop and close hooks on the window, keeps the shared screen model in step with the
 * window's size and scale, and handles mail, sharing, camera and photo access notifications.
 * Presenting a controller stops that listening and dismissing it resumes it. The most recently
 * constructed instance serves as the key root until it is destroyed.
 */
#include "shell/ViewController.h"

#include <QApplication>
#include <QDropEvent>
#include <QEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSysInfo>
#include <QTimer>

#include "darkroom/DarkroomView.h"
#include "foundation/MyAnalytics.h"
#include "foundation/Settings.h"
#include "foundation/Util.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/image/ImageCodec.h"
#include "platform/photos/CameraAuthorization.h"
#include "platform/photos/LibraryAuthorization.h"
#include "platform/views/ImageView.h"
#include "platform/views/Window.h"
#include "print/save/ShareImage.h"
#include "shell/AppConfiguration.h"
#include "shell/AppDelegate.h"
#include "shell/LaunchTransition.h"
#include "shell/MailComposer.h"
#include "foundation/NotificationNames.h"
#include "shell/PhotoOpenQueue.h"
#include "shell/Presenter.h"
#include "widgets/PresentedController.h"
#include "shell/ShareDialog.h"
#include "widgets/HollowCircleView.h"
#include "widgets/Popup.h"
#include "widgets/WidgetImages.h"
#include "widgets/WidgetStyle.h"

namespace halvane {

namespace {

// Set by each constructor. A destructor clears it only while it still points at that controller,
// so destroying an older controller leaves a newer one in place.
ViewController* g_keyRoot = nullptr;

QString localizedQ(const char* english) { return QString::fromStdString(localized(english)); }

// Posts an OK-only popup through the notification center for whoever observes
// showPopupAndReturnAnswer. Nothing here waits for the answer.
void tell(const std::string& text) {
    NotificationCenter::defaultCenter().post(notification::showPopupAndReturnAnswer,
                                             Popup::create(text, Popup::TypeOk));
}

// A usable support address: something@somewhere, and nothing a mail program
// could read as an option.
bool plausibleAddress(const QString& address) {
    // Example: "a@b" gives at=1, size 3, so 1 > 0 and 1 < 2 pass. "@b" fails at > 0, "a@" fails at
    // < size-1, and "-a@b" fails on the leading dash.
    const int at = address.indexOf(QLatin1Char('@'));
    return at > 0 && at < address.size() - 1 && !address.startsWith(QLatin1Char('-')) &&
           !address.contains(QLatin1Char(' ')) && !address.contains(QLatin1Char(','));
}

} // namespace

ViewController::ViewController(Window& window, StartScreens screens, std::unique_ptr<MailComposer> mail)
    : m_window(window), m_screens(screens.withStandardScreens()) {
    m_presenter = &Presenter::forWindow(m_window);
    m_presenter->setMailComposer(std::move(mail));
    g_keyRoot = this;
    // The window asks here for drops that no view took. With drop false this only answers whether
    // the drop would be taken and opens nothing.
    m_window.setDropFallback([this](const QMimeData& mime, bool drop) { return takeDrop(mime, drop); });
    m_window.setCloseGuard([this] { return windowMayClose(); });
    connect(&m_window, &Window::geometryChanged, this, &ViewController::viewDidLayoutSubviews);
    // The screens read the screen model while they lay out for a new size.
    connect(&m_window, &Window::pointSizeChanging, this, [this] { updateScreenModel(); });
    connect(&m_window, &Window::pointSizeChanged, this, [this] { windowResized(); });
    // The screen model is set before viewDidLoad because the screens built there read it.
    updateScreenModel();
    // Photographs wait for the launch transition.
    m_photoQueue = std::make_unique<PhotoOpenQueue>(view());
    m_photoQueue->setHeld(true);
    viewDidLoad();
    viewDidAppear();
}

// Clears the window's hooks so the window never calls back into a destroyed controller.
ViewController::~ViewController() {
    viewDidDisappear();
    NotificationCenter::defaultCenter().removeObserver(this);
    m_window.setDropFallback({});
    m_window.setCloseGuard({});
    if (g_keyRoot == this) g_keyRoot = nullptr;
}

ViewController* ViewController::keyRootViewController() { return g_keyRoot; }

View* ViewController::view() const { return m_window.rootView(); }

// Example: hide false gives Editorial whatever the library answer. Hide true with the question
// already asked gives Main; hide true before it gives PhotoAccess.
ViewController::StartScreen ViewController::chooseStartScreen(bool hideEditorialAtStart, bool askedForPhotoLibrary) {
    if (!hideEditorialAtStart) return StartScreen::Editorial;
    return askedForPhotoLibrary ? StartScreen::Main : StartScreen::PhotoAccess;
}

std::unique_ptr<View> ViewController::makeStartScreen(StartScreen kind) const {
    const QRectF bounds = view()->bounds();
    std::unique_ptr<View> screen;
    if (m_screens.startScreen) screen = m_screens.startScreen(kind, bounds);
    // A given factory may return nothing. The standard factory always builds a view, so the result
    // is never null.
    if (!screen) screen = StartScreens::standardStartScreen(kind, bounds);
    return screen;
}

void ViewController::viewDidLoad() {
    View* root = view();
    root->setBackgroundColor(WidgetStyle::colorFromHexString("#eeeeee"));

    // The launch icon at its natural size, in the middle.
    auto icon = std::make_unique<ImageView>(WidgetImages::imageNamed("Launch_ikon"));
    icon->setCenter(root->bounds().center());
    m_launchIcon = root->addSubview(std::move(icon));

    Settings& settings = Settings::getInstance();
    m_startScreen = chooseStartScreen(settings.willHideEditorialAtStart(),
                                      hasUserBeenAskedTogivePermissionsToPhotoLibrary());
    if (m_startScreen == StartScreen::PhotoAccess)
        NotificationCenter::defaultCenter().addObserver(this, notification::allowToUsePhotos,
                                                        [this](const Notification&) { showCameraRoll(); });
    auto start = makeStartScreen(m_startScreen);
    // Starts fully transparent and is handed to the launch transition together with the icon and
    // the mask.
    start->setAlpha(0.0);
    m_startView = root->addSubview(std::move(start));

    // The mask: a square 1.5 x the screen's height, its hole as large as itself.
    const double side = 1.5 * root->height();
    QRectF square(0, 0, side, side);
    square.moveCenter(root->bounds().center());
    auto mask = std::make_unique<HollowCircleView>(square);
    mask->setOutsideColor(WidgetStyle::colorFromHexString("#eeeeee"));
    mask->setUserInteractionEnabled(false);
    mask->forceUpdateInValue(mask->width());
    m_launchMask = root->addSubview(std::move(mask));

    m_launch = std::make_unique<LaunchTransition>(m_launchIcon, m_startView, m_launchMask);
    m_launch->start([this] {
        // Photographs named on the command line go straight to the darkroom.
        const std::vector<std::string>& photos = AppDelegate::photosToOpen();
        // Read before enqueueing. Entries already pending came through openPhotos during the
        // transition, for example a hand-over. The camera starts on its own only when neither
        // source brought a photograph.
        const bool handedOver = !m_photoQueue->pending().empty();
        m_photoQueue->enqueue(photos);
        m_photoQueue->setHeld(false);
        if (photos.empty() && !handedOver && Settings::getInstance().getStartCameraDirectlyAtStart())
            NotificationCenter::defaultCenter().post(notification::startTheCamera);
        // Cleared to null so that windowResized no longer moves the mask.
        if (m_launchMask) m_launchMask->removeFromSuperview();
        m_launchMask = nullptr;
    });
}

void ViewController::viewDidLayoutSubviews() {
    updateScreenModel();
    // The inset comes from the m_safeInset callback, or 0 without one. The first call always
    // stores it, because m_storedInset starts empty; a repeat of the same value returns before
    // touching Settings.
    const double inset = m_safeInset ? m_safeInset() : 0.0;
    if (m_storedInset && *m_storedInset == inset) return;
    m_storedInset = inset;
    Settings::getInstance().setInsetHeight(inset);
}

void ViewController::updateScreenModel() {
    ScreenModel model;
    model.width = m_window.pointSize().width();
    model.height = m_window.pointSize().height();
    model.scale = m_window.devicePixelRatioF();
    QScreen* screen = m_window.screen();
    // Without a screen, the native scale falls back to the window's own ratio.
    model.nativeScale = screen ? screen->devicePixelRatio() : model.scale;
    model.safeInset = m_safeInset ? m_safeInset() : 0.0;
    // Only a real change clears the image cache, so repeated layouts with the same size cost
    // nothing.
    if (Util::getScreenModel() == model) return;
    Util::setScreenModel(model);
    WidgetImages::clearCache(); // the variants depend on the screen

}

void ViewController::windowResized() {
    // Screens covering the root follow it by themselves; the launch
    // transition's parts stay centred.
    const QRectF bounds = view()->bounds();
    if (m_launchIcon) m_launchIcon->setCenter(bounds.center());
    if (m_launchMask) {
        // Same arithmetic as in viewDidLoad, so the mask stays 1.5 times the height and centred
        // after a resize.
        const double side = 1.5 * bounds.height();
        QRectF square(0, 0, side, side);
        square.moveCenter(bounds.center());
        m_launchMask->setFrame(square);
    }
}

bool ViewController::hasOpenDarkroom() const {
    // Only direct children of the root are checked, unlike windowMayClose, which walks the whole
    // tree.
    for (View* child : view()->subviews())
        if (qobject_cast<DarkroomView*>(child)) return true;
    return false;
}

void ViewController::openPhotoInDarkroom(const std::string& path) { openPhotos({path}); }

void ViewController::openPhotos(const std::vector<std::string>& paths) { m_photoQueue->enqueue(paths); }

// A photograph dropped where no screen takes it (an open darkroom takes its
// own) opens one.
static std::optional<std::string> droppedPicture(const QMimeData& mime) {
    // The first local URL naming an existing file whose name has a known image format wins, and
    // later URLs are ignored. Folders and unknown extensions are skipped; the path returned is
    // absolute.
    if (!mime.hasUrls()) return std::nullopt;
    for (const QUrl& url : mime.urls()) {
        if (!url.isLocalFile()) continue;
        const QFileInfo info(url.toLocalFile());
        if (info.isFile() && imageFormatForName(info.fileName().toStdString()) != ImageFormat::Unknown)
            return info.absoluteFilePath().toStdString();
    }
    return std::nullopt;
}

bool ViewController::takeDrop(const QMimeData& mime, bool drop) {
    if (hasOpenDarkroom()) return false;
    std::optional<std::string> path = droppedPicture(mime);
    if (!path) return false;
    if (drop) openPhotoInDarkroom(*path);
    return true;
}

bool ViewController::windowMayClose() {
    // The front-most darkroom with an unsaved edit asks; Yes closes.
    DarkroomView* unsaved = nullptr;
    // Depth-first over every descendant, overwriting on each match, so the last unsaved darkroom
    // in subview order is the one asked.
    std::function<void(View*)> find = [&](View* v) {
        for (View* child : v->subviews()) {
            if (auto* darkroom = qobject_cast<DarkroomView*>(child); darkroom && darkroom->hasUnsavedWork())
                unsaved = darkroom;
            find(child);
        }
    };
    find(view());
    if (!unsaved) return true;
    // The answer may come after the window is gone, so the callback checks the guarded pointer.
    // Returning false keeps the window open until then.
    QPointer<Window> window(&m_window);
    unsaved->askToQuitEditing([window] {
        if (window) window->closeNow();
    });
    return false;
}

QMessageBox* ViewController::questionBox() const { return m_presenter ? m_presenter->questionBox() : nullptr; }
ShareDialog* ViewController::shareDialog() const { return m_presenter ? m_presenter->shareDialog() : nullptr; }
MailComposer& ViewController::mailComposer() const { return m_presenter->mailComposer(); }

void ViewController::viewDidAppear() {
    // Repeated calls register observers once. viewDidDisappear resets the flag and removes them
    // all.
    if (m_listening) return;
    m_listening = true;
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, notification::sendEmailMessage, [this](const Notification&) { sendEmailMessage(); });
    center.addObserver(this, notification::sendSMSMessage, [this](const Notification&) { sendSMSMessage(); });
    center.addObserver(this, notification::allowToUseCamera, [this](const Notification&) { showCamera(); });
    center.addObserver(this, notification::startTheCamera, [this](const Notification&) { startTheCamera(); });
    // The photo access page may still be waiting for its answer.
    if (m_startScreen == StartScreen::PhotoAccess)
        center.addObserver(this, notification::allowToUsePhotos, [this](const Notification&) { showCameraRoll(); });
    // Once the window is up.
    if (Settings::getInstance().takeResetNotice())
        QTimer::singleShot(0, this, [] {
            tell(localized("The settings file was damaged. The settings that could not be read were reset; the damaged file was kept beside it."));
        });
}

void ViewController::viewDidDisappear() {
    m_listening = false;
    NotificationCenter::defaultCenter().removeObserver(this);
}

void ViewController::showCameraRoll() {
    const QRectF bounds = view()->bounds();
    // Replaces the start screen with the main one. Removing the allowToUsePhotos observer stops a
    // later notification from rebuilding it.
    if (m_startView) m_startView->removeFromSuperview();
    NotificationCenter::defaultCenter().removeObserver(this, notification::allowToUsePhotos);
    // Recorded so that viewDidAppear after a dismissal no longer re-adds the photo access
    // observer.
    m_startScreen = StartScreen::Main;
    auto screen = makeStartScreen(StartScreen::Main);
    screen->setFrame(bounds);
    // Below the launch mask and anything presented.
    View* inserted = screen.release();
    // Index 0 puts the screen beneath every other subview.
    view()->insertSubview(inserted, 0);
    m_startView = inserted;
}

bool ViewController::hasUserBeenAskedTogivePermissionsToPhotoLibrary() const {
    return LibraryAuthorization::authorizationStatus() != AuthorizationStatus::NotDetermined;
}

bool ViewController::hasUserPermissionToStartCamera() const {
    return CameraAuthorization::authorizationStatus() == AuthorizationStatus::Authorized;
}

void ViewController::startTheCamera() {
    // With camera permission the camera is shown at once. Otherwise the access page is laid over
    // the root, and without that page only a log line is written.
    if (hasUserPermissionToStartCamera()) {
        showCamera();
        return;
    }
    std::unique_ptr<View> page;
    if (m_screens.cameraAccessView) page = m_screens.cameraAccessView(view()->bounds());
    if (!page) {
        Log::message("The camera access page is not built yet");
        return;
    }
    view()->addSubview(std::move(page));
}

void ViewController::showCamera() {
    std::unique_ptr<PresentedController> camera;
    if (m_screens.camera) camera = m_screens.camera();
    if (!camera) {
        Log::message("This copy of Halvane has no camera screen");
        return;
    }
    presentViewController(std::move(camera));
}

// One controller is presented at a time; an existing one is dismissed first. While it is shown,
// the root stops handling its notifications through viewDidDisappear, and the presented controller
// gets viewDidAppear.
void ViewController::presentViewController(std::unique_ptr<PresentedController> controller) {
    if (!controller) return;
    if (m_presented) dismissViewController();
    m_presented = std::move(controller);
    PresentedController* presented = m_presented.get();
    QPointer<QObject> self(this);
    // A late request from a controller already gone must not take a newer one away.
    presented->setDismissHandler([this, self, presented] {
        if (self && m_presented.get() == presented) dismissViewController();
    });
    // A controller may have no view; it is still kept as presented.
    if (std::unique_ptr<View> screen = m_presented->loadView()) {
        screen->setFrame(view()->bounds());
        m_presentedView = view()->addSubview(std::move(screen));
    }
    viewDidDisappear();
    presented->viewDidAppear();
}

void ViewController::dismissViewController() {
    if (!m_presented) return;
    if (m_presentedView) m_presentedView->takeFromSuperview(); // deleted here, before its controller
    m_presentedView = nullptr;
    // Resumes the root's notifications that presentViewController stopped.
    m_presented.reset();
    viewDidAppear();
}

void ViewController::showPopupAndReturnAnswer(const std::shared_ptr<Popup>& popup) { m_presenter->showPopup(popup); }

QString ViewController::feedbackMailBody() {
    // The body ends with three lines: system type and version, product name with CPU architecture,
    // and the program version.
    const QString system = QStringLiteral("%1 v.%2").arg(QSysInfo::productType(), QSysInfo::productVersion());
    const QString model = QStringLiteral("Localized: %1 (%2)").arg(QSysInfo::prettyProductName(),
                                                                    QSysInfo::currentCpuArchitecture());
    const QString version = QStringLiteral("Version: %1 (%2)").arg(QString::fromStdString(Paths::version()),
                                                                   QString::fromStdString(Paths::version()));
    return QStringLiteral("Hi Halvane team.\n\n[ENTER YOUR QUESTION HERE (I prefer English, please)]\n\n\n\n\n---\n%1\n%2\n%3")
        .arg(system, model, version);
}

void ViewController::sendEmailMessage() {
    // Checks run in order: a usable mail program, then a plausible support address, then
    // composing. Each failure tells the user in a popup; the analytics event is logged only once
    // the address passes.
    MailComposer& mail = m_presenter->mailComposer();
    if (!mail.canSendMail()) {
        tell(localized("For some reason, you cannot send e-mail. Please check your default mail program."));
        return;
    }
    const QString address = AppConfiguration::current().supportEmail;
    if (!plausibleAddress(address)) {
        Log::message("Feedback e-mail: no usable support address is configured (support_email in " +
                     AppConfiguration::configFilePath().toStdString() + " or HALVANE_SUPPORT_EMAIL)");
        tell(localized("Feedback by e-mail is not set up in this copy of Halvane."));
        return;
    }
    MyAnalytics::logEvent("SET_CONTACT");
    MailDraft draft;
    draft.to = address;
    draft.subject = QStringLiteral("Feedback on Halvane");
    draft.body = feedbackMailBody();
    if (!mail.compose(draft))
        tell(localized("For some reason, you cannot send e-mail. Please check your default mail program."));
}

void ViewController::sendSMSMessage() {
    const QString store = AppConfiguration::current().storeUrl;
    if (store.isEmpty()) {
        Log::message("Recommendation: no store address is configured (store_url in " +
                     AppConfiguration::configFilePath().toStdString() + " or HALVANE_STORE_URL)");
        tell(localized("Recommending Halvane is not set up in this copy of Halvane."));
        return;
    }
    // The message is the localized sentence, one space, then the store address, handed to the
    // presenter's share dialog with the title "Halvane".
    const QString text = localizedQ("Check out this awesome cool photo-app called Halvane.") + QLatin1Char(' ') + store;
    m_presenter->shareText(text, QStringLiteral("Halvane"));
}

void ViewController::shareSavedImage(const SharedImage& image) { m_presenter->shareSavedImage(image); }

} // namespace halvane
