#include "WidgetsTestSupport.h"

#include "platform/views/ImageView.h"
#include "platform/views/Label.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/Window.h"
#include "widgets/CircleView.h"
#include "widgets/HollowCircleView.h"
#include "widgets/MyButton.h"
#include "widgets/ToastBarView.h"
#include "widgets/WidgetStyle.h"

#include <QDir>
#include <QtTest>

using namespace halvane;
using test::near;
using test::pixelAt;

class WidgetsGrabTest : public QObject {
    Q_OBJECT
private slots:
    void buttonRowAndToast();
};

void WidgetsGrabTest::buttonRowAndToast()
{
    ManualAnimationClock clock;
    Window window;
    View* root = window.rootView();
    root->setBackgroundColor(QColor(96, 110, 120));

    // A dark bar of captioned buttons, as the main screen has them.
    View* dark = root->addSubview(std::make_unique<View>(QRectF(0, 560, 414, 80)));
    dark->setBackgroundColor(WidgetStyle::almostBlack());
    const char* names[] = {"toolbar_main_film", "toolbar_main_camera", "toolbar_main_folder", "toolbar_main_settings"};
    const char* texts[] = {"Film", "Camera", "Library", "Settings"};
    MyButton* darkButtons[4];
    for (int i = 0; i < 4; ++i) {
        auto b = MyButton::initWithImage(names[i]);
        b->setFrame(QRectF(0, 0, 60, 60));
        b->setText(texts[i]);
        b->setTintColor(WidgetStyle::almostWhite());
        b->setCenter(QPointF(60 + i * 98, 40));
        darkButtons[i] = dark->addSubview(std::move(b));
    }
    darkButtons[3]->setDisabled(true);

    // A light tools bar: 60-point icons tinted almost black, one selected
    // with its background, a marker dot under it and an arrow button.
    View* light = root->addSubview(std::make_unique<View>(QRectF(0, 660, 414, 110)));
    light->setBackgroundColor(WidgetStyle::almostWhite());
    light->setBorderWidth(1);
    light->setBorderColor(Qt::white);
    const char* tools[] = {"toolbar_exposure", "toolbar_contrast", "toolbar_saturation", "toolbar_vignette"};
    MyButton* toolButtons[4];
    for (int i = 0; i < 4; ++i) {
        auto b = MyButton::initWithImage(tools[i]);
        b->setTypeOfButton(MyButton::Toggle | MyButton::SelectedBackground);
        b->setSelectedBackgroundColor(QColor(0xff, 0xa2, 0x00, 90));
        b->setTintColor(WidgetStyle::almostBlack());
        b->setCenter(QPointF(40 + i * 65, 45));
        toolButtons[i] = light->addSubview(std::move(b));
    }
    toolButtons[1]->setSelected(true);
    auto* dot = light->addSubview(std::make_unique<CircleView>(QRectF(0, 0, 12, 12)));
    dot->setColor(WidgetStyle::colorFromHexString("#ffa200"));
    dot->setCenter(QPointF(toolButtons[1]->center().x(), 88));
    auto arrow = std::make_unique<MyButton>(QRectF(290, 20, 110, 50));
    arrow->setTypeOfButton(MyButton::PushButton | MyButton::ShowsArrow);
    arrow->setFont(WidgetStyle::fontWithName("Roboto-Bold", 14), "Presets");
    arrow->setTextColor(WidgetStyle::almostBlack());
    light->addSubview(std::move(arrow));

    // A toast over the top, slid in; a small launch mask with an open hole.
    auto* toast = root->addSubview(std::make_unique<ToastBarView>(QRectF(20, 60, 374, 60)));
    toast->setTitle("Saved to your photos", "The picture is in the Halvane album.");
    toast->animateIn();
    auto* mask = root->addSubview(std::make_unique<HollowCircleView>(QRectF(132, 300, 150, 150)));
    mask->setOutsideColor(QColor(0xee, 0xee, 0xee));
    mask->forceUpdateInValue(100);
    clock.advance(1.0);

    // A held button: the pressed picture, shrunk.
    test::press(window, darkButtons[1]->convertPointTo(darkButtons[1]->bounds().center(), nullptr));
    clock.advance(0.3);

    const QImage image = window.grabImage(2.0);
    const QString path = QDir::temp().filePath("halvane-widgets.png");
    QVERIFY(image.save(path));
    qInfo("widgets written to %s", qPrintable(path));
    test::release(window, QPointF(5, 5));

    // The toast arrived: its banner is almost white around the text.
    QVERIFY(near(pixelAt(image, 207, 62), WidgetStyle::almostWhite()));
    QVERIFY(near(pixelAt(image, 10, 90), root->backgroundColor()));
    // The mask's hole shows the ground, its corners the overlay.
    QVERIFY(near(pixelAt(image, 207, 375), root->backgroundColor()));
    QVERIFY(near(pixelAt(image, 135, 303), QColor(0xee, 0xee, 0xee)));
    // The selected tool has its background behind the icon.
    const QColor selectedGround = pixelAt(image, 105 - 28, 705 - 28 + 2);
    QVERIFY(!near(selectedGround, WidgetStyle::almostWhite(), 4));
    // Tinted icons draw only their tint over the bar (and blends of it).
    int dark1 = 0;
    for (int x = 20; x < 60; ++x)
        dark1 += pixelAt(image, x, 705).lightness() < 120;
    QVERIFY(dark1 > 2);
}

QTEST_MAIN(WidgetsGrabTest)
#include "WidgetsGrabTest.moc"
