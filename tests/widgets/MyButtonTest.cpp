/*
 * Drives MyButton with mouse events inside a Window, with a ManualAnimationClock, to check its
 * type flags, pictures, shrink animation, long press, disabling, receivers, caption label and
 * layout. Fixture builds a button centred at buttonCenter that reports presses and releases to a
 * Receiver, so tests can count callbacks and see which button sent them. Which picture is shown is
 * judged by QImage cacheKey, meaning the same image data rather than equal pixels. Pictures are
 * looked up by name through WidgetImages, and initTestCase stops the run early if they cannot be
 * found.
 */
#include "WidgetsTestSupport.h"

#include "platform/views/ImageView.h"
#include "platform/views/Label.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/Window.h"
#include "widgets/MyButton.h"
#include "widgets/WidgetImages.h"
#include "widgets/WidgetStyle.h"

#include <QtTest>

#include <memory>

using namespace halvane;

namespace {

// The screen a button reports to, by named methods like the program's screens.
class Receiver : public QObject {
public:
    int pressed = 0;
    int released = 0;
    int longPressed = 0;
    MyButton* lastButton = nullptr;
    // Each handler counts its call and keeps the sender, so tests can check which button reported.
    void onPressed(MyButton* b) { ++pressed, lastButton = b; }
    void onReleased(MyButton* b) { ++released, lastButton = b; }
    void onLongPressed(MyButton* b) { ++longPressed, lastButton = b; }
};

const QPointF buttonCenter(200, 300);
// This point lies off the button, for releases that end outside it.
const QPointF outside(20, 20);

enum Shown { Normal, Selected };

struct Fixture {
    ManualAnimationClock clock;
    Window window;
    Receiver receiver;
    MyButton* button = nullptr;

    // The window owns the button once it is added. Selection is requested after adding; types with
    // the NeverSelected bit refuse it.
    explicit Fixture(int type, bool selected = false)
    {
        auto b = MyButton::initWithNormalImage("toolbar_main_settings", "toolbar_main_settings_selected");
        b->setTypeOfButton(type);
        b->setCenter(buttonCenter);
        b->setMethodToRunWhenPressed(&Receiver::onPressed, &receiver);
        b->setMethodToRunWhenReleased(&Receiver::onReleased, &receiver);
        button = window.rootView()->addSubview(std::move(b));
        button->setSelected(selected);
    }
    bool shows(Shown which) const
    {
        const QImage& want = which == Normal ? button->normalImage() : button->selectedImage();
        return button->imageView()->image().cacheKey() == want.cacheKey();
    }
    QSizeF imageFrameSize() const { return button->imageView()->frame().size(); }
    // This is the size in points, not pixels: the pixel size divided by the device pixel ratio.
    // For example, 120 x 120 pixels at ratio 2 gives 60 x 60.
    QSizeF naturalSize() const { return QSizeF(button->normalImage().size()) / button->normalImage().devicePixelRatio(); }
};

} // namespace

class MyButtonTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void creation();
    void flagTable_data();
    void flagTable();
    void shrinkTakesAFifthOfASecond();
    void longPress_data();
    void longPress();
    void shortPressNeverFiresTheLongPress();
    void disabled();
    void disabledWithoutAlteringGraphics();
    void neverSelected();
    void selectedBackground();
    void goneReceiverFiresNothing();
    void lastReceiverGuardsEveryAction();
    void arrowStaysAtTheRightEdge();
    void tintDrawsTemplates();
    void captionLabels();
    void setFontAlwaysMakesANewLabel();
    void textFadesOverToTheNewImage();
    void textTurns();
    void backgroundImageSizesTheButton();
    void cancelledTouchFiresNothing();
    void removalDropsPicturesAndPendingLongPress();
};

void MyButtonTest::initTestCase()
{
    QVERIFY2(!WidgetImages::imageNamed("toolbar_main_settings").isNull(), "resources not found");
}

