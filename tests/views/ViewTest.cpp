/*
 * Checks View geometry, the implicit animations started by View::animate, Tween, hit testing,
 * touch routing and point conversion. Each animation test creates a ManualAnimationClock first and
 * then advances it by hand, so drawn values are read at exact times. A change made inside an
 * animation block moves the model value at once. The presented value, which is what gets drawn,
 * follows the clock from the old value to the new one. Touch tests go through a Window with the
 * helpers from ViewsTestSupport, so hit testing and touch tracking are exercised the way real
 * mouse input reaches them.
 */
#include "ViewsTestSupport.h"

#include "platform/views/ManualAnimationClock.h"
#include "platform/views/Tween.h"
#include "platform/views/View.h"
#include "platform/views/Window.h"

#include <QPointer>
#include <QtTest>

#include <cmath>

using namespace halvane;

namespace {

// Records the touches it gets, by phase.
class Recorder : public View {
public:
    using View::View;
    // One letter per callback in arrival order, so "bme" reads as began, moved, ended.
    QString log;
    void touchesBegan(const Touch&) override { log += 'b'; }
    void touchesMoved(const Touch&) override { log += 'm'; }
    void touchesEnded(const Touch&) override { log += 'e'; }
    void touchesCancelled(const Touch&) override { log += 'c'; }
};

// Straight-line blend: with a = 100, b = 200 and t = 0.25 the result is 125. It turns a curve's
// progress into an expected frame edge.
double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

} // namespace

class ViewTest : public QObject {
    Q_OBJECT
private slots:
    void frameCenterAndBounds();
    void animateInterpolatesFrameAndAlpha_data();
    void animateInterpolatesFrameAndAlpha();
    void replacedAnimationCompletesOnceUnfinished();
    void delayedAnimationHoldsTheOldValue();
    void blockWithoutChangesCompletesWhenTimeIsUp();
    void directSetCutsAnimationShort();
    void coloursAndTransformInterpolate();
    void tweenFollowsItsCurve();
    void hitTestReachesChildOutsideBounds();
    void touchesGoToFrontMostView();
    void removedViewIsDeletedUnlessReadded();
    void convertsPointsBetweenViews();
};

// The centre is the origin plus half the size: (10 + 50, 20 + 25) = (60, 45). Bounds always start
// at the local origin, and setting the centre keeps the size.
void ViewTest::frameCenterAndBounds()
{
    View v(QRectF(10, 20, 100, 50));
    QCOMPARE(v.center(), QPointF(60, 45));
    QCOMPARE(v.frame(), QRectF(10, 20, 100, 50));
    QCOMPARE(v.bounds(), QRectF(0, 0, 100, 50));
    v.setCenter(QPointF(0, 0));
    QCOMPARE(v.frame(), QRectF(-50, -25, 100, 50));
    // A turned view's frame is the box around it.
    v.setViewTransform(ViewTransform::rotated(M_PI / 2));
    // toSize rounds, so the tiny floating error from the quarter turn does not break the 50 x 100
    // comparison.
    QCOMPARE(v.frame().size().toSize(), QSize(50, 100));
}

// Each row gives the elapsed fraction t and the progress the named curve should reach at t. For
// example, OutCubic at 0.25 is 1 + (-0.75)^3 = 0.578125, InOutQuad at 0.25 is 2 * 0.0625 = 0.125,
// and the InExpo row is 2^-5 - 0.001 = 0.03025.
void ViewTest::animateInterpolatesFrameAndAlpha_data()
{
    // The curve type is stored as an int and cast back to QEasingCurve::Type when it is fetched.
    QTest::addColumn<int>("curve");
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("progress");
    const double q = 0.25;
    QTest::newRow("linear quarter") << int(QEasingCurve::Linear) << q << q;
    QTest::newRow("out cubic quarter") << int(QEasingCurve::OutCubic) << q << 1 + std::pow(q - 1, 3);
    QTest::newRow("in cubic half") << int(QEasingCurve::InCubic) << 0.5 << 0.125;
    QTest::newRow("out quad half") << int(QEasingCurve::OutQuad) << 0.5 << 0.5 * (2 - 0.5);
    QTest::newRow("in out quad quarter") << int(QEasingCurve::InOutQuad) << q << 2 * q * q;
    QTest::newRow("in expo half") << int(QEasingCurve::InExpo) << 0.5 << std::pow(2.0, 10 * (0.5 - 1)) - 0.001;
}

