/*
 * Checks the stock controls under synthetic touches and a manual clock. It drags a slider from a
 * table of press points, and drags a slider that sits inside a sideways-scrollable view. It taps a
 * switch and releases a press outside it, animates and clamps a progress bar, and types into a
 * text field with real key events sent to the window's viewport.
 */
#include "ViewsTestSupport.h"

#include "platform/views/ManualAnimationClock.h"
#include "platform/views/ProgressView.h"
#include "platform/views/ScrollView.h"
#include "platform/views/Slider.h"
#include "platform/views/Switch.h"
#include "platform/views/TextField.h"
#include "platform/views/Window.h"

#include <QLineEdit>
#include <QtTest>

using namespace halvane;

class ControlsTest : public QObject {
    Q_OBJECT
private slots:
    void sliderFollowsADrag_data();
    void sliderFollowsADrag();
    void sliderInsideScrollViewKeepsItsDrag();
    void switchFlipsOnTap();
    void progressAnimates();
    void textFieldTakesTyping();
};

void ControlsTest::sliderFollowsADrag_data()
{
    QTest::addColumn<double>("pressX"); // in the slider, which is 228 wide: travel 14..214
    QTest::addColumn<double>("moveBy");
    QTest::addColumn<double>("expected");
    QTest::addColumn<bool>("continuous");
    // The thumb is centred at x 14 for value 0, so moving 100 of the 200-point travel gives 0.5.
    QTest::newRow("thumb to the middle") << 14.0 << 100.0 << 0.5 << true;
    // Pressing 6 points off centre keeps that offset, so a 50-point move still gives 50 / 200 =
    // 0.25.
    QTest::newRow("thumb grabbed off centre") << 20.0 << 50.0 << 0.25 << true;
    QTest::newRow("past the end") << 14.0 << 400.0 << 1.0 << true;
    // A press on the track at 164 jumps to (164 - 14) / 200 = 0.75, and moving 50 back gives 0.5.
    QTest::newRow("track press jumps") << 164.0 << -50.0 << 0.5 << true;
    // 150 / 200 = 0.75, reported by a single change when the touch ends.
    QTest::newRow("not continuous") << 14.0 << 150.0 << 0.75 << false;
}

void ControlsTest::sliderFollowsADrag()
{
    QFETCH(double, pressX);
    QFETCH(double, moveBy);
    QFETCH(double, expected);
    QFETCH(bool, continuous);
    ManualAnimationClock clock;
    Window window;
    auto* slider = window.rootView()->addSubview(std::make_unique<Slider>(QRectF(20, 100, 228, 40)));
    slider->setContinuous(continuous);
    std::vector<double> seen;
    int ended = 0;
    slider->onValueChanged = [&] { seen.push_back(slider->value()); };
    slider->onTouchEnded = [&] { ++ended; };
    // This is in window coordinates: the slider starts at x 20, and its vertical middle is y 120.
    const QPointF start(20 + pressX, 120);
    test::drag(window, clock, start, start + QPointF(moveBy, 0), 5, 0.25);
    QVERIFY(std::abs(slider->value() - expected) < 1e-9);
    QCOMPARE(ended, 1);
    QVERIFY(!seen.empty());
    QVERIFY(std::abs(seen.back() - expected) < 1e-9);
    // A continuous slider reports during the drag, so at least two changes arrive.
    if (continuous)
        QVERIFY(seen.size() >= 2);
    else
        QCOMPARE(seen.size(), std::size_t(1));
}

void ControlsTest::sliderInsideScrollViewKeepsItsDrag()
{
    ManualAnimationClock clock;
    Window window;
    auto* scroll = window.rootView()->addSubview(std::make_unique<ScrollView>(QRectF(0, 0, 414, 200)));
    scroll->setContentSize(QSizeF(1000, 200));
    auto* slider = scroll->addSubview(std::make_unique<Slider>(QRectF(20, 80, 228, 40)));
    // x 34 is the thumb at value 0. A 100-point horizontal drag takes it to 0.5, even though the
    // 1000-wide content could scroll sideways.
    test::drag(window, clock, QPointF(34, 100), QPointF(134, 100), 10, 0.5);
    QVERIFY(std::abs(slider->value() - 0.5) < 1e-9);
    QCOMPARE(scroll->contentOffset(), QPointF(0, 0));
}

void ControlsTest::switchFlipsOnTap()
{
    ManualAnimationClock clock;
    Window window;
    auto* sw = window.rootView()->addSubview(std::make_unique<Switch>(QPointF(100, 100)));
    QCOMPARE(sw->frame(), QRectF(100, 100, 51, 31));
    int changes = 0;
    sw->onValueChanged = [&] { ++changes; };
    test::tap(window, QPointF(120, 115));
    QVERIFY(sw->isOn());
    QCOMPARE(changes, 1);
    // Press inside the switch, then release at a point outside it.
    test::press(window, QPointF(120, 115));
    test::release(window, QPointF(300, 300)); // lifted outside: no change
    QVERIFY(sw->isOn());
    QCOMPARE(changes, 1);
    // Setting the value in code does not call onValueChanged.
    sw->setOn(false);
    QVERIFY(!sw->isOn());
    QCOMPARE(changes, 1);
}

void ControlsTest::progressAnimates()
{
    ManualAnimationClock clock;
    ProgressView bar(QRectF(0, 0, 200, 2));
    // progress() reports the target at once while the animation runs, and 0.3 s of clock time
    // finishes it.
    bar.setProgress(0.8, true);
    QCOMPARE(bar.progress(), 0.8);
    QVERIFY(bar.isAnimating(ProgressView::ProgressProperty));
    clock.advance(0.3);
    QVERIFY(!bar.isAnimating());
    // Values above 1 clamp to 1.
    bar.setProgress(2.0);
    QCOMPARE(bar.progress(), 1.0);
}

void ControlsTest::textFieldTakesTyping()
{
    ManualAnimationClock clock;
    Window window;
    // Real mouse and key events need a shown, exposed window.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* field = window.rootView()->addSubview(std::make_unique<TextField>(QRectF(20, 100, 300, 40)));
    field->setPlaceholder("Search");
    QString returned;
    field->onReturn = [&] { returned = field->text(); };
    // (100, 120) lies inside the field's frame, which spans x 20..320 and y 100..140.
    QTest::mouseClick(window.viewport(), Qt::LeftButton, {}, QPoint(100, 120));
    QVERIFY(field->isFirstResponder());
    QTest::keyClicks(window.viewport(), "film");
    QTest::keyClick(window.viewport(), Qt::Key_Return);
    QCOMPARE(field->text(), QString("film"));
    QCOMPARE(returned, QString("film"));
    QCOMPARE(field->lineEdit()->placeholderText(), QString("Search"));
    // A touch elsewhere takes the keyboard away.
    test::tap(window, QPointF(200, 400));
    QVERIFY(!field->isFirstResponder());
}

QTEST_MAIN(ControlsTest)
#include "ControlsTest.moc"
