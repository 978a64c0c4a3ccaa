/*
 * Drives a ScrollView with synthetic touches, wheel events and a manual clock. It covers paging,
 * wheel clamping and page turns, rubber-banding past an edge, fling deceleration, a child's touch
 * being cancelled once a drag takes over, and nested scroll views splitting drags by direction.
 * Counter tallies the delegate callbacks, and Recorder logs each touch phase a child receives as
 * one letter. Fixture builds a window with one scroll view plus a settle step that advances the
 * clock so animations can finish before offsets are compared.
 */
#include "ViewsTestSupport.h"

#include "platform/views/ManualAnimationClock.h"
#include "platform/views/ScrollView.h"
#include "platform/views/ScrollViewDelegate.h"
#include "platform/views/Window.h"

#include <QApplication>
#include <QtTest>

#include <cmath>

using namespace halvane;

namespace {

struct Counter : ScrollViewDelegate {
    // Tallies of scroll, drag-begin, drag-end and deceleration-end callbacks.
    int scrolls = 0, begins = 0, ends = 0, settles = 0;
    void scrollViewDidScroll(ScrollView&) override { ++scrolls; }
    void scrollViewWillBeginDragging(ScrollView&) override { ++begins; }
    void scrollViewDidEndDragging(ScrollView&, bool) override { ++ends; }
    void scrollViewDidEndDecelerating(ScrollView&) override { ++settles; }
};

class Recorder : public View {
public:
    using View::View;
    QString log;
    void touchesBegan(const Touch&) override { log += 'b'; }
    void touchesEnded(const Touch&) override { log += 'e'; }
    void touchesCancelled(const Touch&) override { log += 'c'; }
};

// A 300 x 400 scroll view at (50, 100) in a window.
struct Fixture {
    // Declared before the window, so it is constructed first and destroyed last.
    ManualAnimationClock clock;
    Window window;
    ScrollView* scroll;
    Counter counter;
    Fixture(QSizeF content, bool paging)
    {
        scroll = window.rootView()->addSubview(std::make_unique<ScrollView>(QRectF(50, 100, 300, 400)));
        scroll->setContentSize(content);
        scroll->setPagingEnabled(paging);
        scroll->setDelegate(&counter);
    }
    // 90 frames is enough for each snap and bounce here to finish, as the exact offsets checked
    // afterwards show.
    void settle() { clock.advanceFrames(90); }
};

} // namespace

class ScrollViewTest : public QObject {
    Q_OBJECT
private slots:
    void pagingSnaps_data();
    void pagingSnaps();
    void wheelScrollsAndStopsAtEdges();
    void wheelTurnsPages();
    void dragPastEdgeRubberBandsAndBouncesBack();
    void flingDeceleratesAndStaysInside();
    void dragOnChildCancelsItsTouch();
    void nestedScrollViewsShareByDirection();
};

void ScrollViewTest::pagingSnaps_data()
{
    QTest::addColumn<double>("startPage");
    QTest::addColumn<double>("distance"); // finger travel to the left
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("rest");
    QTest::addColumn<double>("expectedPage");
    // Pages are 300 wide in 900 points of content, so a slow drag must pass 150 points to turn a
    // page.
    QTest::newRow("past half, slow") << 0.0 << 170.0 << 1.0 << 0.2 << 1.0;
    QTest::newRow("short of half, slow") << 0.0 << 130.0 << 1.0 << 0.2 << 0.0;
    QTest::newRow("back past half") << 1.0 << -175.0 << 1.0 << 0.2 << 0.0;
    // 60 points in 0.05 s is fast enough to turn the page, although it is short of half.
    QTest::newRow("short flick") << 1.0 << 60.0 << 0.05 << 0.0 << 2.0;
    // Page 2 is the last, so the flick stays there.
    QTest::newRow("flick at the last page") << 2.0 << 80.0 << 0.05 << 0.0 << 2.0;
}