void ViewTest::animateInterpolatesFrameAndAlpha()
{
    QFETCH(int, curve);
    QFETCH(double, t);
    QFETCH(double, progress);
    ManualAnimationClock clock;
    Window window;
    // The view sits under the window's root view, so mapToScene and opacity reflect the item the
    // window draws.
    auto* v = window.rootView()->addSubview(std::make_unique<View>(QRectF(0, 0, 100, 100)));
    int completions = 0;
    bool finished = false;
    // Arguments in order: a duration of 2 s, no delay, the curve, the block of changes, and a
    // completion that receives whether the animation ran to its end.
    View::animate(2.0, 0.0, QEasingCurve(QEasingCurve::Type(curve)),
        [&] {
            v->setFrame(QRectF(100, 200, 200, 50));
            v->setAlpha(0.0);
        },
        [&](bool f) {
            ++completions;
            finished = f;
        });
    // The model is at the end at once; the drawing has not moved yet.
    QCOMPARE(v->frame(), QRectF(100, 200, 200, 50));
    QCOMPARE(v->alpha(), 0.0);
    QCOMPARE(v->presentedFrame(), QRectF(0, 0, 100, 100));

    // Advancing by 2 * t of the 2 s duration makes the elapsed fraction t. In the linear row, 0.5
    // s gives progress 0.25 and an expected frame of (25, 50, 125 x 87.5).
    clock.advance(2.0 * t);
    const QRectF expected(lerp(0, 100, progress), lerp(0, 200, progress), lerp(100, 200, progress),
        lerp(100, 50, progress));
    const QRectF drawn = v->presentedFrame();
    // Each edge may be off by less than 0.05. On failure the message prints the drawn rectangle.
    QVERIFY2(std::abs(drawn.x() - expected.x()) < 0.05 && std::abs(drawn.y() - expected.y()) < 0.05
            && std::abs(drawn.width() - expected.width()) < 0.05
            && std::abs(drawn.height() - expected.height()) < 0.05,
        qPrintable(QString("drawn %1,%2 %3x%4").arg(drawn.x()).arg(drawn.y()).arg(drawn.width()).arg(drawn.height())));
    // What Qt draws agrees: the item's corner and opacity.
    const QPointF corner = v->mapToScene(v->presentedBounds().topLeft());
    QVERIFY(std::abs(corner.x() - expected.x()) < 0.05 && std::abs(corner.y() - expected.y()) < 0.05);
    // Alpha runs from 1 to 0, so the item's opacity should be 1 - progress.
    QVERIFY(std::abs(v->opacity() - (1.0 - progress)) < 0.001);
    QCOMPARE(completions, 0);

    // A further 2 s goes past the end. The drawn values then equal the targets exactly, and the
    // completion has run once with true.
    clock.advance(2.0);
    QCOMPARE(v->presentedFrame(), QRectF(100, 200, 200, 50));
    QCOMPARE(v->presentedAlpha(), 0.0);
    QCOMPARE(completions, 1);
    QVERIFY(finished);
    // Later frames must not call the completion a second time.
    clock.advanceFrames(10);
    QCOMPARE(completions, 1);
}

// The centre starts at (5, 5). Halfway along a linear move to (105, 5) it is at (55, 5). A second
// animation on the same view then takes over from that drawn point, and the first one's completion
// runs once and reports that it did not finish.
void ViewTest::replacedAnimationCompletesOnceUnfinished()
{
    ManualAnimationClock clock;
    View v(QRectF(0, 0, 10, 10));
    int first = 0, second = 0;
    bool firstFinished = true, secondFinished = false;
    View::animate(1.0, 0.0, QEasingCurve(QEasingCurve::Linear), [&] { v.setCenter(QPointF(105, 5)); },
        [&](bool f) { ++first; firstFinished = f; });
    clock.advance(0.5);
    const QPointF halfway = v.presentedCenter();
    QCOMPARE(halfway, QPointF(55, 5));
    View::animate(1.0, 0.0, QEasingCurve(QEasingCurve::Linear), [&] { v.setCenter(QPointF(55, 105)); },
        [&](bool f) { ++second; secondFinished = f; });
    // The new animation starts where the drawing is: no jump.
    QCOMPARE(v.presentedCenter(), halfway);
    clock.advance(0.5);
    QCOMPARE(first, 1);
    QVERIFY(!firstFinished);
    // After half of the second second, the drawing is halfway from (55, 5) to (55, 105), which is
    // (55, 55).
    QCOMPARE(v.presentedCenter(), QPointF(55, 55));
    clock.advance(0.6);
    QCOMPARE(v.presentedCenter(), QPointF(55, 105));
    clock.advanceFrames(5);
    QCOMPARE(first, 1);
    QCOMPARE(second, 1);
    QVERIFY(secondFinished);
}

// With a 0.5 s delay, alpha is still 1 at 0.25 s. At 0.75 s the animation is 0.25 s into its 0.5 s
// run, so alpha is 0.5.
void ViewTest::delayedAnimationHoldsTheOldValue()
{
    ManualAnimationClock clock;
    View v(QRectF(0, 0, 10, 10));
    View::animate(0.5, 0.5, QEasingCurve(QEasingCurve::Linear), [&] { v.setAlpha(0.0); });
    clock.advance(0.25);
    QCOMPARE(v.presentedAlpha(), 1.0);
    clock.advance(0.5);
    QCOMPARE(v.presentedAlpha(), 0.5);
}

