/*
 * Renders CircleView and HollowCircleView inside a Window, grabs the image and samples pixels to
 * check geometry and colour. The root is painted `ground` and the hollow mask's outside is painted
 * `overlay`, so every sampled pixel should match one of the two. pixelAt takes window points and
 * near allows a tolerance, both from WidgetsTestSupport. Model-only checks of hole size and hole
 * rectangle need no window.
 */
#include "WidgetsTestSupport.h"

#include "platform/views/ManualAnimationClock.h"
#include "platform/views/Window.h"
#include "widgets/CircleView.h"
#include "widgets/HollowCircleView.h"
#include "widgets/WidgetStyle.h"

#include <QtTest>

using namespace halvane;
using test::near;
using test::pixelAt;

namespace {
// Two colours far enough apart that near never confuses them.
const QColor ground(200, 30, 40);
const QColor overlay(0x28, 0x23, 0x26);
} // namespace

class CircleViewTest : public QObject {
    Q_OBJECT
private slots:
    void dotIsHalfTheViewAndCentred();
    void hollowStartsClosedInAlmostBlack();
    void holePixels_data();
    void holePixels();
    void holeLargerThanTheViewIsTheInscribedEllipse();
};

// The dot is half of the 40 x 40 view and centred, giving the local rectangle (10, 10, 20, 20). In
// the window its centre is (30, 30) with radius 10. (22, 30) is 8 from the centre; (17, 30) is 13
// away; (21, 21) is about 12.7 away, inside the dot's square but off the disc.
void CircleViewTest::dotIsHalfTheViewAndCentred()
{
    ManualAnimationClock clock;
    Window window(QSize(100, 100));
    window.rootView()->setBackgroundColor(ground);
    auto* dot = window.rootView()->addSubview(std::make_unique<CircleView>(QRectF(10, 10, 40, 40)));
    QCOMPARE(dot->dotRect(), QRectF(10, 10, 20, 20));

    QImage img = window.grabImage(1.0);
    QVERIFY(near(pixelAt(img, 30, 30), Qt::white));   // centre
    QVERIFY(near(pixelAt(img, 22, 30), Qt::white));   // inside the radius of 10
    QVERIFY(near(pixelAt(img, 17, 30), ground));      // beyond it, still in the view
    QVERIFY(near(pixelAt(img, 21, 21), ground));      // the dot's square corner

    dot->setColor(QColor(0, 120, 255));
    dot->setStrokeColor(QColor(255, 255, 0));
    // At scale 4, the point (30, 20.1) sits just inside the top of the disc, where the stroke is
    // drawn. The wider tolerance of 60 allows for edge blending.
    img = window.grabImage(4.0);
    QVERIFY(near(pixelAt(img, 30, 30), QColor(0, 120, 255)));
    QVERIFY(near(pixelAt(img, 30, 20.1), QColor(255, 255, 0), 60)); // on the outline at the top
}

// A hole of 30 in a 50 x 50 view is centred at (10, 10). A negative value clamps to 0.
void CircleViewTest::hollowStartsClosedInAlmostBlack()
{
    HollowCircleView mask(QRectF(0, 0, 50, 50));
    QCOMPARE(mask.getHoleSize(), 0.0);
    QCOMPARE(mask.outsideColor(), WidgetStyle::almostBlack());
    QVERIFY(mask.holeRect().isEmpty());
    mask.forceUpdateInValue(30);
    QCOMPARE(mask.getHoleSize(), 30.0);
    QCOMPARE(mask.holeRect(), QRectF(10, 10, 30, 30));
    mask.forceUpdateInValue(-4);
    QCOMPARE(mask.getHoleSize(), 0.0);
}

// With diameter 100 (radius 50): (246, 200) is 46 from the centre and open; (254, 200) is 54 away
// and covered; (152, 152) is about 68 away and covered. With diameter 200 (radius 100): (297, 200)
// is 97 away and open, while (103, 103) is about 137 away and stays covered.
void CircleViewTest::holePixels_data()
{
    QTest::addColumn<double>("diameter");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("open");
    // The mask is 200 x 200 at (100, 100): its centre is (200, 200).
    QTest::newRow("closed: centre") << 0.0 << QPointF(200, 200) << false;
    QTest::newRow("closed: corner") << 0.0 << QPointF(101, 101) << false;
    QTest::newRow("closed: edge") << 0.0 << QPointF(299, 200) << false;
    QTest::newRow("100: centre") << 100.0 << QPointF(200, 200) << true;
    QTest::newRow("100: inside rim") << 100.0 << QPointF(246, 200) << true;
    QTest::newRow("100: outside rim") << 100.0 << QPointF(254, 200) << false;
    QTest::newRow("100: square corner") << 100.0 << QPointF(152, 152) << false;
    QTest::newRow("200: near edge") << 200.0 << QPointF(297, 200) << true;
    QTest::newRow("200: corner stays") << 200.0 << QPointF(103, 103) << false;
}

void CircleViewTest::holePixels()
{
    QFETCH(double, diameter);
    QFETCH(QPointF, point);
    QFETCH(bool, open);

    ManualAnimationClock clock;
    Window window(QSize(400, 400));
    window.rootView()->setBackgroundColor(ground);
    auto* mask = window.rootView()->addSubview(std::make_unique<HollowCircleView>(QRectF(100, 100, 200, 200)));
    mask->setOutsideColor(overlay);
    mask->forceUpdateInValue(diameter);

    const QImage img = window.grabImage(1.0);
    const QColor seen = pixelAt(img, point.x(), point.y());
    QVERIFY2(near(seen, open ? ground : overlay), qPrintable(seen.name()));
    // Outside the mask the ground is untouched.
    QVERIFY(near(pixelAt(img, 50, 50), ground));
}

// A hole far larger than the view is limited to the view's own rectangle, so on a 100 x 60 view it
// is an ellipse, not a circle.
void CircleViewTest::holeLargerThanTheViewIsTheInscribedEllipse()
{
    HollowCircleView mask(QRectF(0, 0, 100, 60));
    mask.forceUpdateInValue(1000);
    QCOMPARE(mask.holeRect(), QRectF(0, 0, 100, 60));
}

QTEST_MAIN(CircleViewTest)
#include "CircleViewTest.moc"
