// The settings sheet: it slides in and out, each switch shows and writes its
// setting at once and the value survives a restart, the camera switch
// without camera access, the three service rows, the legal notice and the
// version.
#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#include <QtTest>

#include "PhotoBrowserSupport.h"
#include "foundation/MyAnalytics.h"
#include "foundation/Settings.h"
#include "foundation/Util.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/photos/CameraAuthorization.h"
#include "platform/qt/QtDispatch.h"
#include "platform/views/ImageView.h"
#include "platform/views/Label.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/Switch.h"
#include "platform/views/TextView.h"
#include "platform/views/Window.h"
#include "shell/AppConfiguration.h"
#include "foundation/NotificationNames.h"
#include "shell/SettingsView.h"
#include "widgets/MyButton.h"
#include "widgets/Popup.h"
#include "widgets/WidgetStyle.h"

using namespace halvane;
using namespace halvane::test;

namespace {

// The centre of a view in the coordinates given by converting to nullptr, which is the point the
// tap helpers aim at.
QPointF centreOf(View* view) { return view->convertRectTo(view->bounds(), nullptr).center(); }

} // namespace

// Takes the URLs the sheet opens.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Filled in the order the sheet opens URLs. The rate test uses its size to tell whether a
    // configured URL got through.
    std::vector<QUrl> urls;
public slots:
    // This has to be a slot, because QDesktopServices::setUrlHandler invokes it by the name "open"
    // in place of the system handler.
    void open(const QUrl& url) { urls.push_back(url); }
};

class SettingsViewTest : public QObject {
    Q_OBJECT
private slots:
    // Installed once, before the first test, and not again in init.
    void initTestCase() { QtDispatchBackend::install(); }
    void init();
    void cleanup();

    void theSheetSlidesInAndOut();
    void eachSwitchWritesItsKeyAtOnceAndSurvivesARestart_data();
    void eachSwitchWritesItsKeyAtOnceAndSurvivesARestart();
    void withoutCameraAccessStartCameraIsOffAndCleared();
    void theServiceRowsLogAndAskTheRoot();
    void rateOpensTheConfiguredPageOrSaysItIsNotSetUp();
    void legalNoticeAndVersion();
    void theKeyboardWalksAndPressesTheRows();
    void grabsTheSheet_data();
    void grabsTheSheet();

private:
    SettingsView* open();
    void grantCamera(bool grant);
    std::unique_ptr<IsolatedHome> home_;
    std::unique_ptr<ManualAnimationClock> clock_;
    std::unique_ptr<Window> window_;
    // Names of the three observed notifications in posting order, each followed by ":" and the
    // popup text when the object is a Popup.
    std::vector<std::string> posted_;
    // Analytics event names in the order they were logged.
    std::vector<std::string> events_;
};

void SettingsViewTest::init() {
    // A new temporary home for each test, so settings written by one test never reach the next.
    home_ = std::make_unique<IsolatedHome>();
    // Clears any camera answer left behind by the previous test.
    CameraAuthorization::reset();
    clock_ = std::make_unique<ManualAnimationClock>();
    window_ = std::make_unique<Window>();
    window_->show();
    posted_.clear();
    events_.clear();
    for (const char* name : {notification::sendSMSMessage, notification::sendEmailMessage,
                             notification::showPopupAndReturnAnswer})
        NotificationCenter::defaultCenter().addObserver(this, name, [this, name](const Notification& n) {
            std::string entry = name;
            // The pointer form of std::any_cast gives null when the object is not a
            // shared_ptr<Popup>, so those notifications are recorded by name alone.
            if (auto popup = std::any_cast<std::shared_ptr<Popup>>(&n.object)) entry += ":" + (*popup)->text();
            posted_.push_back(entry);
        });
    MyAnalytics::setListenerForTesting([this](const std::string& e) { events_.push_back(e); });
}

void SettingsViewTest::cleanup() {
    // The listener and the observer are removed first, since both capture this and write into its
    // vectors.
    MyAnalytics::setListenerForTesting({});
    NotificationCenter::defaultCenter().removeObserver(this);
    CameraAuthorization::setPrompt({});
    window_.reset();
    clock_.reset();
    home_.reset();
    // grabsTheSheet turns dark mode on, so it is put back here and later tests see light mode.
    Util::setDarkMode(false);
}

void SettingsViewTest::grantCamera(bool grant) {
    // The prompt answers at once with the given choice instead of asking anyone.
    CameraAuthorization::setPrompt([grant](std::function<void(bool)> reply) { reply(grant); });
    bool answered = false;
    CameraAuthorization::requestAccess([&](bool) { answered = true; });
    // waitUntil lets queued work run until the callback has fired, and the test fails if it never
    // does.
    QVERIFY(waitUntil([&] { return answered; }));
}