void ScrollViewTest::pagingSnaps()
{
    QFETCH(double, startPage);
    QFETCH(double, distance);
    QFETCH(double, seconds);
    QFETCH(double, rest);
    QFETCH(double, expectedPage);
    Fixture f(QSizeF(900, 400), true);
    f.scroll->setContentOffset(QPointF(startPage * 300, 0));
    // Starts near whichever edge leaves the finger room to travel while staying inside the view's
    // x range of 50..350.
    const QPointF from(distance > 0 ? 330 : 70, 300);
    test::drag(f.window, f.clock, from, from - QPointF(distance, 0), 10, seconds, rest);
    f.settle();
    QCOMPARE(f.scroll->contentOffset(), QPointF(expectedPage * 300, 0));
    QCOMPARE(f.counter.begins, 1);
    QCOMPARE(f.counter.ends, 1);
    QVERIFY(!f.scroll->isDragging());
}

void ScrollViewTest::wheelScrollsAndStopsAtEdges()
{
    Fixture f(QSizeF(300, 1000), false);
    // One notch of 120 delta units scrolls this many points; a negative delta moves further down
    // the content.
    const double notch = QApplication::wheelScrollLines() * 16.0;
    test::wheel(f.window, QPointF(200, 300), QPoint(0, -120));
    QCOMPARE(f.scroll->contentOffset(), QPointF(0, notch));
    test::wheel(f.window, QPointF(200, 300), QPoint(0, 240));
    QCOMPARE(f.scroll->contentOffset(), QPointF(0, 0)); // clamped at the top
    for (int i = 0; i < 40; ++i)
        test::wheel(f.window, QPointF(200, 300), QPoint(0, -120));
    // The largest offset is 1000 of content minus 400 of view height.
    QCOMPARE(f.scroll->contentOffset(), QPointF(0, 600)); // and at the bottom
    // (10, 10) is outside the view at (50, 100), so the event is ignored.
    test::wheel(f.window, QPointF(10, 10), QPoint(0, 120)); // not over it
    QCOMPARE(f.scroll->contentOffset(), QPointF(0, 600));
}

void ScrollViewTest::wheelTurnsPages()
{
    Fixture f(QSizeF(900, 400), true);
    test::wheel(f.window, QPointF(200, 300), QPoint(-120, 0));
    // Two notches, the second arriving during the first turn, move two pages to 600.
    test::wheel(f.window, QPointF(200, 300), QPoint(-120, 0)); // during the turn: adds up
    f.settle();
    QCOMPARE(f.scroll->contentOffset(), QPointF(600, 0));
    // With Shift held, a vertical upward notch acts sideways and goes back one page.
    test::wheel(f.window, QPointF(200, 300), QPoint(0, 120), Qt::ShiftModifier); // shift: sideways
    f.settle();
    QCOMPARE(f.scroll->contentOffset(), QPointF(300, 0));
}

void ScrollViewTest::dragPastEdgeRubberBandsAndBouncesBack()
{
    // Pulls down from the top, then up from the bottom offset of 600.
    for (const double pull : {200.0, -200.0}) {
        Fixture f(QSizeF(300, 1000), false);
        if (pull < 0)
            f.scroll->setContentOffset(QPointF(0, 600));
        const QPointF from(200, 300);
        test::press(f.window, from);
        for (int i = 1; i <= 10; ++i) {
            f.clock.advance(0.05);
            test::move(f.window, from + QPointF(0, pull * i / 10));
        }
        // Past the edge the content follows the finger less and less.
        const double over = pull > 0 ? -f.scroll->contentOffset().y() : f.scroll->contentOffset().y() - 600;
        QVERIFY2(over > 20 && over < 0.55 * 200, qPrintable(QString::number(over)));
        f.clock.advance(0.3);
        test::release(f.window, from + QPointF(0, pull));
        f.clock.advance(0.05);
        const double midway = pull > 0 ? -f.scroll->contentOffset().y() : f.scroll->contentOffset().y() - 600;
        // 0.05 s after release, the content is partway back, between the edge and its furthest
        // stretch.
        QVERIFY(midway > 0 && midway < over);
        f.settle();
        QCOMPARE(f.scroll->contentOffset(), QPointF(0, pull > 0 ? 0 : 600));
        QCOMPARE(f.counter.settles, 1);
    }
}

