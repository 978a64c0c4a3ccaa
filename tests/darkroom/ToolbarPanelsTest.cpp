// The toolbar host's panels: where they wait and rise, how they move, how
// much height the current bar covers, and touches on the empty host.

#include "ToolbarTestSupport.h"

#include <QDir>
#include <QtTest>

#include "darkroom/BokehSlider.h"
#include "darkroom/BokehSliderButtons.h"
#include "darkroom/BokehToolbar.h"
#include "darkroom/CropToolbar.h"
#include "darkroom/CropToolbarButtons.h"
#include "darkroom/DarkroomImageView.h"
#include "darkroom/DarkroomToolbarView.h"
#include "darkroom/DarkroomView.h"
#include "darkroom/DustSlider.h"
#include "darkroom/DustSliderButtons.h"
#include "darkroom/DustToolbar.h"
#include "darkroom/FilmControlButtons.h"
#include "darkroom/FilmControls.h"
#include "darkroom/FilmGroupToolbar.h"
#include "darkroom/FilmToolbar.h"
#include "darkroom/LightLeakSlider.h"
#include "darkroom/LightLeakSliderButtons.h"
#include "darkroom/LightLeakToolbar.h"
#include "darkroom/SaveToolbar.h"
#include "darkroom/SaveToolbarButtons.h"
#include "darkroom/ToolbarSlider.h"
#include "darkroom/ToolbarSliderButtons.h"
#include "darkroom/ToolsToolbar.h"
#include "film/FilmEngine.h"
#include "foundation/Util.h"
#include "platform/views/ScrollView.h"
#include "widgets/MyButton.h"
#include "layers/LayerEngine.h"
#include "platform/NotificationCenter.h"
#include "widgets/CircleView.h"
#include "widgets/MyButton.h"
#include "widgets/WidgetImages.h"
#include "widgets/WidgetStyle.h"

using namespace halvane;
using namespace halvane::toolbartest;
using Bar = DarkroomToolbarView::Bar;

// Registers Bar with Qt's meta-type system so coveredHeight_data can use it as a test column type.
Q_DECLARE_METATYPE(Bar)

namespace {

// Where grabbed pictures go to be looked at.
QString grabFolder()
{
    // Uses HALVANE_GRAB_DIR when set, otherwise halvane-toolbar-grabs in the system temp
    // directory, creating the folder if needed.
    const QString dir = qEnvironmentVariableIsSet("HALVANE_GRAB_DIR") ? qEnvironmentVariable("HALVANE_GRAB_DIR")
                                                                      : QDir::temp().filePath("halvane-toolbar-grabs");
    QDir().mkpath(dir);
    return dir;
}

} // namespace

class ToolbarPanelsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installServices(); }
    void startState();
    void mainBarLayout();
    void toolsBarMovesInAQuarterSecond();
    void sliderAndItsBarRise();
    void coveredHeight_data();
    void coveredHeight();
    void filmButtonWhileFilmBarIsUpMovesNothing();
    void texturePickerButtonsOpenTheirPickers();
    void dateButtonPostsTheToggle();
    void touchOnEmptyHostReachesThePhotograph();
    void saveChooserReturnsToTheBarItCameFrom();
    void filmControlsRiseAndReturn();
    void hostInTheDarkroom();
    void grabBars();
    void grabBarsDark();
};