SettingsView* SettingsViewTest::open() {
    View* root = window_->rootView();
    // Something under the glass.
    auto backdrop = std::make_unique<View>(root->bounds());
    backdrop->setBackgroundColor(WidgetStyle::almostWhite());
    auto* stripe = backdrop->addSubview(std::make_unique<View>(QRectF(0, 200, 414, 300)));
    stripe->setBackgroundColor(QColor(200, 120, 60));
    root->addSubview(std::move(backdrop));
    // The style is taken from the current appearance at this moment, so dark mode has to be set
    // before open is called.
    auto sheet = std::make_unique<SettingsView>(SettingsView::styleForCurrentAppearance(), root->bounds());
    sheet->addGraphics();
    SettingsView* added = root->addSubview(std::move(sheet));
    waitUntil([&] { return added->hasSnapshot(); });
    // Advancing the clock 0.3 s lets the slide-in run, so callers start from a sheet that has come
    // in.
    clock_->advance(0.3);
    return added;
}

void SettingsViewTest::theSheetSlidesInAndOut() {
    View* root = window_->rootView();
    auto sheet = std::make_unique<SettingsView>(SettingsView::Style::Light, root->bounds());
    sheet->addGraphics();
    SettingsView* view = root->addSubview(std::move(sheet));
    QVERIFY(waitUntil([&] { return view->hasSnapshot(); }));
    // The holder's model centre is already the middle of the 414 x 896 root, (207, 448). What is
    // drawn starts one and a half heights down, at y = 1344, below the screen.
    QCOMPARE(view->settingsHolder()->center(), QPointF(207, 448));
    QCOMPARE(view->settingsHolder()->presentedCenter(), QPointF(207, 1.5 * 896));
    // After 0.125 s the drawn centre must lie strictly between start and end, which shows the move
    // is animated and not a jump.
    clock_->advance(0.125);
    const double halfway = view->settingsHolder()->presentedCenter().y();
    QVERIFY(halfway < 1.5 * 896 && halfway > 448);
    // That makes 0.325 s in all, and the slide has finished.
    clock_->advance(0.2);
    QCOMPARE(view->settingsHolder()->presentedCenter(), QPointF(207, 448));

    // The QPointer becomes null if the sheet is deleted, so the last check holds whether it was
    // deleted or only detached.
    QPointer<SettingsView> guard(view);
    tapAt(*window_, centreOf(view->backButton()));
    QVERIFY(view->isClosing());
    clock_->advance(0.2); // the sheet waits a quarter second first
    // The sheet is still at 448 after 0.2 s, because that is inside the wait.
    QCOMPARE(view->settingsHolder()->presentedCenter(), QPointF(207, 448));
    // Now 0.6 s have passed since the tap, which covers the wait and the slide-out.
    clock_->advance(0.4);
    // Runs pending deleteLater requests now, because no event loop spins between here and the
    // check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!guard || !guard->superview());
}

void SettingsViewTest::eachSwitchWritesItsKeyAtOnceAndSurvivesARestart_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("key");
    // Each row pairs a switch with the settings key it must write.
    QTest::newRow("hide articles") << int(SettingsView::HideArticles) << "HIDE_EDITORIAL_AT_START";
    QTest::newRow("year first") << int(SettingsView::ShowYearFirst) << "SHOW_YEAR_FIRST";
    QTest::newRow("don't collect") << int(SettingsView::DontCollectData) << "DONT_SEND_ANALYTICS_CALL";
    QTest::newRow("start camera") << int(SettingsView::StartCameraDirectly) << "START_CAMERA_DIRECTLY_AT_START";
    QTest::newRow("save camera image") << int(SettingsView::SaveCameraImage) << "SAVE_CAMERA_IMAGE_DIRECTLY";
}

void SettingsViewTest::eachSwitchWritesItsKeyAtOnceAndSurvivesARestart() {
    QFETCH(int, row);
    QFETCH(QString, key);
    // Camera access is granted so the start-camera switch can be turned on like the others.
    grantCamera(true);
    const std::string k = key.toStdString();
    // Read from the fresh home, so before is that key's starting value.
    const bool before = Settings::getInstance().getBoolValueForKey(k);
    SettingsView* sheet = open();
    Switch* control = sheet->switchAt(SettingsView::SwitchRow(row));
    QCOMPARE(control->isOn(), before);
    tapAt(*window_, centreOf(control));
    QCOMPARE(control->isOn(), !before);
    // The stored value must change on the tap itself, while the sheet is still open.
    QCOMPARE(Settings::getInstance().getBoolValueForKey(k), !before);
    // Closing at once keeps it; so does a restart.
    sheet->removeUs();
    // One second covers the close wait and the slide-out.
    clock_->advance(1.0);
    // reload reads the settings again from the files in the home, as a later start would.
    IsolatedHome::reload();
    QCOMPARE(Settings::getInstance().getBoolValueForKey(k), !before);
    SettingsView* again = open();
    // A newly built sheet shows the value it reads back from storage.
    QCOMPARE(again->switchAt(SettingsView::SwitchRow(row))->isOn(), !before);
    // And back.
    tapAt(*window_, centreOf(again->switchAt(SettingsView::SwitchRow(row))));
    IsolatedHome::reload();
    QCOMPARE(Settings::getInstance().getBoolValueForKey(k), before);
}

