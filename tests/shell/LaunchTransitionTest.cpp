// The launch: the hole closing on the icon and opening on the start screen,
// at set times of a test clock, and what the window shows at each step.
#include <QDir>
#include <QtTest>

#include <cmath>

#include "ShellTestSupport.h"
#include "foundation/Settings.h"
#include "platform/NotificationCenter.h"
#include "platform/views/ImageView.h"
#include "platform/views/Label.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/Window.h"
#include "shell/LaunchTransition.h"
#include "shell/ViewController.h"
#include "widgets/HollowCircleView.h"

using namespace halvane;

namespace {

double outCubic(double t) { return 1.0 + std::pow(t - 1.0, 3.0); }
double inExpo(double t) { return t <= 0.0 ? 0.0 : std::pow(2.0, 10.0 * (t - 1.0)); }

// A start screen that is plainly not the launch colour.
StartScreens blueStartScreen()
{
    StartScreens screens;
    screens.startScreen = [](StartScreens::Kind, const QRectF& bounds) {
        auto view = std::make_unique<View>(bounds);
        view->setBackgroundColor(QColor(20, 60, 200));
        return view;
    };
    return screens;
}

bool near(QRgb a, QColor b, int tolerance = 6)
{
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

// Saves the window's picture when HALVANE_GRAB_DIR names a folder.
void grab(Window& window, const char* name)
{
    const QByteArray dir = qgetenv("HALVANE_GRAB_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    window.savePng(QString::fromLocal8Bit(dir) + "/" + name + ".png", 1.0);
}

} // namespace

class LaunchTransitionTest : public QObject {
    Q_OBJECT
private slots:
    void init() { Dispatch::setBackend(std::make_shared<test::InlineDispatch>()); }
    void cleanup() { Dispatch::setBackend(nullptr); }

    void theHoleClosesOnTheIconAndOpensOnTheStartScreen()
    {
        test::IsolatedHome home;
        ManualAnimationClock clock;
        Window window;
        ViewController root(window, blueStartScreen());
        LaunchTransition* launch = root.launchTransition();
        HollowCircleView* mask = root.launchMask();
        QPointer<ImageView> icon = root.launchIcon();
        View* start = root.startView();
        QVERIFY(launch && mask && icon && start);

        // The mask is a square 1.5 x the screen's height about the centre,
        // its hole as large as itself; the icon is at its natural size.
        QCOMPARE(mask->frame(), QRectF(207 - 672, 448 - 672, 1344, 1344));
        QCOMPARE(launch->openSize(), 1344.0);
        QVERIFY(icon->height() > 0);
        QCOMPARE(icon->center(), QPointF(207, 448));
        const double from = 1.5 * icon->height();
        QCOMPARE(launch->closedFrom(), from);
        QCOMPARE(start->alpha(), 0.0);
        QCOMPARE(mask->getHoleSize(), 1344.0);
        grab(window, "launch-0-start");

        const QColor launchGrey(0xee, 0xee, 0xee);
        QImage picture = window.grabImage(1.0);
        QVERIFY(near(picture.pixel(5, 5), launchGrey));
        QVERIFY(!near(picture.pixel(207, 448), launchGrey, 20)); // the icon

        // Waiting out the delay: nothing moves.
        clock.advance(0.125);
        QCOMPARE(mask->getHoleSize(), 1344.0);
        QCOMPARE(launch->phase(), LaunchTransition::Phase::Closing);

        // Times are binary fractions so the clock lands on them exactly.
        struct Step { double time; double hole; double iconAlpha; };
        const Step closing[] = {
            {0.375, from + (1 - from) * outCubic(0.25), 1.0},
            {0.5, from + (1 - from) * outCubic(0.5), 1.0},
            {0.5625, from + (1 - from) * outCubic(0.625), 1.0},  // 94.7 % closed
            {0.59375, from + (1 - from) * outCubic(0.6875), 0.0}, // 97.0 %: the icon is gone
            {0.6875, from + (1 - from) * outCubic(0.875), 0.0},
        };
        double now = 0.125;
        for (const Step& step : closing) {
            clock.advance(step.time - now);
            now = step.time;
            QVERIFY2(std::abs(mask->getHoleSize() - step.hole) < 1e-6, qPrintable(QString::number(step.time)));
            QCOMPARE(icon->alpha(), step.iconAlpha);
            QCOMPARE(start->alpha(), 0.0);
            if (step.time != 0.375) continue;
            // The icon shows only through the shrinking hole.
            grab(window, "launch-1-closing");
            picture = window.grabImage(1.0);
            const int radius = int(mask->getHoleSize() / 2);
            QVERIFY(radius > 20 && radius < 55);
            QVERIFY(!near(picture.pixel(207, 448), launchGrey, 20));
            QVERIFY(near(picture.pixel(207 + radius + 4, 448), launchGrey));
            QVERIFY(near(picture.pixel(207 + radius + 4, 448 + radius + 4), launchGrey));
        }
        grab(window, "launch-2-iconGone");
        picture = window.grabImage(1.0);
        // Outside the small hole everything is the launch grey, the centre
        // shows what lies below (the icon has gone: the start screen is still
        // transparent, so the root's grey).
        QVERIFY(near(picture.pixel(207 + int(mask->getHoleSize()), 448), launchGrey));

        clock.advance(0.75 - now);
        now = 0.75;
        QCOMPARE(mask->getHoleSize(), 1.0);
        QCOMPARE(launch->phase(), LaunchTransition::Phase::Opening);
        QCOMPARE(start->alpha(), 1.0);
        QVERIFY(!icon || icon->superview() == nullptr);
        grab(window, "launch-3-closed");

        const Step opening[] = {
            {0.75 + 0.15, 1 + 1343 * inExpo(0.25), 0},
            {0.75 + 0.30, 1 + 1343 * inExpo(0.5), 0},
            {0.75 + 0.54, 1 + 1343 * inExpo(0.9), 0},
        };
        for (const Step& step : opening) {
            clock.advance(step.time - now);
            now = step.time;
            QVERIFY2(std::abs(mask->getHoleSize() - step.hole) < 1e-6, qPrintable(QString::number(step.time)));
            if (step.time != 0.75 + 0.30) continue;
            grab(window, "launch-4-opening");
            picture = window.grabImage(1.0);
            const int radius = int(mask->getHoleSize() / 2);
            QVERIFY(radius > 10 && radius < 150);
            QVERIFY(near(picture.pixel(207, 448), QColor(20, 60, 200)));          // inside the hole
            QVERIFY(near(picture.pixel(207 + radius + 20, 448), launchGrey)); // outside it
            QVERIFY(near(picture.pixel(3, 3), launchGrey));
        }
        clock.advance(0.75 + 0.59 - now);
        QCOMPARE(launch->phase(), LaunchTransition::Phase::Opening);
        QVERIFY(root.launchMask() != nullptr);
        clock.advance(0.02);
        QCOMPARE(launch->phase(), LaunchTransition::Phase::Done);
        QCOMPARE(root.launchMask(), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        grab(window, "launch-5-open");
        picture = window.grabImage(1.0);
        for (QPoint p : {QPoint(2, 2), QPoint(207, 448), QPoint(411, 893)})
            QVERIFY(near(picture.pixel(p), QColor(20, 60, 200)));
    }

    // The camera is asked for once the mask is gone, and only when the
    // setting says so.
    void theCameraStartsAtTheEndOnlyWhenAskedFor_data()
    {
        QTest::addColumn<bool>("startCamera");
        QTest::newRow("camera at start") << true;
        QTest::newRow("no camera at start") << false;
    }
    void theCameraStartsAtTheEndOnlyWhenAskedFor()
    {
        QFETCH(bool, startCamera);
        test::IsolatedHome home;
        Settings::getInstance().startCameraDirectlyAtStart(startCamera);
        ManualAnimationClock clock;
        Window window;
        int accessPages = 0;
        StartScreens screens;
        // Camera access was never granted: the access page is what opens.
        screens.cameraAccessView = [&accessPages](const QRectF& bounds) {
            ++accessPages;
            return std::make_unique<View>(bounds);
        };
        int posted = 0;
        int token = 0;
        NotificationCenter::defaultCenter().addObserver(&token, "startTheCamera",
                                                        [&](const Notification&) { ++posted; });
        ViewController root(window, screens);
        clock.advanceFrames(78); // 1.3 s of frames
        QCOMPARE(posted, 0);
        QCOMPARE(accessPages, 0);
        clock.advanceFrames(6);
        QCOMPARE(root.launchTransition()->phase(), LaunchTransition::Phase::Done);
        QCOMPARE(posted, startCamera ? 1 : 0);
        QCOMPARE(accessPages, startCamera ? 1 : 0);
        NotificationCenter::defaultCenter().removeObserver(&token);
    }
};

QTEST_MAIN(LaunchTransitionTest)
#include "LaunchTransitionTest.moc"