// The host is kInset + 250 tall, truncated, and starts on the film group with the film button
// active; the film bar is 404 wide, centred at x 207, half of 414, with its bottom edge at H - 60
// - kInset.
void ToolbarPanelsTest::startState()
{
    ToolbarScene s;
    DarkroomToolbarView* host = s.host;
    const double H = host->height();
    QCOMPARE(DarkroomToolbarView::getToolbarHeight(), int(kInset + 250));
    QCOMPARE(H, double(int(kInset + 250)));
    QCOMPARE(host->currentToolbar(), Bar::FilmGroup);
    QCOMPARE(host->activeButton(), host->filmButton());

    FilmGroupToolbar* film = host->filmToolbar();
    QCOMPARE(film->frame().width(), 414.0 - 10);
    QCOMPARE(film->height(), double(FilmGroupToolbar::getToolbarHeight()));
    QCOMPARE(film->center(), QPointF(207, H - 60 - kInset - film->height() / 2));

    // Every other panel waits with its top at the bottom edge.
    const std::vector<View*> waiting = {host->toolsToolbar(), host->toolbarSlider(), host->toolbarSliderButtons(),
        host->lightLeakSlider(), host->dustSlider(), host->bokehSlider(), host->lightLeakSliderButtons(),
        host->dustSliderButtons(), host->bokehSliderButtons(), host->saveToolbarButtons(), host->filmControls(),
        host->filmControlButtons(), host->lightLeakToolbar(), host->dustToolbar(), host->bokehToolbar(),
        host->cropToolbar(), host->cropToolbarButtons()};
    for (View* panel : waiting) {
        QCOMPARE(panel->center(), QPointF(207, H + panel->height() / 2));
        // Presented and model centres agree at start, so nothing is mid-animation.
        QCOMPARE(panel->presentedCenter(), panel->center());
    }
    QCOMPARE(host->toolsToolbar()->frame(), QRectF(5, H, 404, ToolsToolbar::getToolbarHeight()));
    QCOMPARE(host->toolbarSlider()->size(), QSizeF(414, 65));
    QCOMPARE(host->toolbarSliderButtons()->size(), QSizeF(414, int(kInset + 60)));
    // Build order is drawing order: every button bar over the main bar.
    const std::vector<View*> order = {host->filmToolbar(), host->toolsToolbar(), host->toolbarSlider(),
        host->lightLeakSlider(), host->dustSlider(), host->bokehSlider(), host->cropToolbar(),
        host->lightLeakToolbar(), host->dustToolbar(), host->bokehToolbar(), host->filmControls(),
        host->mainToolbar(), host->toolbarSliderButtons(), host->lightLeakSliderButtons(), host->dustSliderButtons(),
        host->bokehSliderButtons(), host->filmControlButtons(), host->cropToolbarButtons(),
        host->saveToolbarButtons()};
    // The host's subviews must equal this list exactly, 19 views, so an added panel or a change in
    // build order fails here.
    QCOMPARE(host->subviews(), order);
    // The save chooser is made on first use.
    QVERIFY(host->saveToolbar() == nullptr);
}

void ToolbarPanelsTest::mainBarLayout()
{
    ToolbarScene s;
    DarkroomToolbarView* host = s.host;
    // b is the main bar's height, kInset + 60 truncated to a whole number.
    const double b = int(kInset + 60);
    QCOMPARE(host->mainToolbar()->frame(), QRectF(0, host->height() - b, 414, b));
    const std::vector<MyButton*> buttons = {host->filmButton(), host->toolsButton(), host->lightLeakButton(),
        host->dustButton(), host->bokehButton(), host->dateButton()};
    for (int k = 1; k <= 6; ++k) {
        // The six buttons sit at k × 414 / 7 in integer arithmetic for k from 1 to 6, giving 59,
        // 118, 177, 236, 295 and 354, and 30 points above the inset.
        QCOMPARE(buttons[size_t(k - 1)]->center(), QPointF((k * 414) / 7, b - 30 - kInset));
        QCOMPARE(buttons[size_t(k - 1)]->getTypeOfButton(), 8);
    }
    // The active button is drawn light on the dark disc; the others dark.
    QCOMPARE(host->circleView()->center(), host->filmButton()->center());
    QCOMPARE(host->filmButton()->tintColor(), WidgetStyle::almostWhite());
    QCOMPARE(host->toolsButton()->tintColor(), WidgetStyle::almostBlack());

    // Tapping tools moves the disc under it and swaps the two buttons' tints.
    s.tap(host->toolsButton());
    QCOMPARE(host->activeButton(), host->toolsButton());
    QCOMPARE(host->circleView()->center(), host->toolsButton()->center());
    QCOMPARE(host->toolsButton()->tintColor(), WidgetStyle::almostWhite());
    QCOMPARE(host->filmButton()->tintColor(), WidgetStyle::almostBlack());
}

