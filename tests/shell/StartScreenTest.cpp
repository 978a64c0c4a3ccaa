// Which screen the root starts on, for the three settings cases, and the
// photo access page giving way to the photo screen.
#include <QDir>
#include <QtTest>

#include "ShellTestSupport.h"
#include "foundation/Settings.h"
#include "foundation/Util.h"
#include "platform/NotificationCenter.h"
#include "platform/photos/LibraryAuthorization.h"
#include "platform/views/Label.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/Window.h"
#include "shell/ViewController.h"

using namespace halvane;
using Kind = StartScreens::Kind;
// Kind has to be a registered metatype before it can be a QTest data column.
Q_DECLARE_METATYPE(halvane::StartScreens::Kind)

namespace {

// Start screens that say which kind they are by their tag.
StartScreens taggedScreens(std::vector<Kind>* made)
{
    StartScreens screens;
    // Each request is recorded in made, and the view is tagged 100 + kind. For example, Main gives
    // the tag 100 + int(Kind::Main), so a test can tell which screen is showing.
    screens.startScreen = [made](Kind kind, const QRectF& bounds) {
        made->push_back(kind);
        auto view = std::make_unique<View>(bounds);
        view->setTag(100 + int(kind));
        return view;
    };
    return screens;
}

void answerLibraryQuestion(LibraryAccessAnswer::Choice choice)
{
    // The prompt replies at once with the chosen answer. It is removed after the single request,
    // so no later request is answered automatically.
    LibraryAuthorization::setPrompt([choice](std::function<void(LibraryAccessAnswer)> reply) {
        LibraryAccessAnswer answer;
        answer.choice = choice;
        reply(answer);
    });
    LibraryAuthorization::requestAuthorization({});
    LibraryAuthorization::setPrompt({});
}

// Depth-first search that returns the first Label found, or null when there is none.
Label* findLabel(View* view)
{
    if (auto* label = qobject_cast<Label*>(view)) return label;
    for (View* child : view->subviews())
        if (Label* found = findLabel(child)) return found;
    return nullptr;
}

} // namespace

class StartScreenTest : public QObject {
    Q_OBJECT
private slots:
    // With inline dispatch, start-up work has run by the time the controller's constructor
    // returns. Delayed tasks are only collected and never run.
    void init() { Dispatch::setBackend(std::make_shared<test::InlineDispatch>()); }
    void cleanup() { Dispatch::setBackend(nullptr); }

    void theChoice_data()
    {
        QTest::addColumn<bool>("hideEditorial");
        QTest::addColumn<int>("libraryAnswer"); // -1 never asked, else the choice
        QTest::addColumn<Kind>("expected");
        // With articles shown the start is Editorial, whatever the answer. With articles hidden it
        // is PhotoAccess until the library question has been asked, then Main whether access was
        // allowed or refused.
        QTest::newRow("articles, never asked") << false << -1 << Kind::Editorial;
        QTest::newRow("articles, allowed") << false << int(LibraryAccessAnswer::Choice::Allow) << Kind::Editorial;
        QTest::newRow("photos, never asked") << true << -1 << Kind::PhotoAccess;
        QTest::newRow("photos, allowed") << true << int(LibraryAccessAnswer::Choice::Allow) << Kind::Main;
        QTest::newRow("photos, refused") << true << int(LibraryAccessAnswer::Choice::DontAllow) << Kind::Main;
    }
    void theChoice()
    {
        QFETCH(bool, hideEditorial);
        QFETCH(int, libraryAnswer);
        QFETCH(Kind, expected);
        // A new home for each row, created before the setting is written, so each row starts from
        // fresh settings.
        test::IsolatedHome home;
        Settings::getInstance().setHideEditorialAtStart(hideEditorial);
        if (libraryAnswer >= 0) answerLibraryQuestion(LibraryAccessAnswer::Choice(libraryAnswer));

        ManualAnimationClock clock;
        Window window;
        std::vector<Kind> made;
        // The screen is chosen while the controller is built, so made must hold exactly one kind.
        ViewController root(window, taggedScreens(&made));
        QCOMPARE(root.startScreen(), expected);
        QCOMPARE(made, std::vector<Kind> {expected});
        QVERIFY(root.startView());
        QCOMPARE(root.startView()->tag(), 100 + int(expected));
        QCOMPARE(root.startView()->frame(), QRectF(0, 0, 414, 896));
        // The start view begins fully transparent.
        QCOMPARE(root.startView()->alpha(), 0.0);
        // The static chooser, given only whether the question was asked, must agree with what the
        // controller chose.
        QCOMPARE(ViewController::chooseStartScreen(hideEditorial, libraryAnswer >= 0), expected);
    }