void SettingsViewTest::withoutCameraAccessStartCameraIsOffAndCleared() {
    // Stores the option as on while access is granted. Then the answer is cleared and access
    // refused, so the sheet opens with a stored true but no camera access.
    grantCamera(true);
    Settings::getInstance().startCameraDirectlyAtStart(true);
    CameraAuthorization::reset();
    grantCamera(false);
    SettingsView* sheet = open();
    Switch* control = sheet->switchAt(SettingsView::StartCameraDirectly);
    // Opening the sheet alone has already cleared the stored value, before any tap.
    QVERIFY(!control->isOn());
    QVERIFY(!Settings::getInstance().getStartCameraDirectlyAtStart());
    // A tap cannot turn it back on, and nothing turns up on a later start either.
    tapAt(*window_, centreOf(control));
    QVERIFY(!control->isOn());
    IsolatedHome::reload();
    QVERIFY(!Settings::getInstance().getStartCameraDirectlyAtStart());
}

void SettingsViewTest::theServiceRowsLogAndAskTheRoot() {
    SettingsView* sheet = open();
    // Two taps in this order must yield the notifications and the events in the same order.
    tapAt(*window_, centreOf(sheet->buttonAt(SettingsView::TellAFriend)));
    tapAt(*window_, centreOf(sheet->buttonAt(SettingsView::Contact)));
    // Neither notification carries a Popup, so the entries are bare names.
    QCOMPARE(posted_, (std::vector<std::string>{"sendSMSMessage", "sendEmailMessage"}));
    QCOMPARE(events_, (std::vector<std::string>{"SETTINGS_TELL_A_FRIEND", "SETTINGS_CONTACT_US"}));
}

void SettingsViewTest::rateOpensTheConfiguredPageOrSaysItIsNotSetUp() {
    UrlCatcher catcher;
    // https URLs now reach catcher.open instead of a browser.
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    SettingsView* sheet = open();
    // IsolatedHome left no store URL set. The tap therefore opens nothing, posts a popup with the
    // message and still logs the event.
    tapAt(*window_, centreOf(sheet->buttonAt(SettingsView::Rate)));
    QVERIFY(catcher.urls.empty());
    QCOMPARE(posted_, (std::vector<std::string>{"showPopupAndReturnAnswer:Rating Halvane is not set up in this copy of Halvane."}));
    QCOMPARE(events_, (std::vector<std::string>{"SETTINGS_RATE"}));

    qputenv("HALVANE_STORE_URL", "https://example.org/halvane");
    // AppConfiguration reads the environment again, and the same sheet uses the new value on its
    // next tap.
    AppConfiguration::reload();
    tapAt(*window_, centreOf(sheet->buttonAt(SettingsView::Rate)));
    QCOMPARE(int(catcher.urls.size()), 1);
    QCOMPARE(catcher.urls[0], QUrl("https://example.org/halvane"));
    // Nothing but a web page is opened from the configuration.
    qputenv("HALVANE_STORE_URL", "file:///etc/passwd");
    AppConfiguration::reload();
    tapAt(*window_, centreOf(sheet->buttonAt(SettingsView::Rate)));
    // Still only the one URL caught after tapping with the file URL configured.
    QCOMPARE(int(catcher.urls.size()), 1);
    // Unset and reloaded, so no later test sees a store URL.
    qunsetenv("HALVANE_STORE_URL");
    AppConfiguration::reload();
    QDesktopServices::unsetUrlHandler("https");
}