void ToolbarPanelsTest::toolsBarMovesInAQuarterSecond()
{
    ToolbarScene s;
    DarkroomToolbarView* host = s.host;
    View* tools = host->toolsToolbar();
    View* film = host->filmToolbar();
    const double H = host->height();
    // The tools bar rises from waiting below the host to 5 points above the main bar, while the
    // film bar goes from its shown place to waiting.
    const double toolsFrom = H + tools->height() / 2;
    const double toolsTo = H - int(kInset + 60) - tools->height() / 2 - 5;
    const double filmFrom = film->center().y();
    const double filmTo = H + film->height() / 2;

    s.screen->calls.clear();
    s.tap(host->toolsButton());
    QCOMPARE(host->currentToolbar(), Bar::Tools);
    // The screen is told exactly once, with "position:animated", when the bar changes.
    QCOMPARE(s.screen->calls, std::vector<std::string>({"position:animated"}));
    // The model is there at once; what is drawn moves over 0.25 s, eased in and out.
    QCOMPARE(tools->center().y(), toolsTo);
    QCOMPARE(tools->presentedCenter().y(), toolsFrom);
    QCOMPARE(film->presentedCenter().y(), filmFrom);
    s.clock.advance(0.125);
    // At half the duration an ease-in-out curve is at half the distance, so both bars must be at
    // the midpoints of their paths; x stays at 207.
    QVERIFY(qAbs(tools->presentedCenter().y() - (toolsFrom + toolsTo) / 2) < 0.01);
    QVERIFY(qAbs(film->presentedCenter().y() - (filmFrom + filmTo) / 2) < 0.01);
    QCOMPARE(tools->presentedCenter().x(), 207.0);
    s.clock.advance(0.125);
    QCOMPARE(tools->presentedCenter().y(), toolsTo);
    QCOMPARE(film->presentedCenter().y(), filmTo);
    QVERIFY(!tools->isAnimating());

    // And back with the film button.
    s.tap(host->filmButton());
    QCOMPARE(host->currentToolbar(), Bar::FilmGroup);
    s.clock.advance(0.125);
    QVERIFY(qAbs(tools->presentedCenter().y() - (toolsFrom + toolsTo) / 2) < 0.01);
    s.clock.advance(0.125);
    QCOMPARE(tools->presentedCenter().y(), toolsFrom);
    // Back on the film group, the film bar's shown place is 5 points above the main bar, like the
    // tools bar's.
    QCOMPARE(film->presentedCenter().y(), H - int(kInset + 60) - film->height() / 2 - 5);
}

void ToolbarPanelsTest::sliderAndItsBarRise()
{
    ToolbarScene s;
    DarkroomToolbarView* host = s.host;
    s.tap(host->toolsButton());
    s.settle();
    // Tapping the exposure tool opens the adjustment slider over its button bar.
    s.tap(host->toolsToolbar()->buttonForLayerType(kLayerExposure));
    const double H = host->height();
    const double bb = int(kInset + 60);
    View* slider = host->toolbarSlider();
    View* bar = host->toolbarSliderButtons();
    QCOMPARE(bar->center().y(), H - bb / 2);
    // The button bar fills the bottom bb points and the 65-point slider sits on top of it; the
    // tools bar goes down to wait.
    QCOMPARE(slider->center().y(), H - 65.0 / 2 - bb);
    QCOMPARE(host->toolsToolbar()->center().y(), H + host->toolsToolbar()->height() / 2);
    // Opening a slider leaves the current bar as it was.
    QCOMPARE(host->currentToolbar(), Bar::Tools);
    QCOMPARE(host->openSetting(), DarkroomToolbarView::Setting::Adjustment);
    s.clock.advance(0.125);
    // Half way through the quarter second the button bar is half way between waiting at H + bb/2
    // and shown at H - bb/2.
    QVERIFY(qAbs(bar->presentedCenter().y() - ((H + bb / 2) + (H - bb / 2)) / 2) < 0.01);
    s.clock.advance(0.125);
    QCOMPARE(bar->presentedCenter().y(), H - bb / 2);
    // The button bar lies over the main bar.
    QVERIFY(host->mainToolbar()->zValue() <= bar->zValue());
    const auto& order = host->subviews();
    // Both the z value and the position in the subview list are checked.
    QVERIFY(std::find(order.begin(), order.end(), bar) > std::find(order.begin(), order.end(), host->mainToolbar()));
}