// initWithImage gives type 8, a frame the size of the picture (60 x 60 here) and the caption text.
// Here the selected picture is crop_icon_1_selected, while for toolbar_main_film it is the normal
// picture itself. initWithRealImage keeps the given QImage and sizes the button to its 30 x 20.
void MyButtonTest::creation()
{
    auto b = MyButton::initWithImage("crop_icon_1", "1:1");
    QCOMPARE(b->getTypeOfButton(), 8);
    QVERIFY(!b->getSelected());
    QVERIFY(!b->isDisabled());
    QCOMPARE(b->getNormalImageName(), std::string("crop_icon_1"));
    QCOMPARE(b->frame(), QRectF(0, 0, 60, 60));
    QCOMPARE(b->imageView()->frame(), QRectF(0, 0, 60, 60));
    QCOMPARE(b->getText(), QString("1:1"));
    QVERIFY(!b->selectedImage().isNull());
    QCOMPARE(b->selectedImage().cacheKey(), WidgetImages::imageNamed("crop_icon_1_selected").cacheKey());
    QVERIFY(b->selectedImage().cacheKey() != b->normalImage().cacheKey());

    auto same = MyButton::initWithImage("toolbar_main_film");
    QCOMPARE(same->selectedImage().cacheKey(), same->normalImage().cacheKey());

    QImage real(30, 20, QImage::Format_ARGB32_Premultiplied);
    real.fill(Qt::red);
    auto made = MyButton::initWithRealImage(real, "Made");
    QCOMPARE(made->frame(), QRectF(0, 0, 30, 20));
    QCOMPARE(made->imageView()->image().cacheKey(), real.cacheKey());
    QCOMPARE(made->getText(), QString("Made"));

    made->setMetaData("group-3");
    QCOMPARE(made->getMetaData(), std::string("group-3"));
}

void MyButtonTest::flagTable_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("selectedBefore");
    QTest::addColumn<bool>("releaseInside");
    // -1 means the picture must stay exactly as it was before the press.
    QTest::addColumn<int>("shownWhileTouching"); // -1: unchanged
    QTest::addColumn<bool>("shrinks");
    QTest::addColumn<int>("pressed");
    QTest::addColumn<int>("released");
    QTest::addColumn<bool>("selectedAfter");
    QTest::addColumn<int>("shownAfter");

    //                                    type  sel    inside  touching  shrink press rel  selAfter shownAfter
    QTest::newRow("push, inside")        << 8   << false << true  << int(Selected) << true  << 1 << 1 << false << int(Normal);
    QTest::newRow("push, outside")       << 8   << false << false << int(Selected) << true  << 1 << 1 << false << int(Normal);
    QTest::newRow("push 10")             << 10  << false << true  << int(Selected) << true  << 1 << 1 << false << int(Normal);
    QTest::newRow("push, no shrink 24")  << 24  << false << true  << int(Selected) << false << 1 << 1 << false << int(Normal);
    QTest::newRow("push, no swap 136")   << 136 << false << true  << -1            << false << 1 << 1 << false << int(Normal);
    QTest::newRow("plain, inside")       << 0   << false << true  << int(Selected) << true  << 0 << 1 << true  << int(Selected);
    QTest::newRow("plain, outside")      << 0   << false << false << int(Selected) << true  << 0 << 0 << false << int(Normal);
    QTest::newRow("plain selected")      << 0   << true  << true  << -1            << false << 0 << 0 << true  << int(Selected);
    QTest::newRow("toggle, on")          << 32  << false << true  << int(Selected) << true  << 0 << 1 << true  << int(Selected);
    QTest::newRow("toggle, outside")     << 32  << false << false << int(Selected) << true  << 0 << 0 << false << int(Normal);
    QTest::newRow("toggle, off")         << 32  << true  << true  << int(Normal)   << true  << 0 << 1 << false << int(Normal);
    QTest::newRow("toggle 34 never sel") << 34  << false << true  << int(Selected) << true  << 0 << 1 << false << int(Normal);
    QTest::newRow("0x40 stays selected") << 64  << true  << true  << int(Selected) << true  << 0 << 1 << true  << int(Selected);
    QTest::newRow("0x40 outside")        << 64  << true  << false << int(Selected) << true  << 0 << 1 << true  << int(Selected);
    QTest::newRow("0x60 toggles off")    << 96  << true  << true  << int(Selected) << true  << 0 << 1 << false << int(Normal);
    QTest::newRow("toggle, no swap 160") << 160 << true  << true  << -1            << false << 0 << 1 << false << int(Selected);
    QTest::newRow("no swap 130")         << 130 << false << true  << -1            << false << 0 << 1 << false << int(Normal);
}