void SettingsViewTest::legalNoticeAndVersion() {
    SettingsView* sheet = open();
    // Only the start and end of the notice are checked.
    QVERIFY(sheet->legalText()->text().startsWith("The film names and lines listed"));
    QVERIFY(sheet->legalText()->text().endsWith("affiliated with Tessvik."));
    const QString version = QString::fromStdString(Paths::version());
    // %1 appears twice in the pattern, and arg fills both places with the same version.
    QCOMPARE(sheet->versionLabel()->text(), QStringLiteral("Version: %1 (%1)").arg(version));
    // The content ends at the version label.
    QCOMPARE(sheet->settingsHolder()->contentSize().height(), sheet->versionLabel()->frame().bottom());
    // Panels start at 135 and follow 22.5 apart.
    std::vector<View*> panels;
    // Panels are taken to be the holder's direct subviews with a corner radius of 8.
    for (View* v : sheet->settingsHolder()->subviews())
        if (v->cornerRadius() == 8) panels.push_back(v);
    QCOMPARE(int(panels.size()), 4);
    QCOMPARE(panels[0]->frame().top(), 135.0);
    for (std::size_t i = 1; i < panels.size(); ++i)
        QCOMPARE(panels[i]->frame().top(), panels[i - 1]->frame().bottom() + 22.5);
    // The first panel's height must be 6 x 45 = 270.
    QCOMPARE(panels[0]->frame().height(), 6 * 45.0);
}

void SettingsViewTest::theKeyboardWalksAndPressesTheRows() {
    grantCamera(false); // "Start camera directly" cannot be pressed: the walk skips it
    SettingsView* sheet = open();
    // -1 means that no row has focus until a key is pressed.
    QCOMPARE(sheet->focusedRow(), -1);
    const bool saveBefore = sheet->switchAt(SettingsView::SaveCameraImage)->isOn();
    // The first Down from no focus lands on the first row.
    pressKey(*window_, Qt::Key_Down);
    QCOMPARE(sheet->focusedRow(), int(SettingsView::HideArticles));
    QVERIFY(!sheet->focusRing()->isHidden());
    // The ring, converted like centreOf, must cover the focused switch.
    const QRectF ring = sheet->focusRing()->convertRectTo(sheet->focusRing()->bounds(), nullptr);
    QVERIFY(ring.contains(centreOf(sheet->switchAt(SettingsView::HideArticles))));
    // With the camera row skipped, three Tabs take focus from the first row to SaveCameraImage.
    for (int n = 0; n < 3; ++n) pressKey(*window_, Qt::Key_Tab);
    QCOMPARE(sheet->focusedRow(), int(SettingsView::SaveCameraImage));
    // Space toggles the focused switch and writes the setting at once, just as a tap does.
    pressKey(*window_, Qt::Key_Space);
    QCOMPARE(sheet->switchAt(SettingsView::SaveCameraImage)->isOn(), !saveBefore);
    QCOMPARE(Settings::getInstance().getSaveCameraImageDirectly(), !saveBefore);
    // On to the buttons; Enter does what a click does.
    pressKey(*window_, Qt::Key_Down);
    pressKey(*window_, Qt::Key_Return);
    // Return on the first button posts the same notification as tapping Tell a friend.
    QCOMPARE(posted_, std::vector<std::string>{"sendSMSMessage"});
    // Up from the first row wraps to the last, which stays in sight.
    for (int n = 0; n < 5; ++n) pressKey(*window_, Qt::Key_Up);
    // Starting from the first button, four Ups pass SaveCameraImage, DontCollectData,
    // ShowYearFirst and HideArticles, with the camera row skipped. The fifth Up wraps to the last
    // row, Contact. Buttons are numbered after all the switches, so that row is SwitchCount +
    // Contact.
    QCOMPARE(sheet->focusedRow(), int(SettingsView::SwitchCount) + int(SettingsView::Contact));
    const QRectF shown = sheet->focusRing()->convertRectTo(sheet->focusRing()->bounds(), nullptr);
    // The whole ring must lie inside the root's bounds.
    QVERIFY(window_->rootView()->bounds().contains(shown));
    // Saved at scale 2 into HALVANE_GRAB_DIR, or into the temporary folder when that variable is
    // unset.
    QVERIFY(window_->savePng(qEnvironmentVariable("HALVANE_GRAB_DIR", QDir::tempPath()) + "/settings_keyboard.png", 2.0));
    pressKey(*window_, Qt::Key_Escape);
    // Escape starts the same close that the back button does.
    QVERIFY(sheet->isClosing());
}

void SettingsViewTest::grabsTheSheet_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void SettingsViewTest::grabsTheSheet() {
    QFETCH(bool, dark);
    // Set before open, because open takes the style from the current appearance.
    Util::setDarkMode(dark);
    // Access is granted in both rows, so the two pictures differ only in appearance.
    grantCamera(true);
    open();
    const QString out = qEnvironmentVariable("HALVANE_GRAB_DIR", QDir::tempPath());
    QVERIFY(window_->savePng(out + (dark ? "/settings_dark.png" : "/settings_light.png"), 2.0));
}

QTEST_MAIN(SettingsViewTest)
#include "SettingsViewTest.moc"