void ToolbarPanelsTest::coveredHeight_data()
{
    QTest::addColumn<Bar>("bar");
    QTest::addColumn<bool>("modifiable");
    QTest::addColumn<double>("expected");
    // base is the main bar plus a 10-point margin; each row adds what the bar covers above it. The
    // save chooser is 207 tall when the screen reports the image as modifiable and 140 otherwise,
    // plus its button bar and 10; crop covers only 10.
    const double base = kInset + 60 + 10;
    QTest::newRow("film group") << Bar::FilmGroup << false << base + FilmToolbar::getFilmToolbarHeight();
    QTest::newRow("tools") << Bar::Tools << false << base + ToolsToolbar::getToolbarHeight();
    QTest::newRow("save, copy only") << Bar::Save << false
                                     << double(140 + SaveToolbarButtons::getToolbarHeight() + 10);
    QTest::newRow("save, with modify") << Bar::Save << true
                                       << double(207 + SaveToolbarButtons::getToolbarHeight() + 10);
    QTest::newRow("crop") << Bar::Crop << false << 10.0;
    // The texture pickers' height: their first thumbnail + 20.
    const auto picker = [&](const char* thumbnail) {
        const QImage image = WidgetImages::imageNamed(thumbnail);
        // Dividing by the device pixel ratio gives the thumbnail's height in points, so these rows
        // follow the image files.
        return base + image.height() / image.devicePixelRatio() + 20;
    };
    QTest::newRow("light leak picker") << Bar::LightLeak << false << picker("light_leak_thumbnail_1");
    QTest::newRow("dust picker") << Bar::Dust << false << picker("dust_thumbnail_1");
    QTest::newRow("bokeh picker") << Bar::Bokeh << false << picker("bokeh_thumbnail_1");
}

void ToolbarPanelsTest::coveredHeight()
{
    QFETCH(Bar, bar);
    QFETCH(bool, modifiable);
    QFETCH(double, expected);
    ToolbarScene s;
    s.screen->modifiable = modifiable;
    // The save bar is opened through showSavingDialog because the chooser is made only on first
    // use; every other bar goes through showToolbar.
    if (bar == Bar::Save)
        s.host->showSavingDialog();
    else
        s.host->showToolbar(bar);
    QCOMPARE(s.host->currentToolbar(), bar);
    QCOMPARE(s.host->getCurrentToolBarTotalHeight(), expected);
}

// Opens the "Color" package in the film bar, then taps the film button that is already active: no
// move, no tools animation, no screen call, and after settling the bar shows its "Main" groups
// again.
void ToolbarPanelsTest::filmButtonWhileFilmBarIsUpMovesNothing()
{
    ToolbarScene s;
    DarkroomToolbarView* host = s.host;
    FilmGroupToolbar* film = host->filmToolbar();
    film->createPackage("Color", false);
    s.settle();
    QCOMPARE(QString::fromStdString(film->getVisiblePackage()), QString("Color"));
    const QPointF before = film->center();
    s.screen->calls.clear();
    s.tap(host->filmButton());
    QCOMPARE(film->center(), before);
    QVERIFY(!host->toolsToolbar()->isAnimating());
    QVERIFY(s.screen->calls.empty());
    s.settle();
    // The open strip went away and the groups are back.
    QCOMPARE(QString::fromStdString(film->getVisiblePackage()), QString("Main"));
}