// An empty block still completes after delay plus duration, 0.2 + 0.3 = 0.5 s: nothing has run at
// 0.4 s, and it is done by 0.6 s. Adding 100 for false makes an unfinished report show up as a
// wrong count.
void ViewTest::blockWithoutChangesCompletesWhenTimeIsUp()
{
    ManualAnimationClock clock;
    int done = 0;
    View::animate(0.3, 0.2, QEasingCurve(QEasingCurve::Linear), [] {}, [&](bool f) { done += f ? 1 : 100; });
    clock.advance(0.4);
    QCOMPARE(done, 0);
    clock.advance(0.2);
    QCOMPARE(done, 1);
}

void ViewTest::directSetCutsAnimationShort()
{
    ManualAnimationClock clock;
    View v(QRectF(0, 0, 10, 10));
    int done = 0;
    bool finished = true;
    // This overload takes only a duration, the block and a completion.
    View::animate(1.0, [&] { v.setAlpha(0.0); }, [&](bool f) { ++done; finished = f; });
    clock.advance(0.3);
    // A direct set during the animation moves the drawing to the new value at once and stops the
    // animation. The completion reports false once the clock steps again.
    v.setAlpha(0.8);
    QCOMPARE(v.presentedAlpha(), 0.8);
    QVERIFY(!v.isAnimating());
    clock.advance(0.01);
    QCOMPARE(done, 1);
    QVERIFY(!finished);
}

// Colours blend channel by channel. Red stays at 255 and alpha goes from 0 towards 255, so halfway
// gives about 127.5, which is why 128 is checked within 1.
void ViewTest::coloursAndTransformInterpolate()
{
    ManualAnimationClock clock;
    View v(QRectF(0, 0, 10, 10));
    v.setBackgroundColor(QColor(255, 0, 0, 0));
    View::animate(1.0, 0.0, QEasingCurve(QEasingCurve::Linear), [&] {
        v.setBackgroundColor(QColor(255, 0, 0, 255));
        v.setViewTransform(ViewTransform {M_PI, 2.0, 2.0, 0, 0});
    });
    clock.advance(0.5);
    // From clear red to red stays red all the way; only the alpha moves.
    const QColor c = v.presentedBackgroundColor();
    QCOMPARE(c.red(), 255);
    QCOMPARE(c.green(), 0);
    QVERIFY(std::abs(c.alpha() - 128) <= 1);
    // Halfway through, rotation has gone from 0 to pi/2 and scaleX from 1 to 1.5.
    QVERIFY(std::abs(v.presentedTransform().rotation - M_PI / 2) < 1e-9);
    QVERIFY(std::abs(v.presentedTransform().scaleX - 1.5) < 1e-9);
}

// OutCubic at half time gives 1 + (-0.5)^3 = 0.875, so x = -300 + 400 * 0.875 = 50. Restarting
// from that point towards -300 with InCubic gives 0.125 at half time, so x = 50 - 350 * 0.125 =
// 6.25. The final 0.3 s step passes the end.
void ViewTest::tweenFollowsItsCurve()
{
    ManualAnimationClock clock;
    Tween tween;
    QPointF last;
    int done = 0;
    tween.start(QPointF(-300, 45), QPointF(100, 45), 0.5, QEasingCurve(QEasingCurve::OutCubic),
        [&](QPointF p) { last = p; }, [&] { ++done; });
    clock.advance(0.25);
    QVERIFY(std::abs(last.x() - (-300 + 400 * (1 + std::pow(0.5 - 1, 3)))) < 1e-6);
    tween.start(last, QPointF(-300, 45), 0.5, QEasingCurve(QEasingCurve::InCubic), [&](QPointF p) { last = p; },
        [&] { ++done; });
    const double from = last.x();
    clock.advance(0.25);
    QVERIFY(std::abs(last.x() - (from + (-300 - from) * 0.125)) < 1e-6);
    clock.advance(0.3);
    QCOMPARE(last, QPointF(-300, 45));
    QCOMPARE(done, 1); // the first, restarted, never finished
    QVERIFY(!tween.isRunning());
}