void MyButtonTest::flagTable()
{
    QFETCH(int, type);
    QFETCH(bool, selectedBefore);
    QFETCH(bool, releaseInside);
    QFETCH(int, shownWhileTouching);
    QFETCH(bool, shrinks);
    QFETCH(int, pressed);
    QFETCH(int, released);
    QFETCH(bool, selectedAfter);
    QFETCH(int, shownAfter);

    Fixture f(type, selectedBefore);
    // The expected starting selection comes from the flag, because a NeverSelected type drops the
    // request.
    QCOMPARE(f.button->getSelected(), selectedBefore && !(type & MyButton::NeverSelected));
    const QImage before = f.button->imageView()->image();

    test::press(f.window, buttonCenter);
    if (shownWhileTouching < 0)
        QCOMPARE(f.button->imageView()->image().cacheKey(), before.cacheKey());
    else
        QVERIFY(f.shows(Shown(shownWhileTouching)));
    // A shrinking type sets the picture's model frame to 90% of its natural size at once, while
    // the drawing animates there.
    QCOMPARE(f.imageFrameSize(), shrinks ? f.naturalSize() * 0.9 : f.naturalSize());
    QCOMPARE(f.receiver.pressed, pressed);
    QCOMPARE(f.receiver.released, 0);

    // 0.3 s passes the 0.2 s shrink before the release.
    f.clock.advance(0.3);
    test::release(f.window, releaseInside ? buttonCenter : outside);
    QCOMPARE(f.receiver.pressed, pressed);
    QCOMPARE(f.receiver.released, released);
    if (released)
        QCOMPARE(f.receiver.lastButton, f.button);
    QCOMPARE(f.button->getSelected(), selectedAfter);
    // For NoImageSwap types, which picture is shown after release is not checked.
    if (!(type & MyButton::NoImageSwap))
        QVERIFY(f.shows(Shown(shownAfter)));
    // What shrank comes back to its own size.
    QCOMPARE(f.imageFrameSize(), f.naturalSize());
    // After another 0.3 s, the drawn frame has caught up with the restored model frame.
    f.clock.advance(0.3);
    QCOMPARE(f.button->imageView()->presentedFrame(), f.button->imageView()->frame());
}

// Right after the press, the drawn width is still natural. At 0.1 s it lies between natural and
// 90%, and at 0.2 s it is exactly 90%. The picture stays centred in the button.
void MyButtonTest::shrinkTakesAFifthOfASecond()
{
    Fixture f(32);
    const double w = f.naturalSize().width();
    test::press(f.window, buttonCenter);
    const double mid = f.button->imageView()->presentedBounds().width();
    QCOMPARE(mid, w);
    f.clock.advance(0.1);
    const double half = f.button->imageView()->presentedBounds().width();
    QVERIFY(half < w && half > 0.9 * w);
    f.clock.advance(0.1);
    QCOMPARE(f.button->imageView()->presentedBounds().width(), 0.9 * w);
    QCOMPARE(f.button->imageView()->presentedCenter(), f.button->bounds().center());
}

void MyButtonTest::longPress_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("pressed");
    QTest::newRow("toggle") << 32 << 0;
    QTest::newRow("push: the press came first") << 8 << 1;
}

// The long press fires between 0.69 s and 0.71 s of holding, and only once. A release after it
// sends no released callback, clears the selection and restores the normal picture and size. The
// push row expects one pressed callback, because that fires at touch down, before the long press.
void MyButtonTest::longPress()
{
    QFETCH(int, type);
    QFETCH(int, pressed);
    Fixture f(type);
    f.button->setMethodToRunWhenLongPressed(&Receiver::onLongPressed, &f.receiver);
    test::press(f.window, buttonCenter);
    QVERIFY(f.button->hasPendingLongPress());
    f.clock.advance(0.69);
    QCOMPARE(f.receiver.longPressed, 0);
    f.clock.advance(0.02);
    QCOMPARE(f.receiver.longPressed, 1);
    QVERIFY(!f.button->hasPendingLongPress());
    f.clock.advance(2.0);
    QCOMPARE(f.receiver.longPressed, 1);

    test::release(f.window, buttonCenter);
    QCOMPARE(f.receiver.pressed, pressed);
    QCOMPARE(f.receiver.released, 0);
    QCOMPARE(f.receiver.longPressed, 1);
    QVERIFY(!f.button->getSelected());
    QVERIFY(f.shows(Normal));
    QCOMPARE(f.imageFrameSize(), f.naturalSize());

    // The next touch is an ordinary one again.
    test::tap(f.window, buttonCenter);
    QCOMPARE(f.receiver.released, 1);
}