void ToolbarPanelsTest::texturePickerButtonsOpenTheirPickers()
{
    ToolbarScene s;
    DarkroomToolbarView* host = s.host;
    const double H = host->height();
    const std::vector<std::tuple<MyButton*, Bar, View*>> cases = {
        {host->lightLeakButton(), Bar::LightLeak, host->lightLeakToolbar()},
        {host->dustButton(), Bar::Dust, host->dustToolbar()},
        {host->bokehButton(), Bar::Bokeh, host->bokehToolbar()}};
    // Runs the three pickers in turn from whatever bar the previous case left up, so after the
    // first each switch is from one picker to another.
    for (const auto& [button, bar, picker] : cases) {
        s.tap(button);
        QCOMPARE(host->currentToolbar(), bar);
        QCOMPARE(host->activeButton(), button);
        s.settle();
        // Up where the film bar was, 5 points above the main bar; the film bar waits.
        QCOMPARE(picker->center().y(), H - host->mainToolbar()->height() - picker->height() / 2 - 5);
        QCOMPARE(host->filmToolbar()->center().y(), H + host->filmToolbar()->height() / 2);
        // Pressing it again while it is up changes nothing.
        s.tap(button);
        QCOMPARE(host->currentToolbar(), bar);
    }
}

void ToolbarPanelsTest::dateButtonPostsTheToggle()
{
    ToolbarScene s;
    int posted = 0;
    // The observer is removed right after the tap because its lambda holds the local counter by
    // reference and must not outlive this test.
    NotificationCenter::defaultCenter().addObserver(this, "showHideDateText", [&](const Notification&) { ++posted; });
    s.tap(s.host->dateButton());
    NotificationCenter::defaultCenter().removeObserver(this);
    QCOMPARE(posted, 1);
    // The date button never becomes the active one.
    QCOMPARE(s.host->activeButton(), s.host->filmButton());
}

void ToolbarPanelsTest::touchOnEmptyHostReachesThePhotograph()
{
    ToolbarScene s;
    DarkroomToolbarView* host = s.host;
    // Between the host's top edge and the film bar nothing of the host is drawn.
    const double gapY = host->filmToolbar()->frame().top() / 2;
    // Half the film bar's top is a point midway between the host's top and the film bar; requiring
    // more than 2 keeps that point inside the gap.
    QVERIFY(gapY > 2);
    const QPointF empty = s.inWindow(host, QPointF(207, gapY));
    // hitTest returning null means the host lets the touch through, so the screen's touch counter
    // goes to 1.
    QCOMPARE(host->hitTest(QPointF(207, gapY)), static_cast<View*>(nullptr));
    s.tap(empty);
    QCOMPARE(s.screen->touches, 1);
    // The main bar takes its own touches.
    s.tap(s.inWindow(host->mainToolbar(), QPointF(3, 3)));
    QCOMPARE(s.screen->touches, 1);
}