    void thePhotoAccessPageGivesWayToThePhotoScreen()
    {
        test::IsolatedHome home;
        Settings::getInstance().setHideEditorialAtStart(true);
        ManualAnimationClock clock;
        Window window;
        std::vector<Kind> made;
        ViewController root(window, taggedScreens(&made));
        // 90 frames let start-up animations run before the page is checked.
        clock.advanceFrames(90);
        QPointer<View> page = root.startView();
        QCOMPARE(page->tag(), 100 + int(Kind::PhotoAccess));

        // The notification replaces the access page with the main screen at full window size,
        // under the root's view.
        NotificationCenter::defaultCenter().post("allowToUsePhotos");
        QCOMPARE(root.startScreen(), Kind::Main);
        QCOMPARE(made, (std::vector<Kind> {Kind::PhotoAccess, Kind::Main}));
        QCOMPARE(root.startView()->tag(), 100 + int(Kind::Main));
        QCOMPARE(root.startView()->frame(), QRectF(0, 0, 414, 896));
        QCOMPARE(root.startView()->superview(), root.view());
        // The old page is either deleted, which nulls the QPointer, or detached.
        QVERIFY(!page || page->superview() == nullptr);
        // Heard once: a second post makes no further screen.
        NotificationCenter::defaultCenter().post("allowToUsePhotos");
        // Still two screens made, so the second post built nothing more.
        QCOMPARE(made.size(), size_t(2));
    }

    // Given no screens, the root starts on the program's own.
    void theProgramsOwnScreensByDefault()
    {
        test::IsolatedHome home;
        ManualAnimationClock clock;
        Window window;
        // Built without a StartScreens argument.
        ViewController root(window);
        clock.advanceFrames(90);
        QVERIFY(root.startView());
        QCOMPARE(QString::fromLatin1(root.startView()->metaObject()->className()),
                 QStringLiteral("halvane::MainEditorialView"));
        // The start view must not show the placeholder text, if it contains any label at all.
        QVERIFY(!findLabel(root.startView()) || !findLabel(root.startView())->text().contains("not built yet"));
        const QByteArray dir = qgetenv("HALVANE_GRAB_DIR");
        // A picture is saved only when HALVANE_GRAB_DIR is set, creating the folder first.
        if (!dir.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(dir));
            window.savePng(QString::fromLocal8Bit(dir) + "/start-default.png", 2.0);
        }
    }

    void theScreenMetricsComeFromTheWindow()
    {
        test::IsolatedHome home;
        ManualAnimationClock clock;
        // A 390 x 844 window, so the expected metrics differ from the 414 x 896 used elsewhere.
        Window window(QSize(390, 844));
        ViewController root(window);
        QCOMPARE(Util::getScreenWidth(), 390.0);
        QCOMPARE(Util::getScreenHeight(), 844.0);
        QCOMPARE(Util::getScreenScale(), window.devicePixelRatioF());
        // The launch mask is one and a half screen heights tall, 1.5 x 844 = 1266.
        QCOMPARE(root.launchMask()->frame().height(), 1.5 * 844);
    }

    // The safe inset is written to the settings only when it changes.
    void theSafeInsetIsStoredOnlyWhenItChanges()
    {
        test::IsolatedHome home;
        ManualAnimationClock clock;
        Window window;
        ViewController root(window);
        double inset = 20;
        // Replaces the window's safe inset with a value the test controls through inset.
        root.setSafeInsetProviderForTesting([&inset] { return inset; });
        Settings& settings = Settings::getInstance();
        root.viewDidLayoutSubviews();
        QCOMPARE(settings.getInsetHeight(), 20.0);
        // Changed behind the controller's back: an unchanged inset is not written again.
        settings.setInsetHeight(5);
        root.viewDidLayoutSubviews();
        // Still 5, because the provider returns 20 again, the value last written, so nothing is
        // written.
        QCOMPARE(settings.getInsetHeight(), 5.0);
        inset = 34;
        root.viewDidLayoutSubviews();
        QCOMPARE(settings.getInsetHeight(), 34.0);
        // The screen model takes the new inset as well.
        QCOMPARE(Util::getScreenModel().safeInset, 34.0);
    }
};

QTEST_MAIN(StartScreenTest)
#include "StartScreenTest.moc"
