/*
 * Tests ToastBarView. The toast's holder banner starts off to the left, with an icon and a close
 * button, and setTitle adds the title texts. animateIn slides the holder's centre from -1.5 W to W
 * / 2 over 0.5 seconds with an ease-out cubic. animateOut waits 0.25 seconds, slides it back over
 * 0.5 seconds with an ease-in cubic, and at 0.75 seconds takes the toast out of its superview and
 * destroys it. Tapping the close button starts the same slide out.
 */
#include "WidgetsTestSupport.h"

#include "platform/views/ImageView.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/TextView.h"
#include "platform/views/Window.h"
#include "widgets/MyButton.h"
#include "widgets/ToastBarView.h"
#include "widgets/WidgetStyle.h"

#include <QtTest>

#include <cmath>

using namespace halvane;

namespace {
// The toast frame's size; the holder has the same size, so the expected positions below are in
// toast coordinates.
constexpr double W = 374;
constexpr double H = 60;
const QRectF toastFrame(20, 80, W, H);

// Reference curves for the expected positions: easeOutCubic(0.5) is 1 - 0.125 = 0.875, and
// easeInCubic(0.5) is 0.125.
double easeOutCubic(double t) { return 1 + std::pow(t - 1, 3); }
double easeInCubic(double t) { return t * t * t; }
} // namespace

class ToastBarViewTest : public QObject {
    Q_OBJECT
private slots:
    void layout();
    void texts();
    void slidesIn_data();
    void slidesIn();
    void slidesOutAndLeaves_data();
    void slidesOutAndLeaves();
    void closeButtonSlidesItOut();
};

void ToastBarViewTest::layout()
{
    ToastBarView toast(toastFrame);
    View* holder = toast.holder();
    QCOMPARE(holder->bounds().size(), QSizeF(W, H));
    // With its centre at -1.5 W, the holder's right edge is at -W, so the banner starts wholly
    // left of the toast.
    QCOMPARE(holder->center(), QPointF(-1.5 * W, H / 2));
    QCOMPARE(holder->backgroundColor(), WidgetStyle::almostWhite());
    QCOMPARE(holder->cornerRadius(), 6.0);
    QCOMPARE(holder->borderWidth(), 1.0);
    QCOMPARE(holder->borderColor(), QColor(Qt::white));
    QVERIFY(!toast.iconView()->image().isNull());
    // The icon and the close button sit 22.5 points in from each side and are centred vertically.
    QCOMPARE(toast.iconView()->center(), QPointF(22.5, H / 2));
    QCOMPARE(toast.iconView()->bounds().size(), QSizeF(29, 29));
    MyButton* close = toast.closeButton();
    QCOMPARE(close->center(), QPointF(W - 22.5, H / 2));
    QCOMPARE(close->getNormalImageName(), std::string("toolbar_cancel"));
    QCOMPARE(close->tintColor(), WidgetStyle::almostBlack());
    QVERIFY(close->imageView()->isTemplate());
}