void ToolbarPanelsTest::saveChooserReturnsToTheBarItCameFrom()
{
    ToolbarScene s;
    DarkroomToolbarView* host = s.host;
    s.tap(host->toolsButton());
    s.settle();
    s.screen->calls.clear();
    // Opening the chooser from the tools bar records Tools as the bar to return to and adds the
    // chooser as the host's last, topmost subview.
    host->showSavingDialog();
    QCOMPARE(host->currentToolbar(), Bar::Save);
    QCOMPARE(host->oldToolbar(), Bar::Tools);
    QVERIFY(host->saveToolbar() != nullptr);
    QCOMPARE(host->subviews().back(), static_cast<View*>(host->saveToolbar()));
    const double H = host->height();
    const double bb = host->saveToolbarButtons()->height();
    // Its button bar fills the bottom, the chooser sits on top of it, the tools bar goes below the
    // host, and the screen is told only hideButtonsInTop.
    QCOMPARE(host->saveToolbarButtons()->center().y(), H - bb / 2);
    QCOMPARE(host->saveToolbar()->center().y(), H - host->saveToolbar()->height() / 2 - bb);
    QCOMPARE(host->toolsToolbar()->center().y(), H + host->toolsToolbar()->height() / 2);
    QCOMPARE(s.screen->calls, std::vector<std::string>({"hideButtonsInTop"}));
    s.settle();

    // Escape is the chooser's cancel.
    QVERIFY(s.key(Qt::Key_Escape));
    QCOMPARE(host->currentToolbar(), Bar::Tools);
    QCOMPARE(host->toolsToolbar()->center().y(), host->shownCenterY(host->toolsToolbar()));
    QCOMPARE(host->saveToolbar()->center().y(), H + host->saveToolbar()->height() / 2);
    // Closing appends the blur removal and then showButtonsInTop after the earlier call.
    QCOMPARE(s.screen->calls,
        std::vector<std::string>({"hideButtonsInTop", "removeBlurredSavingView", "showButtonsInTop"}));

    // A destination closes the chooser and goes to the screen.
    host->showSavingDialog();
    s.screen->calls.clear();
    // Choosing destination 2 closes the chooser first; the screen is asked to save only after its
    // buttons are back.
    host->saveImageToDestination(2);
    QCOMPARE(s.screen->calls,
        std::vector<std::string>({"removeBlurredSavingView", "showButtonsInTop", "save:2"}));
}

void ToolbarPanelsTest::filmControlsRiseAndReturn()
{
    ToolbarScene s;
    DarkroomToolbarView* host = s.host;
    // The last film the engine lists is put into a film layer named by its id, the change
    // committed, and the film layer made current in edit mode before showFilmControls.
    const FilmRef film = FilmEngine::getInstance().getAllFilms().back();
    LayerEngine& engine = LayerEngine::getInstance();
    engine.createOrReuseLayerOfType(kLayerFilm, std::to_string(film->getFilmId()));
    engine.useAnyChangesInCurrentEditingLayer();
    // What the picker's controls button does.
    engine.setFilmAsCurrentLayer();
    engine.getCurrentWorkingLayer()->enterEditMode();
    s.screen->calls.clear();
    host->showFilmControls();
    const double H = host->height();
    View* controls = host->filmControls();
    View* bar = host->filmControlButtons();
    // The controls are a 414 by 65 strip on top of their button bar at the bottom, while the film
    // bar waits below.
    QCOMPARE(controls->size(), QSizeF(414, 65));
    QCOMPARE(bar->center().y(), H - bar->height() / 2);
    QCOMPARE(controls->center().y(), H - 65.0 / 2 - bar->height());
    QCOMPARE(host->filmToolbar()->center().y(), H + host->filmToolbar()->height() / 2);
    QCOMPARE(host->openSetting(), DarkroomToolbarView::Setting::FilmControls);
    QCOMPARE(s.screen->calls, std::vector<std::string>({"hideButtonsInTop"}));
    s.settle();

    // Escape is the bar's cancel: the controls go, the picker comes back.
    QVERIFY(s.key(Qt::Key_Escape));
    QCOMPARE(host->openSetting(), DarkroomToolbarView::Setting::None);
    QCOMPARE(host->currentToolbar(), Bar::FilmGroup);
    QCOMPARE(controls->center().y(), H + 65.0 / 2);
    QCOMPARE(host->filmToolbar()->center().y(), host->shownCenterY(host->filmToolbar()));
    // Only one hide and one show reach the screen over the whole open and close.
    QCOMPARE(s.screen->calls, std::vector<std::string>({"hideButtonsInTop", "showButtonsInTop"}));
}