void ScrollViewTest::flingDeceleratesAndStaysInside()
{
    Fixture f(QSizeF(300, 5000), false);
    // 100 points in 0.05 s releases at about 2000 points per second.
    test::drag(f.window, f.clock, QPointF(200, 450), QPointF(200, 350), 5, 0.05);
    const double atRelease = f.scroll->contentOffset().y();
    QVERIFY(std::abs(atRelease - 90) < 1); // 100 moved, less the touch slop
    QVERIFY(f.scroll->isDecelerating());
    f.clock.advanceFrames(6);
    const double early = f.scroll->contentOffset().y();
    QVERIFY(early > atRelease);
    f.clock.advanceFrames(600);
    const double end = f.scroll->contentOffset().y();
    // About v / (1 - rate) / 1000 further: 2000 pt/s coasts some 1000 points.
    QVERIFY2(end > atRelease + 600 && end <= 4600, qPrintable(QString::number(end)));
    QVERIFY(!f.scroll->isDecelerating());
    QCOMPARE(f.counter.settles, 1);
    // A touch on moving content stops it where it is.
    test::drag(f.window, f.clock, QPointF(200, 450), QPointF(200, 350), 5, 0.05);
    f.clock.advanceFrames(3);
    // A press three frames into a new fling freezes the offset for the next 30 frames.
    test::press(f.window, QPointF(200, 300));
    const double stopped = f.scroll->contentOffset().y();
    f.clock.advanceFrames(30);
    QCOMPARE(f.scroll->contentOffset().y(), stopped);
    test::release(f.window, QPointF(200, 300));
}

void ScrollViewTest::dragOnChildCancelsItsTouch()
{
    Fixture f(QSizeF(300, 1000), false);
    auto* child = f.scroll->addSubview(std::make_unique<Recorder>(QRectF(0, 0, 300, 200)));
    // Window (100, 150) is scroll-view point (50, 50), inside the child's 200-point height, so the
    // child logs a begin and an end.
    test::tap(f.window, QPointF(100, 150));
    QCOMPARE(child->log, QString("be"));
    // The drag also starts on the child. Once the scroll view takes over, the child logs a cancel
    // instead of an end.
    test::drag(f.window, f.clock, QPointF(100, 250), QPointF(100, 150), 10, 0.5, 0.2);
    QCOMPARE(child->log, QString("bebc"));
    QCOMPARE(f.scroll->contentOffset(), QPointF(0, 90));
}

void ScrollViewTest::nestedScrollViewsShareByDirection()
{
    Fixture f(QSizeF(600, 400), true);
    // A vertical inner view sits inside an outer pager whose 600 x 400 content scrolls only
    // sideways.
    auto* inner = f.scroll->addSubview(std::make_unique<ScrollView>(QRectF(0, 0, 300, 400)));
    inner->setContentSize(QSizeF(300, 2000));
    // A 200-point upward drag goes to the inner view, which stops at 190 after 10 points of slop.
    test::drag(f.window, f.clock, QPointF(200, 450), QPointF(200, 250), 10, 0.5, 0.2);
    f.settle();
    QCOMPARE(inner->contentOffset(), QPointF(0, 190));
    QCOMPARE(f.scroll->contentOffset(), QPointF(0, 0));
    // A 200-point leftward drag with 10 points of vertical drift goes to the outer pager, which
    // turns one page; the inner offset is unchanged.
    test::drag(f.window, f.clock, QPointF(300, 300), QPointF(100, 310), 10, 0.5, 0.2);
    f.settle();
    QCOMPARE(f.scroll->contentOffset(), QPointF(300, 0));
    QCOMPARE(inner->contentOffset(), QPointF(0, 190));
}

QTEST_MAIN(ScrollViewTest)
#include "ScrollViewTest.moc"
