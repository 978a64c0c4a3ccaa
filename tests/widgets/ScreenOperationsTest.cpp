/*
 * Tests two ScreenOperations calls. fadeView sets a view's alpha at once but shows the change over
 * a quarter second on the manual clock. getScreenshotOfView draws a view's own content into a
 * bitmap whose pixel size is its bounds times the scale. That drawing ignores the view's alpha,
 * its transform and its frame origin, leaves out hidden subviews and cuts subviews at the bounds.
 * Zero size, a null view or a zero scale give no bitmap. Pixels are read as four bytes and
 * compared with a tolerance.
 */
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/View.h"
#include "widgets/HollowCircleView.h"
#include "widgets/ScreenOperations.h"

#include <QtTest>

#include <array>

using namespace halvane;

namespace {
using Rgba = std::array<int, 4>;

// The four bytes at a pixel, in the bitmap's own order, which these tests compare as red, green,
// blue and alpha.
Rgba at(const BitmapRef& b, int x, int y)
{
    const uint8_t* p = b->pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

// Every channel must be within tolerance. The default of 3 absorbs rounding from blending and
// scaling, and 0 asks for exact bytes.
bool near(const Rgba& a, const Rgba& b, int tolerance = 3)
{
    for (int i = 0; i < 4; ++i)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

// A red 40 x 30 view with a blue square inside, a half-transparent white
// strip, a hidden view and a green one beyond its right edge.
std::unique_ptr<View> scene()
{
    // The origin 100,100 is not part of the picture; only the 40 x 30 bounds decide its size.
    auto view = std::make_unique<View>(QRectF(100, 100, 40, 30));
    view->setBackgroundColor(QColor(255, 0, 0));
    view->addSubview(std::make_unique<View>(QRectF(10, 10, 10, 10)))->setBackgroundColor(QColor(0, 0, 255));
    View* strip = view->addSubview(std::make_unique<View>(QRectF(0, 25, 40, 5)));
    strip->setBackgroundColor(Qt::white);
    strip->setAlpha(0.5);
    View* hidden = view->addSubview(std::make_unique<View>(QRectF(25, 0, 10, 10)));
    hidden->setBackgroundColor(Qt::black);
    hidden->setHidden(true);
    view->addSubview(std::make_unique<View>(QRectF(38, 0, 20, 10)))->setBackgroundColor(QColor(0, 255, 0));
    return view;
}
} // namespace

class ScreenOperationsTest : public QObject {
    Q_OBJECT
private slots:
    void fadeTakesAQuarterSecond();
    void screenshotIsTheContentAtOnePixelPerPoint();
    void screenshotAtAScale();
    void screenshotOfNothing();
    void holeIsTransparentInAScreenshot();
};

void ScreenOperationsTest::fadeTakesAQuarterSecond()
{
    ManualAnimationClock clock;
    View view(QRectF(0, 0, 10, 10));
    // The model alpha becomes 0.2 at once, while the presented alpha starts at 1.0 and reaches 0.2
    // after 0.25 seconds. At 0.125 seconds it lies strictly between the two.
    ScreenOperations::fadeView(&view, 0.2);
    QCOMPARE(view.alpha(), 0.2);
    QCOMPARE(view.presentedAlpha(), 1.0);
    clock.advance(0.125);
    QVERIFY(view.presentedAlpha() < 1.0 && view.presentedAlpha() > 0.2);
    clock.advance(0.125);
    QCOMPARE(view.presentedAlpha(), 0.2);
    // The call with a null view only has to return.
    ScreenOperations::fadeView(nullptr, 1.0);
}

void ScreenOperationsTest::screenshotIsTheContentAtOnePixelPerPoint()
{
    ManualAnimationClock clock;
    auto view = scene();
    // Where the view sits and how it is turned or faded is not its content.
    view->setAlpha(0.3);
    view->setViewTransform(ViewTransform::rotated(0.5));
    BitmapRef shot = ScreenOperations::getScreenshotOfView(view.get());
    QVERIFY(shot);
    QCOMPARE(shot->width(), 40);
    QCOMPARE(shot->height(), 30);
    QVERIFY(near(at(shot, 2, 2), {255, 0, 0, 255}));
    QVERIFY(near(at(shot, 15, 15), {0, 0, 255, 255}));
    QVERIFY(near(at(shot, 30, 5), {255, 0, 0, 255}));   // the hidden view is not drawn
    QVERIFY(near(at(shot, 39, 5), {0, 255, 0, 255}));   // the part inside the bounds
    // Half white over red: red stays at 255, green and blue become 255 times 0.5, about 128, and
    // the result is opaque.
    QVERIFY(near(at(shot, 5, 27), {255, 128, 128, 255})); // half white over red
}

void ScreenOperationsTest::screenshotAtAScale()
{
    ManualAnimationClock clock;
    auto view = scene();
    // A width of 40.5 at scale 2 gives 81 pixels, and a height of 30 gives 60. The blue square
    // spans points 10 to 20, so pixels 20 to 40: pixel 19 is red and pixels 21 and 30 are blue.
    view->setBounds(QRectF(0, 0, 40.5, 30));
    BitmapRef shot = ScreenOperations::getScreenshotOfView(view.get(), 2.0);
    QVERIFY(shot);
    QCOMPARE(shot->width(), 81);
    QCOMPARE(shot->height(), 60);
    QVERIFY(near(at(shot, 30, 30), {0, 0, 255, 255}));
    QVERIFY(near(at(shot, 19, 30), {255, 0, 0, 255}));
    QVERIFY(near(at(shot, 21, 30), {0, 0, 255, 255}));
}

void ScreenOperationsTest::screenshotOfNothing()
{
    // A zero width alone is enough to give no bitmap.
    View empty(QRectF(0, 0, 0, 20));
    QVERIFY(!ScreenOperations::getScreenshotOfView(&empty));
    QVERIFY(!ScreenOperations::getScreenshotOfView(nullptr));
    View view(QRectF(0, 0, 5, 5));
    QVERIFY(!ScreenOperations::getScreenshotOfView(&view, 0.0));
    // A view with nothing drawn is a transparent picture.
    BitmapRef clear = ScreenOperations::getScreenshotOfView(&view);
    QVERIFY(clear);
    // Tolerance 0 means an undrawn pixel is exactly zero in all four bytes.
    QVERIFY(near(at(clear, 2, 2), {0, 0, 0, 0}, 0));
}

void ScreenOperationsTest::holeIsTransparentInAScreenshot()
{
    // Before forceUpdateInValue the mask covers everything, its centre included. After it, the
    // hole is clear 28 points from the centre but not 32 points from it, and the diagonal point
    // 25,25 is still covered.
    HollowCircleView mask(QRectF(0, 0, 100, 100));
    mask.setOutsideColor(QColor(0xee, 0xee, 0xee));
    BitmapRef closed = ScreenOperations::getScreenshotOfView(&mask);
    for (QPoint p : {QPoint(50, 50), QPoint(0, 0), QPoint(99, 99), QPoint(50, 1)})
        QVERIFY(near(at(closed, p.x(), p.y()), {0xee, 0xee, 0xee, 255}));

    mask.forceUpdateInValue(60);
    BitmapRef open = ScreenOperations::getScreenshotOfView(&mask);
    QVERIFY(near(at(open, 50, 50), {0, 0, 0, 0}, 0));
    QVERIFY(near(at(open, 50, 22), {0, 0, 0, 0}, 0));
    QVERIFY(near(at(open, 50, 18), {0xee, 0xee, 0xee, 255}));
    QVERIFY(near(at(open, 25, 25), {0xee, 0xee, 0xee, 255}));
}

QTEST_MAIN(ScreenOperationsTest)
#include "ScreenOperationsTest.moc"