// Runs the host inside a real darkroom with its own clock and window rather than the scene helper,
// with a 300 by 400 gradient, waiting until a bitmap is shown and giving the clock a second.
void ToolbarPanelsTest::hostInTheDarkroom()
{
    ManualAnimationClock clock;
    Window window;
    auto* darkroom = window.rootView()->addSubview(std::make_unique<DarkroomView>(window.rootView()->bounds()));
    darkroom->addImageToDarkroom(gradient(300, 400), std::nullopt);
    darkroom->showImage();
    QVERIFY(pumpUntil([&] { return darkroom->imageView() && darkroom->imageView()->shownBitmap(); }));
    clock.advance(1.0);
    DarkroomToolbarView* host = darkroom->toolbar();
    QVERIFY(host && host->hasParent());
    const double H = darkroom->height();
    // The host spans the full 414 width along the darkroom's bottom, at the fixed toolbar height.
    QCOMPARE(host->frame(), QRectF(0, H - DarkroomToolbarView::getToolbarHeight(), 414, DarkroomToolbarView::getToolbarHeight()));
    const double a = kInset + 10;
    // The photograph's centre follows the covered height: a/2 + H/2 - covered/2 with a = kInset +
    // 10, so 40 points less covered moves the centre 20 points down.
    auto placedY = [&] { return a / 2 + H / 2 - host->getCurrentToolBarTotalHeight() / 2; };
    QCOMPARE(darkroom->imageView()->center().y(), placedY());

    // The tools bar covers less than the film picker: the photograph moves down.
    const double before = darkroom->imageView()->center().y();
    // Clicks go through QTest on the window's viewport, at the button centre converted to window
    // coordinates and rounded to whole pixels.
    QTest::mouseClick(window.viewport(), Qt::LeftButton, {}, host->toolsButton()->convertPointTo(host->toolsButton()->bounds().center(), nullptr).toPoint());
    QCOMPARE(host->currentToolbar(), Bar::Tools);
    clock.advance(1.0);
    QCOMPARE(darkroom->imageView()->center().y(), placedY());
    QVERIFY(darkroom->imageView()->center().y() != before);

    // Keys typed at the window reach the open slider.
    MyButton* exposure = host->toolsToolbar()->buttonForLayerType(kLayerExposure);
    QTest::mouseClick(window.viewport(), Qt::LeftButton, {}, exposure->convertPointTo(exposure->bounds().center(), nullptr).toPoint());
    QCOMPARE(host->openSetting(), DarkroomToolbarView::Setting::Adjustment);
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(&window, &right);
    // One Right key sent to the window must leave the working layer's value at 0.1; Return then
    // closes the slider.
    QVERIFY(qAbs(LayerEngine::getInstance().getCurrentWorkingLayer()->getFilterValue() - 0.1) < 1e-9);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QCOMPARE(host->openSetting(), DarkroomToolbarView::Setting::None);

    // Local teardown: the renderer is dropped, 0.05 seconds of events run, and the engine is reset
    // before the local window and clock go out of scope.
    LayerEngine::getInstance().setRenderer(nullptr);
    pumpUntil([] { return false; }, 0.05);
    LayerEngine::getInstance().resetEverything();
}