// Releasing before the long-press time cancels it, so nothing fires even 2 s later.
void MyButtonTest::shortPressNeverFiresTheLongPress()
{
    Fixture f(8);
    f.button->setMethodToRunWhenLongPressed(&Receiver::onLongPressed, &f.receiver);
    test::press(f.window, buttonCenter);
    f.clock.advance(0.5);
    test::release(f.window, buttonCenter);
    QVERIFY(!f.button->hasPendingLongPress());
    f.clock.advance(2.0);
    QCOMPARE(f.receiver.longPressed, 0);
    QCOMPARE(f.receiver.released, 1);
}

// Disabling dims the picture to 0.2 but keeps it, refuses selection and ignores touches: no swap,
// no shrink, no pending long press and no callbacks. After enabling again, a tap on this toggle
// type reports a release and selects the button.
void MyButtonTest::disabled()
{
    Fixture f(32);
    f.button->setMethodToRunWhenLongPressed(&Receiver::onLongPressed, &f.receiver);
    f.button->setDisabled(true);
    QCOMPARE(f.button->imageView()->alpha(), 0.2);
    QVERIFY(!f.button->imageView()->image().isNull());
    f.button->setSelected(true);
    QVERIFY(!f.button->getSelected());

    test::press(f.window, buttonCenter);
    QVERIFY(!f.button->hasPendingLongPress());
    QVERIFY(f.shows(Normal));
    QCOMPARE(f.imageFrameSize(), f.naturalSize());
    f.clock.advance(1.0);
    test::release(f.window, buttonCenter);
    QCOMPARE(f.receiver.pressed + f.receiver.released + f.receiver.longPressed, 0);
    QVERIFY(!f.button->getSelected());

    f.button->setDisabled(false);
    QCOMPARE(f.button->imageView()->alpha(), 1.0);
    test::tap(f.window, buttonCenter);
    QCOMPARE(f.receiver.released, 1);
    QVERIFY(f.button->getSelected());
}

// Touches are ignored as with setDisabled, but alpha stays at 1.
void MyButtonTest::disabledWithoutAlteringGraphics()
{
    Fixture f(8);
    f.button->setDisabledWithoutAlteringGrahics(true);
    QCOMPARE(f.button->imageView()->alpha(), 1.0);
    QVERIFY(f.button->isDisabled());
    test::press(f.window, buttonCenter);
    QVERIFY(f.shows(Normal));
    test::release(f.window, buttonCenter);
    QCOMPARE(f.receiver.pressed + f.receiver.released, 0);
}

void MyButtonTest::neverSelected()
{
    // Type 2 refuses selection. Setting a normal picture by one name makes the selected picture
    // the same image.
    Fixture f(2);
    f.button->setSelected(true);
    QVERIFY(!f.button->getSelected());
    // With 0x002 the normal picture stands for both states.
    f.button->setNormalImage("toolbar_main_film");
    QCOMPARE(f.button->selectedImage().cacheKey(), f.button->normalImage().cacheKey());
    test::tap(f.window, buttonCenter);
    QVERIFY(!f.button->getSelected());
    QCOMPARE(f.receiver.released, 1);
}

// The selected colour shows as the background only with the SelectedBackground flag, and only
// while selected. Otherwise the background keeps alpha 0.
void MyButtonTest::selectedBackground()
{
    Fixture f(MyButton::Toggle | MyButton::SelectedBackground);
    const QColor orange(255, 162, 0);
    f.button->setSelectedBackgroundColor(orange);
    QCOMPARE(f.button->backgroundColor().alpha(), 0);
    test::tap(f.window, buttonCenter);
    QVERIFY(f.button->getSelected());
    QCOMPARE(f.button->backgroundColor(), orange);
    test::tap(f.window, buttonCenter);
    QVERIFY(!f.button->getSelected());
    QCOMPARE(f.button->backgroundColor().alpha(), 0);

    // Without the flag the background stays clear.
    Fixture g(MyButton::Toggle);
    g.button->setSelectedBackgroundColor(orange);
    test::tap(g.window, buttonCenter);
    QVERIFY(g.button->getSelected());
    QCOMPARE(g.button->backgroundColor().alpha(), 0);
}