void ToastBarViewTest::texts()
{
    ToastBarView toast(toastFrame);
    // No title view exists before setTitle.
    QVERIFY(!toast.titleView());
    toast.setTitle("Saved", "Your picture is in the album.");
    TextView* title = toast.titleView();
    TextView* sub = toast.subTitleView();
    QCOMPARE(title->superview(), toast.holder());
    // Both texts start 45 points in and stop 45 points before the right edge, so their width is W
    // - 90.
    QCOMPARE(title->frame(), QRectF(45, 4.5, W - 90, 45));
    QCOMPARE(sub->frame(), QRectF(45, 30, W - 90, 90));
    QCOMPARE(title->text(), QString("Saved"));
    QCOMPARE(sub->text(), QString("Your picture is in the album."));
    QCOMPARE(title->textColor(), QColor(0x35, 0x8f, 0x80));
    QCOMPARE(sub->textColor(), WidgetStyle::almostBlack());
    QCOMPARE(title->font().pixelSize(), 14);
    QCOMPARE(sub->font().pixelSize(), 12);
    QCOMPARE(title->font().weight(), QFont::Bold);
    QCOMPARE(title->font(), WidgetStyle::fontWithName("Arial-BoldMT", 14));
    for (TextView* t : {title, sub}) {
        QVERIFY(!t->isEditable());
        QVERIFY(!t->isSelectable());
        QVERIFY(!t->isUserInteractionEnabled());
        QCOMPARE(t->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        QCOMPARE(t->backgroundColor().alpha(), 0);
    }
    // A second setTitle reuses the same text views and only changes their text.
    toast.setTitle("Again", "Two");
    QCOMPARE(toast.titleView(), title);
    QCOMPARE(title->text(), QString("Again"));
}

void ToastBarViewTest::slidesIn_data()
{
    QTest::addColumn<double>("time");
    QTest::newRow("start") << 0.0;
    QTest::newRow("a fifth") << 0.1;
    QTest::newRow("middle") << 0.25;
    QTest::newRow("end") << 0.5;
    QTest::newRow("after") << 0.8;
}

void ToastBarViewTest::slidesIn()
{
    QFETCH(double, time);
    ManualAnimationClock clock;
    ToastBarView toast(toastFrame);
    toast.animateIn();
    clock.advance(time);
    const double from = -1.5 * W;
    const double to = W / 2;
    // At time 0.25: t = 0.5, the ease gives 0.875, from is -561 and to is 187, so expected = -561
    // + 748 * 0.875 = 93.5. From 0.5 seconds on, t is clamped to 1 and the centre stays at 187.
    const double expected = from + (to - from) * easeOutCubic(std::min(time / 0.5, 1.0));
    QCOMPARE(toast.holder()->presentedCenter().y(), H / 2);
    QVERIFY2(std::abs(toast.holder()->presentedCenter().x() - expected) < 1e-6,
        qPrintable(QString::number(toast.holder()->presentedCenter().x())));
}

void ToastBarViewTest::slidesOutAndLeaves_data()
{
    QTest::addColumn<double>("time");
    QTest::addColumn<bool>("gone");
    QTest::newRow("start") << 0.0 << false;
    QTest::newRow("in the pause") << 0.2 << false;
    QTest::newRow("pause over") << 0.25 << false;
    QTest::newRow("middle") << 0.5 << false;
    QTest::newRow("late") << 0.65 << false;
    QTest::newRow("end") << 0.75 << true;
}

void ToastBarViewTest::slidesOutAndLeaves()
{
    QFETCH(double, time);
    QFETCH(bool, gone);
    ManualAnimationClock clock;
    Window window;
    // The toast sits in a window's root view so that its removal can be seen, and the QPointer
    // shows whether the object still exists.
    auto* toast = window.rootView()->addSubview(std::make_unique<ToastBarView>(toastFrame));
    QPointer<ToastBarView> watch = toast;
    toast->animateIn();
    // 0.6 seconds is past the 0.5-second slide, so the holder rests at W / 2 before the slide out.
    clock.advance(0.6);
    QCOMPARE(toast->holder()->presentedCenter().x(), W / 2);

    toast->animateOut();
    clock.advance(time);
    const double from = W / 2;
    const double to = -1.5 * W;
    // At time 0.5: progress = 0.25 / 0.5 = 0.5, the ease gives 0.125, so expected = 187 - 748 *
    // 0.125 = 93.5. Before 0.25 seconds progress is 0 and the holder has not moved.
    const double progress = std::clamp((time - 0.25) / 0.5, 0.0, 1.0);
    const double expected = from + (to - from) * easeInCubic(progress);
    QVERIFY2(std::abs(toast->holder()->presentedCenter().x() - expected) < 1e-6,
        qPrintable(QString::number(toast->holder()->presentedCenter().x())));
    // The toast leaves its superview only at the end row, 0.75 seconds; at 0.65 seconds it is
    // still attached.
    QCOMPARE(toast->superview() == nullptr, gone);
    QCoreApplication::processEvents();
    // After pending events are processed, the toast object is gone only in the end row.
    QCOMPARE(watch.isNull(), gone);
}

void ToastBarViewTest::closeButtonSlidesItOut()
{
    ManualAnimationClock clock;
    Window window;
    auto* toast = window.rootView()->addSubview(std::make_unique<ToastBarView>(toastFrame));
    toast->setTitle("Saved", "");
    toast->animateIn();
    clock.advance(0.5);
    // The button centre in window points: the frame origin 20,80 plus the local centre W - 22.5, H
    // / 2.
    const QPointF close = toast->closeButton()->convertPointTo(toast->closeButton()->bounds().center(), nullptr);
    QCOMPARE(close, QPointF(20 + W - 22.5, 80 + H / 2));
    test::tap(window, close);
    clock.advance(0.5);
    // After 0.5 seconds the 0.25-second pause is over, so the holder has started moving left. At
    // 0.8 seconds in total, past 0.75, the toast is removed.
    QVERIFY(toast->holder()->presentedCenter().x() < W / 2);
    clock.advance(0.3);
    QVERIFY(!toast->superview());
}

QTEST_MAIN(ToastBarViewTest)
#include "ToastBarViewTest.moc"