// The parent covers (100..150, 100..150) in root coordinates. The child, placed at the parent's
// local (60, 0), covers (160..190, 100..130) and lies wholly outside the parent. The point (175,
// 115) still reaches the child while the parent does not clip.
void ViewTest::hitTestReachesChildOutsideBounds()
{
    View root(QRectF(0, 0, 400, 400));
    auto* parent = root.addSubview(std::make_unique<View>(QRectF(100, 100, 50, 50)));
    auto* child = parent->addSubview(std::make_unique<View>(QRectF(60, 0, 30, 30))); // right of the parent
    const QPointF onChild(175, 115);
    QCOMPARE(root.hitTest(onChild), child);
    QCOMPARE(root.hitTest(QPointF(120, 120)), parent);

    parent->setClipsToBounds(true);
    QCOMPARE(root.hitTest(onChild), &root);
    parent->setClipsToBounds(false);

    // A disabled, fully transparent or hidden child is skipped. The point is not on the parent
    // either, so the root answers.
    child->setUserInteractionEnabled(false);
    QCOMPARE(root.hitTest(onChild), &root);
    child->setUserInteractionEnabled(true);
    child->setAlpha(0.0);
    QCOMPARE(root.hitTest(onChild), &root);
    child->setAlpha(1.0);
    child->setHidden(true);
    QCOMPARE(root.hitTest(onChild), &root);
    child->setHidden(false);
    // Turned children are hit where they are drawn.
    parent->setViewTransform(ViewTransform::rotated(M_PI));
    QCOMPARE(root.hitTest(onChild), &root);
    QCOMPARE(root.hitTest(QPointF(75, 135)), child); // turned about the parent's centre
}

// The point (120, 120) lies on both siblings, and the one added later is in front. After
// bringSubviewToFront, back is last in subviews and receives the touch. Moves outside every view
// stay with the view that got the touch began.
void ViewTest::touchesGoToFrontMostView()
{
    ManualAnimationClock clock;
    Window window;
    auto* back = window.rootView()->addSubview(std::make_unique<Recorder>(QRectF(50, 50, 100, 100)));
    auto* front = window.rootView()->addSubview(std::make_unique<Recorder>(QRectF(100, 100, 100, 100)));
    // In root coordinates, back's local (-40, -40) is (10..40, 10..40), beyond back's own corner,
    // yet a tap at (20, 20) still reaches this child.
    auto* outside = back->addSubview(std::make_unique<Recorder>(QRectF(-40, -40, 30, 30)));
    test::tap(window, QPointF(120, 120));
    QCOMPARE(front->log, QString("be"));
    QCOMPARE(back->log, QString());

    window.rootView()->bringSubviewToFront(back);
    QCOMPARE(window.rootView()->subviews().back(), back);
    test::press(window, QPointF(120, 120));
    test::move(window, QPointF(300, 300)); // the touch stays with its view
    test::release(window, QPointF(300, 300));
    QCOMPARE(back->log, QString("bme"));
    QCOMPARE(front->log, QString("be"));

    test::tap(window, QPointF(20, 20)); // the child beyond its parent's corner
    QCOMPARE(outside->log, QString("be"));
    QCOMPARE(back->log, QString("bme"));
}

// Deletion of a removed view waits for the event loop. A view that is added again before posted
// events run survives; the other one is gone after sendPostedEvents and processEvents.
void ViewTest::removedViewIsDeletedUnlessReadded()
{
    View root(QRectF(0, 0, 100, 100));
    QPointer<View> gone = root.addSubview(new View(QRectF(0, 0, 10, 10)));
    QPointer<View> moved = root.addSubview(new View(QRectF(0, 0, 10, 10)));
    auto* other = root.addSubview(new View(QRectF(0, 0, 50, 50)));
    gone->removeFromSuperview();
    moved->removeFromSuperview();
    other->addSubview(moved);
    QCOMPARE(root.subviews().size(), std::size_t(1));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(gone.isNull());
    QVERIFY(!moved.isNull());
    QCOMPARE(moved->superview(), other);
}

// c's origin in root is a's plus its own: (15, 25). Its local (1, 1) is root (16, 26), and minus
// b's origin (200, 100) that is (-184, -74).
void ViewTest::convertsPointsBetweenViews()
{
    View root(QRectF(0, 0, 400, 400));
    auto* a = root.addSubview(std::make_unique<View>(QRectF(10, 20, 100, 100)));
    auto* b = root.addSubview(std::make_unique<View>(QRectF(200, 100, 50, 50)));
    auto* c = a->addSubview(std::make_unique<View>(QRectF(5, 5, 10, 10)));
    QCOMPARE(c->convertPointTo(QPointF(1, 1), b), QPointF(10 + 5 + 1 - 200, 20 + 5 + 1 - 100));
    QCOMPARE(b->convertPointFrom(QPointF(1, 1), c), QPointF(-184, -74));
    // A bounds origin of (0, 30) shifts a's content up by 30. So c's local (0, 0) becomes a's
    // local (5, 5), then (5, -25) after the scroll, then root (15, -5).
    a->setBounds(QRectF(0, 30, 100, 100)); // scrolled by 30
    QCOMPARE(c->convertPointTo(QPointF(0, 0), &root), QPointF(15, -5));
}

QTEST_MAIN(ViewTest)
#include "ViewTest.moc"