// Actions bound to a receiver object stop firing once that object is destroyed. A null receiver
// fires nothing at all.
void MyButtonTest::goneReceiverFiresNothing()
{
    ManualAnimationClock clock;
    Window window;
    int calls = 0;
    auto screen = std::make_unique<QObject>();
    auto* button = window.rootView()->addSubview(MyButton::initWithImage("toolbar_main_film"));
    button->setCenter(buttonCenter);
    button->setMethodToRunWhenPressed([&](MyButton*) { ++calls; }, screen.get());
    button->setMethodToRunWhenReleased([&](MyButton*) { ++calls; }, screen.get());
    test::tap(window, buttonCenter);
    QCOMPARE(calls, 2);
    screen.reset();
    test::tap(window, buttonCenter);
    QCOMPARE(calls, 2);

    // No receiver at all is no receiver: nothing fires.
    button->setMethodToRunWhenReleased([&](MyButton*) { ++calls; }, nullptr);
    test::tap(window, buttonCenter);
    QCOMPARE(calls, 2);
}

// theReceiver reports the most recently bound object. Each action still checks its own receiver,
// so destroying the first stops only the pressed action.
void MyButtonTest::lastReceiverGuardsEveryAction()
{
    ManualAnimationClock clock;
    Window window;
    auto first = std::make_unique<Receiver>();
    Receiver second;
    auto* button = window.rootView()->addSubview(MyButton::initWithImage("toolbar_main_film"));
    button->setCenter(buttonCenter);
    button->setMethodToRunWhenPressed(&Receiver::onPressed, first.get());
    button->setMethodToRunWhenReleased(&Receiver::onReleased, &second);
    QCOMPARE(button->theReceiver().object(), &second);
    test::tap(window, buttonCenter);
    QCOMPARE(first->pressed, 1);
    QCOMPARE(second.released, 1);
    // A method bound to a receiver that is gone is never called, even while
    // the last receiver lives.
    first.reset();
    test::tap(window, buttonCenter);
    QCOMPARE(second.released, 2);
}

// The arrow view is created only once the type includes ShowsArrow. It is 15 x 30 with its centre
// half its width in from the right edge: 60 - 7.5 = 52.5, at mid height. After the frame becomes
// 200 x 50 it moves to (192.5, 25), and the picture is recentred at (100, 25).
void MyButtonTest::arrowStaysAtTheRightEdge()
{
    auto b = MyButton::initWithImage("toolbar_exposure");
    QVERIFY(!b->arrowImageView());
    b->setTypeOfButton(MyButton::ShowsArrow | MyButton::PushButton);
    ImageView* arrow = b->arrowImageView();
    QVERIFY(arrow);
    QCOMPARE(arrow->bounds().size(), QSizeF(15, 30));
    QCOMPARE(arrow->center(), QPointF(60 - 7.5, 30));
    b->setFrame(QRectF(10, 10, 200, 50));
    QCOMPARE(arrow->center(), QPointF(200 - 7.5, 25));
    QCOMPARE(b->imageView()->center(), QPointF(100, 25));
}