void ToolbarPanelsTest::grabBars()
{
    ToolbarScene s;
    DarkroomToolbarView* host = s.host;
    const QString dir = grabFolder();
    // Settles, grabs the window at scale 2 and saves the host's band widened 160 pixels upward,
    // cut to the image; returns a null image when the grab or save fails so the first use can
    // check it.
    auto grab = [&](const QString& name) -> QImage {
        s.settle();
        QImage image = s.window.grabImage(2.0);
        if (image.isNull())
            return image;
        const QRect hostRect = QRectF(host->frame().topLeft() * 2 - QPointF(0, 160), QSizeF(828, host->height() * 2 + 160))
                                   .toRect()
                                   .intersected(image.rect());
        if (!image.copy(hostRect).save(dir + "/" + name + ".png"))
            return QImage();
        return image;
    };
    // The active button: a light icon on the dark disc.
    QImage start = grab("toolbar-film");
    QVERIFY(!start.isNull());
    // A point 2 points inside the bottom edge of the disc under the active button, doubled into
    // the grab's pixels, must be the disc's almost black.
    const QPointF disc = s.inWindow(host->mainToolbar(), host->circleView()->center() + QPointF(0, host->circleView()->dotRect().height() / 2 - 2));
    QCOMPARE(start.pixelColor((disc * 2).toPoint()), WidgetStyle::almostBlack());

    s.tap(host->toolsButton());
    grab("toolbar-tools");

    s.tap(host->toolsToolbar()->buttonForLayerType(kLayerExposure));
    grab("toolbar-slider-exposure");
    host->toolbarSlider()->setSliderValue(1.2);
    grab("toolbar-slider-exposure-1.2");
    // Return closes each slider before the next tool is tapped; the last grab shows the tools bar
    // after both adjustments.
    s.key(Qt::Key_Return);
    s.settle();
    s.tap(host->toolsToolbar()->buttonForLayerType(kLayerContrast));
    QCOMPARE(host->openSetting(), DarkroomToolbarView::Setting::Adjustment);
    host->toolbarSlider()->setSliderValue(1.6);
    grab("toolbar-slider-contrast");
    s.key(Qt::Key_Return);
    grab("toolbar-tools-dots");

    // (The light-leak picker comes later; its slider opens over the tools bar here.)
    LayerEngine::getInstance().createOrReuseLayerOfType(kLayerLightLeak, "1");
    // A light-leak layer with texture "1" is made directly just before, so the slider opens for
    // that layer.
    host->showLightLeakSlider();
    grab("toolbar-slider-lightleak");
    s.key(Qt::Key_Escape);
    s.settle();

    s.tap(host->filmButton());
    QCOMPARE(host->currentToolbar(), Bar::FilmGroup);
    LayerEngine& engine = LayerEngine::getInstance();
    // The same film setup as filmControlsRiseAndReturn, started from the film group bar.
    engine.createOrReuseLayerOfType(kLayerFilm, std::to_string(FilmEngine::getInstance().getAllFilms().back()->getFilmId()));
    engine.useAnyChangesInCurrentEditingLayer();
    engine.setFilmAsCurrentLayer();
    engine.getCurrentWorkingLayer()->enterEditMode();
    host->showFilmControls();
    grab("toolbar-film-controls");
    s.key(Qt::Key_Escape);

    host->showSavingDialog();
    // The chooser is opened last, and the test ends with it still open.
    grab("toolbar-save");
}

void ToolbarPanelsTest::grabBarsDark()
{
    // Dark mode is cleared only after the scene's inner block ends.
    Util::setDarkMode(true);
    {
        ToolbarScene s;
        DarkroomToolbarView* host = s.host;
        s.tap(host->toolsButton());
        s.settle();
        s.tap(host->toolsToolbar()->buttonForLayerType(kLayerExposure));
        // A value below zero, here -0.9, must put the exposure slider in its two-sided form before
        // the grab.
        host->toolbarSlider()->setSliderValue(-0.9);
        s.settle();
        QVERIFY(host->toolbarSlider()->isTwoSided());
        QImage image = s.window.grabImage(2.0);
        const QRect rect = QRectF(QPointF(0, host->frame().top() * 2 - 160), QSizeF(828, host->height() * 2 + 160)).toRect();
        // Crops from 160 pixels above the host's top through twice its height, 828 wide for the
        // 414-point width, then samples 100 across and 5 down in the button bar at doubled
        // coordinates.
        QVERIFY(image.copy(rect).save(grabFolder() + "/toolbar-slider-exposure-dark.png"));
        // The button bar takes the dark appearance's background.
        QCOMPARE(image.pixelColor((s.inWindow(host->toolbarSliderButtons(), QPointF(100, 5)) * 2).toPoint()),
            WidgetStyle::almostWhite());
    }
    Util::setDarkMode(false);
}

QTEST_MAIN(ToolbarPanelsTest)
#include "ToolbarPanelsTest.moc"