// A tint switches the image view to template drawing, and the swap to the selected picture on
// press keeps that mode and colour.
void MyButtonTest::tintDrawsTemplates()
{
    Fixture f(32);
    QVERIFY(!f.button->imageView()->isTemplate());
    const QColor almostBlack = WidgetStyle::almostBlack();
    f.button->setTintColor(almostBlack);
    QVERIFY(f.button->imageView()->isTemplate());
    QCOMPARE(f.button->imageView()->tintColor(), almostBlack);
    test::press(f.window, buttonCenter);
    QVERIFY(f.shows(Selected));
    QVERIFY(f.button->imageView()->isTemplate());
    QCOMPARE(f.button->imageView()->tintColor(), almostBlack);
    test::release(f.window, buttonCenter);

    // The drawn picture is the template's shape in the tint colour only.
    f.window.rootView()->setBackgroundColor(Qt::white);
    f.clock.advance(0.3);
    const QImage img = f.window.grabImage(2.0);
    int tinted = 0;
    int other = 0;
    // This scans 40 x 40 points around buttonCenter (200, 300) at scale 2. The 0.25 offset keeps
    // each sample inside a single pixel.
    for (int y = 280; y < 320; ++y)
        for (int x = 180; x < 220; ++x) {
            const QColor c = test::pixelAt(img, x + 0.25, y + 0.25);
            if (c == QColor(Qt::white))
                continue;
            // Blends of white and the tint lie on one line: equal steps per channel.
            const double t = (255.0 - c.red()) / (255.0 - almostBlack.red());
            const QColor expect(int(255 - t * (255 - almostBlack.red()) + 0.5),
                int(255 - t * (255 - almostBlack.green()) + 0.5), int(255 - t * (255 - almostBlack.blue()) + 0.5));
            ++(test::near(c, expect, 3) ? tinted : other);
        }
    QVERIFY(tinted > 30);
    QCOMPARE(other, 0);
}

// The caption is a 60 x 60 label centred at (30, 50) with an 8 px white font, centred
// horizontally. A second setText reuses the same label. useOnlyTextAsButton centres the label in
// the button, at (50, 20) in 100 x 40, with a 16 px font.
void MyButtonTest::captionLabels()
{
    auto b = std::make_unique<MyButton>(QRectF(0, 0, 60, 60));
    b->setText("Exposure");
    Label* label = b->label();
    QVERIFY(label);
    QCOMPARE(label->bounds().size(), QSizeF(60, 60));
    QCOMPARE(label->center(), QPointF(30, 50));
    QCOMPARE(label->font().pixelSize(), 8);
    QCOMPARE(label->font().family(), WidgetStyle::fontWithName("HelveticaNeue-Medium", 8).family());
    QCOMPARE(label->textColor(), QColor(Qt::white));
    QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    b->setText("Contrast");
    QCOMPARE(b->label(), label);
    QCOMPARE(b->getText(), QString("Contrast"));
    b->setTextPosition(QPointF(30, 20));
    QCOMPARE(label->center(), QPointF(30, 20));

    auto t = std::make_unique<MyButton>(QRectF(0, 0, 100, 40));
    t->useOnlyTextAsButton("Done");
    QCOMPARE(t->label()->center(), QPointF(50, 20));
    QCOMPARE(t->label()->font().pixelSize(), 16);
    QCOMPARE(t->getText(), QString("Done"));
}

// setFont replaces the label even when one exists. The old label is deleted or at least detached.
// The new one is bold 14 px, left-aligned, in almostWhite, centred at (60, 20), and carries the
// given text.
void MyButtonTest::setFontAlwaysMakesANewLabel()
{
    auto b = std::make_unique<MyButton>(QRectF(0, 0, 120, 40));
    b->setText("old");
    QPointer<Label> old = b->label();
    b->setFont(Util::fontWithName("Roboto-Bold", 14), "Kodak");
    Label* label = b->label();
    QVERIFY(label != old.data());
    QVERIFY(!old || !old->superview());
    QCOMPARE(label->font().pixelSize(), 14);
    QCOMPARE(label->font().weight(), QFont::Bold);
    QCOMPARE(label->textColor(), WidgetStyle::almostWhite());
    QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    QCOMPARE(label->center(), QPointF(60, 20));
    QCOMPARE(b->getText(), QString("Kodak"));
}

// The picture changes at once. The old caption fades over about 1 s, half-visible at 0.5 s and
// clear at 1 s. A zero step lets what was due at that moment run, after which the label holds the
// new text and fades back in, reaching full alpha by 0.55 s later.
void MyButtonTest::textFadesOverToTheNewImage()
{
    ManualAnimationClock clock;
    auto b = MyButton::initWithImage("toolbar_main_film");
    b->setText("Film");
    b->setNormalImage("toolbar_main_camera", "Camera");
    QCOMPARE(b->getNormalImageName(), std::string("toolbar_main_camera"));
    QCOMPARE(b->imageView()->image().cacheKey(), b->normalImage().cacheKey());
    Label* label = b->label();
    clock.advance(0.5);
    QCOMPARE(label->text(), QString("Film"));
    QVERIFY(label->presentedAlpha() > 0.0 && label->presentedAlpha() < 1.0);
    clock.advance(0.5);
    QCOMPARE(label->presentedAlpha(), 0.0);
    clock.advance(0.0);
    QCOMPARE(label->text(), QString("Camera"));
    clock.advance(0.25);
    QVERIFY(label->presentedAlpha() > 0.0 && label->presentedAlpha() < 1.0);
    clock.advance(0.3);
    QCOMPARE(label->presentedAlpha(), 1.0);
}

// transformText sets the model rotation at once. The drawing turns over the given 0.4 s: partway
// at 0.2 s and fully at 0.4 s.
void MyButtonTest::textTurns()
{
    ManualAnimationClock clock;
    auto b = MyButton::initWithImage("toolbar_main_film");
    b->setText("Film");
    b->transformText(M_PI / 2, 0.4);
    QCOMPARE(b->label()->viewTransform().rotation, M_PI / 2);
    clock.advance(0.2);
    const double mid = b->label()->presentedTransform().rotation;
    QVERIFY(mid > 0.0 && mid < M_PI / 2);
    clock.advance(0.2);
    QCOMPARE(b->label()->presentedTransform().rotation, M_PI / 2);
}

// The background picture resizes the button to its own size, 87 x 77, keeping the origin, and
// centres both image views at (43.5, 38.5). An earlier place in subviews means it is drawn
// underneath.
void MyButtonTest::backgroundImageSizesTheButton()
{
    auto b = MyButton::initWithImage("toolbar_main_film");
    b->setFrame(QRectF(100, 100, 45, 45));
    b->setBackgroundImage("film_1");
    QCOMPARE(b->frame(), QRectF(100, 100, 87, 77));
    QCOMPARE(b->backgroundImageView()->center(), QPointF(43.5, 38.5));
    QCOMPARE(b->imageView()->center(), QPointF(43.5, 38.5));
    // Drawn below the picture.
    const auto& subs = b->subviews();
    QVERIFY(std::find(subs.begin(), subs.end(), b->backgroundImageView())
        < std::find(subs.begin(), subs.end(), b->imageView()));
}

// Cancelling directly drops the pending long press and restores the normal picture and size, with
// no callbacks even after 1 s. The closing release clears the shared button mask in the support
// helpers for later tests.
void MyButtonTest::cancelledTouchFiresNothing()
{
    Fixture f(32);
    f.button->setMethodToRunWhenLongPressed(&Receiver::onLongPressed, &f.receiver);
    test::press(f.window, buttonCenter);
    QVERIFY(f.shows(Selected));
    Touch touch;
    f.button->touchesCancelled(touch);
    QVERIFY(!f.button->hasPendingLongPress());
    QVERIFY(f.shows(Normal));
    QCOMPARE(f.imageFrameSize(), f.naturalSize());
    f.clock.advance(1.0);
    QCOMPARE(f.receiver.longPressed + f.receiver.released + f.receiver.pressed, 0);
    QVERIFY(!f.button->getSelected());
    test::release(f.window, buttonCenter);
}

// Removing the button mid-press detaches its label, drops its pictures and cancels the long press,
// so neither the long press nor the later release reaches the receiver. The button itself is
// deleted once events are processed.
void MyButtonTest::removalDropsPicturesAndPendingLongPress()
{
    Fixture f(8);
    f.button->setText("Film");
    f.button->setMethodToRunWhenLongPressed(&Receiver::onLongPressed, &f.receiver);
    QPointer<Label> label = f.button->label();
    QPointer<MyButton> watch = f.button;
    test::press(f.window, buttonCenter);
    f.button->removeFromSuperview();
    QVERIFY(!f.button->superview());
    QVERIFY(!f.button->label());
    QVERIFY(!label || !label->superview());
    QVERIFY(f.button->normalImage().isNull());
    QVERIFY(f.button->imageView()->image().isNull());
    f.clock.advance(1.0);
    QCOMPARE(f.receiver.longPressed, 0);
    test::release(f.window, buttonCenter);
    QCOMPARE(f.receiver.released, 0);
    QCoreApplication::processEvents();
    QVERIFY(watch.isNull());
}

QTEST_MAIN(MyButtonTest)
#include "MyButtonTest.moc"
