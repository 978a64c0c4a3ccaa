// The tools bar, the value slider and its cancel / OK bar against the layer
// engine: what a tool press makes, what a drag does to the layer and to the
// picture, the detent, cancel, OK, delete, the dots and the arrow keys.

#include "ToolbarTestSupport.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

#include "darkroom/DarkroomImageView.h"
#include "darkroom/DarkroomToolbarView.h"
#include "darkroom/LightLeakSlider.h"
#include "darkroom/LightLeakSliderButtons.h"
#include "darkroom/ToolbarSlider.h"
#include "darkroom/ToolbarSliderButtons.h"
#include "darkroom/ToolsToolbar.h"

#include <QDir>
#include <cmath>
#include "layers/DarkroomRenderer.h"
#include "layers/LayerEngine.h"
#include "platform/views/Label.h"
#include "platform/views/ScrollView.h"
#include "platform/views/Slider.h"
#include "widgets/CircleView.h"
#include "widgets/MyButton.h"

using namespace halvane;
using namespace halvane::toolbartest;

namespace {

// Every helper and test goes through this one shared engine, so a layer made or changed in one
// step of a test is what the next step, and the scene's views, see.
LayerEngine& engine()
{
    return LayerEngine::getInstance();
}

// Walks positions 0 up to the layer count and adds each comparison as 0 or 1; an empty stack gives
// 0. The tests use it to check that a tool press makes exactly one layer and that cancel, OK and
// delete leave one or none.
int layersOfType(int type)
{
    int n = 0;
    for (int i = 0; i < engine().getNumberOfLayers(); ++i)
        n += engine().getLayerAtPosition(i)->getLayerType() == type;
    return n;
}

// Returns the first layer of the type in position order, or nullptr when there is none; callers
// dereference it only where a layer is expected to exist.
DarkroomLayerRef layerOfType(int type)
{
    for (int i = 0; i < engine().getNumberOfLayers(); ++i)
        if (engine().getLayerAtPosition(i)->getLayerType() == type)
            return engine().getLayerAtPosition(i);
    return nullptr;
}

// The tools bar up, then a tool pressed.
void openTool(ToolbarScene& s, int type)
{
    // Settling after the tools button lets the bar finish moving in before the tool's frame is
    // read and scrolled to.
    s.tap(s.host->toolsButton());
    s.settle();
    // The strip is wider than the window: bring the tool into view first.
    MyButton* tool = s.host->toolsToolbar()->buttonForLayerType(type);
    // Unanimated scrolling puts the button in view at once, so the tap that follows lands on it
    // and not on a neighbour.
    s.host->toolsToolbar()->mainToolbarScroll()->scrollRectToVisible(tool->frame(), false);
    s.tap(tool);
    s.settle();
}

// The thumb of the slider at a control position, in window points.
QPointF thumbAt(ToolbarScene& s, double position)
{
    // The position is a control value, which for two-sided layers runs from -0.02 to 1.02. The
    // thumb's x comes from the slider itself, the y is the middle of its bounds, and the point is
    // then mapped into window coordinates for the scene's press and drag.
    Slider* slider = s.host->toolbarSlider()->slider();
    return s.inWindow(slider, QPointF(slider->thumbCenterX(position), slider->bounds().center().y()));
}

// Drags the thumb from where it is to a control position.
void dragTo(ToolbarScene& s, double position)
{
    Slider* slider = s.host->toolbarSlider()->slider();
    // The press starts on the thumb's current place so the control grabs it. The end point goes
    // through pixel rounding, which is why callers compare the final value with a tolerance.
    s.drag(thumbAt(s, slider->value()), thumbAt(s, position));
}

// Where the pictures go: $HALVANE_GRAB_DIR, else a folder in the temporary folder.
QString grabFolder()
{
    // An unset or empty variable falls back to the temporary folder. mkpath makes any missing
    // parent folders and does nothing if the folder exists; a failed save later shows up as a
    // failed QVERIFY.
    QString dir = qEnvironmentVariable("HALVANE_GRAB_DIR");
    if (dir.isEmpty())
        dir = QDir::temp().filePath("halvane-halation-grabs");
    QDir().mkpath(dir);
    return dir;
}

// A night scene: lamps and a lit window well above the halation threshold.
BitmapRef nightWithLamps(int width, int height)
{
    // Two round lamps (radius 5% and 3% of the width) and a thin bar between 20% and 60% across
    // and 70% and 74% down. At 300 x 400 the big lamp is centred at (90, 120) with radius 15.
    // Every pixel is opaque.
    BitmapRef night = Bitmap::create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = night->pixel(x, y);
            const bool lamp = std::hypot(x - width * 0.3, y - height * 0.3) < width * 0.05 ||
                              std::hypot(x - width * 0.7, y - height * 0.45) < width * 0.03 ||
                              (x > width * 0.2 && x < width * 0.6 && y > height * 0.7 && y < height * 0.74);
            // The background stays dark. Channel 0 rises from 18 at the top to 47 at the last row
            // of 400 (18 + 399*30/400 in integers), and channel 2 runs from 48 to 67 across 300
            // columns. Lamp pixels are 255/246/220.
            p[0] = lamp ? 255 : uint8_t(18 + y * 30 / height);
            p[1] = lamp ? 246 : uint8_t(22 + y * 25 / height);
            p[2] = lamp ? 220 : uint8_t(48 + x * 20 / width);
            p[3] = 255;
        }
    return night;
}

// Absolute difference. The default of 1e-9 is for values that only pass through double arithmetic;
// callers pass wider tolerances where a drag's pixels round the position.
bool near(double a, double b, double tolerance = 1e-9)
{
    return std::abs(a - b) <= tolerance;
}

} // namespace

// Each test builds its own ToolbarScene, and every check reads back through the shared engine.
// installServices runs once, before the first test.
class ToolbarSliderTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installServices(); }
    void toolsBarLayout();
    void toolPressOpensTheSlider_data();
    void toolPressOpensTheSlider();
    void dragAndReleaseRendersTheFinalValue();
    void aDragLetsThePictureUnderWayFinish();
    void detentOnRelease_data();
    void detentOnRelease();
    void openingPositions_data();
    void openingPositions();
    void labelAndFillFollowTheThumb();
    void cancelRestoresValueAndPixels();
    void cancelThrowsAwayANewLayer();
    void okKeepsOrDeletes_data();
    void okKeepsOrDeletes();
    void deleteButton();
    void dotsUnderToolsWithVisibleLayers();
    void arrowKeysStep_data();
    void arrowKeysStep();
    void enterAndEscape();
    void textureSlider();
    void halationGlowsAroundTheLights();
};

void ToolbarSliderTest::toolsBarLayout()
{
    ToolbarScene s;
    ToolsToolbar* tools = s.host->toolsToolbar();
    // Expected tags in strip order; the first button carries 9, so the order is not the numeric
    // one.
    const std::vector<int> tags = {9, 1, 2, 4, 5, 8, 13, 12, 17};
    QCOMPARE(int(tools->toolButtons().size()), 9);
    // All buttons are assumed to share the first one's width. Button k is centred at (2k + 1) * w
    // / 2: the first at w / 2 and the ninth at 8.5w, with no gaps.
    const double w = tools->toolButtons()[0]->width();
    for (int k = 0; k < 9; ++k) {
        MyButton* b = tools->toolButtons()[size_t(k)];
        QCOMPARE(b->tag(), tags[size_t(k)]);
        QCOMPARE(b->center(), QPointF((2 * k + 1) * w / 2, tools->height() / 2));
    }
    // The content is exactly nine buttons wide and the scroll view fills the bar; the strip is
    // wider than the window, which is why openTool scrolls first.
    QCOMPARE(tools->mainToolbarScroll()->contentSize().width(), 9 * w);
    QCOMPARE(tools->mainToolbarScroll()->frame(), tools->bounds());
}

void ToolbarSliderTest::toolPressOpensTheSlider_data()
{
    // One row for each adjustment tool, with the label the buttons bar must show for it.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::newRow("exposure") << int(kLayerExposure) << "EXPOSURE";
    QTest::newRow("contrast") << int(kLayerContrast) << "CONTRAST";
    QTest::newRow("saturation") << int(kLayerSaturation) << "SATURATION";
    QTest::newRow("sharpen") << int(kLayerSharpen) << "SHARPEN";
    QTest::newRow("vignette") << int(kLayerVignette) << "VIGNETTE";
    QTest::newRow("shadow") << int(kLayerShadow) << "SHADOW";
    QTest::newRow("highlight") << int(kLayerHighlight) << "HIGHLIGHT";
    QTest::newRow("halation") << int(kLayerHalation) << "HALATION";
}

void ToolbarSliderTest::toolPressOpensTheSlider()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    ToolbarScene s;
    openTool(s, type);
    // A press makes one layer of the type, and that layer becomes the working layer.
    QCOMPARE(layersOfType(type), 1);
    const DarkroomLayerRef layer = engine().getCurrentWorkingLayer();
    QVERIFY(layer);
    QCOMPARE(layer->getLayerType(), type);
    ToolbarSlider* slider = s.host->toolbarSlider();
    QCOMPARE(slider->minValue(), layer->getFilterMinValue());
    QCOMPARE(slider->maxValue(), layer->getFilterMaxValue());
    // A new layer opens at its default value, and the thumb sits at the position that maps from
    // that value.
    QCOMPARE(layer->getFilterValue(), layer->getDefaultFilterValue());
    QCOMPARE(slider->getSliderValue(), slider->positionForValue(layer->getFilterValue()));
    // A negative minimum makes the control two-sided: its range is widened by 0.02 at each end,
    // and these two points keep the middle 0.48 to 0.52 as a detent. A one-sided control runs 0 to
    // 1.
    const bool twoSided = layer->getFilterMinValue() < 0;
    QCOMPARE(slider->slider()->minimumValue(), twoSided ? -0.02 : 0.0);
    QCOMPARE(slider->slider()->maximumValue(), twoSided ? 1.02 : 1.0);
    // The origin dot: the middle of the track, or its start.
    QCOMPARE(slider->circleView()->center(), QPointF(twoSided ? 207 - 22.5 : 14, 30.5));
    QCOMPARE(s.host->toolbarSliderButtons()->layerLabel()->text(), name);
    QCOMPARE(slider->valueView()->text(), QString::fromStdString(layer->getFilterValueFormat()));
    // When shown, the slider's centre is 65/2 above the top of the buttons bar. Tests that close
    // it expect height + 65/2 instead, below the window's bottom.
    QCOMPARE(slider->center().y(), s.host->height() - 65.0 / 2 - s.host->toolbarSliderButtons()->height());
}

void ToolbarSliderTest::dragAndReleaseRendersTheFinalValue()
{
    ToolbarScene s;
    openTool(s, kLayerExposure);
    // Copy of the picture before the drag, to tell later that the drag changed it.
    const BitmapRef before = s.shown()->clone();
    Slider* control = s.host->toolbarSlider()->slider();
    dragTo(s, 0.8);
    // After the release the control is no longer tracking, so the value read next is the final
    // one.
    QVERIFY(!control->isTracking());
    const double p = control->value();
    QVERIFY(near(p, 0.8, 0.01));
    const DarkroomLayerRef layer = engine().getCurrentWorkingLayer();
    // Above the detent the value is -2 + (p - 0.02) * 4: at p = 0.8 that is -2 + 0.78 * 4 = 1.12.
    QVERIFY(near(layer->getFilterValue(), -2.0 + (p - 0.02) * 4.0));
    QVERIFY(s.waitForPicture());
    QVERIFY(!samePixels(s.shown(), before));
    // The screen must equal the layer stack rendered off screen, not just differ from the picture
    // before.
    QVERIFY(samePixels(s.shown(), s.headlessRender()));

    // Several quick changes: the newest one is what ends up on screen.
    for (double v : {-1.5, 0.7, 1.3})
        s.host->toolbarSlider()->setSliderValue(v);
    QVERIFY(s.waitForPicture());
    QVERIFY(near(layer->getFilterValue(), 1.3));
    QVERIFY(samePixels(s.shown(), s.headlessRender()));
}

void ToolbarSliderTest::aDragLetsThePictureUnderWayFinish()
{
    ToolbarScene s;
    openTool(s, kLayerExposure);
    QVERIFY(s.waitForPicture());
    Slider* control = s.host->toolbarSlider()->slider();
    const auto& renderer = engine().getRenderer();
    // A picture under way that takes as long as the test wants.
    std::atomic<bool> finish {false};
    // Puts the renderer to work on a plan whose one step waits until finish is set. finish is
    // reset first so the helper can be used twice. It is atomic because the step polls it while
    // the test thread sets it, and the 1 ms sleep keeps the wait from spinning.
    auto holdRenderer = [&] {
        finish = false;
        RenderPlan slow;
        slow.start = engine().getNegative();
        RenderPlan::Step step;
        step.recipe = [&finish](const CIImageRef& image) {
            while (!finish)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return image;
        };
        slow.steps.push_back(step);
        // The result of the held picture is not checked, so the handler ignores it.
        renderer->submit(std::move(slow), [](RenderResult) {});
    };

    holdRenderer();
    // The generation is compared before and after to tell whether the engine started another
    // picture.
    const uint64_t generation = engine().getRenderGeneration();
    s.press(thumbAt(s, control->value()));
    // Moves while a picture is under way neither cancel it nor start another...
    for (double p : {0.7, 0.75, 0.8})
        s.moveTo(thumbAt(s, p));
    QCOMPARE(engine().getRenderGeneration(), generation);
    // While no new picture starts, the layer's value still follows the thumb.
    QVERIFY(near(engine().getCurrentWorkingLayer()->getFilterValue(), -2.0 + (control->value() - 0.02) * 4.0));
    // ...the newest value follows once it is done.
    finish = true;
    // Letting the held picture finish must start exactly the render for the newest value; waiting
    // on the generation shows that it did start.
    QVERIFY(pumpUntil([&] { return engine().getRenderGeneration() > generation; }));
    QVERIFY(s.waitForPicture());
    QVERIFY(samePixels(s.shown(), s.headlessRender()));

    // A release renders the last value at once, whatever is under way.
    holdRenderer();
    s.moveTo(thumbAt(s, 0.6));
    const uint64_t beforeRelease = engine().getRenderGeneration();
    s.release(thumbAt(s, 0.6));
    // A release starts one new picture at once, even while the held one is still running.
    QCOMPARE(engine().getRenderGeneration(), beforeRelease + 1);
    finish = true;
    QVERIFY(s.waitForPicture());
    QVERIFY(near(engine().getCurrentWorkingLayer()->getFilterValue(), -2.0 + (control->value() - 0.02) * 4.0));
    QVERIFY(samePixels(s.shown(), s.headlessRender()));
}

void ToolbarSliderTest::detentOnRelease_data()
{
    QTest::addColumn<double>("position");
    QTest::addColumn<double>("expected");
    // Exposure, -2 ... 2.
    QTest::newRow("0.481 snaps") << 0.481 << 0.0;
    QTest::newRow("0.49 snaps") << 0.49 << 0.0;
    QTest::newRow("0.51 snaps") << 0.51 << 0.0;
    QTest::newRow("0.519 snaps") << 0.519 << 0.0;
    // Below the detent a position p stands for p + 0.02 of the range, and above it for p - 0.02.
    // So 0.3 gives -2 + 0.32 * 4 = -0.72, 0.7 gives 0.72, -0.02 gives -2 and 1.02 gives 2.
    QTest::newRow("0.3 is 0.32 of the range") << 0.3 << -2.0 + 0.32 * 4;
    QTest::newRow("0.7 is 0.68 of the range") << 0.7 << -2.0 + 0.68 * 4;
    QTest::newRow("the low end is the minimum") << -0.02 << -2.0;
    QTest::newRow("the high end is the maximum") << 1.02 << 2.0;
}

void ToolbarSliderTest::detentOnRelease()
{
    QFETCH(double, position);
    QFETCH(double, expected);
    ToolbarScene s;
    openTool(s, kLayerExposure);
    // Starting from 0.2 means that landing on 0.5 can only come from the release snapping the
    // thumb, not from where it already was.
    dragTo(s, 0.2); // away from the middle first
    Slider* control = s.host->toolbarSlider()->slider();
    // Straight to the position (the drag's pixels would round it).
    const QPointF from = thumbAt(s, control->value());
    s.drag(from, thumbAt(s, position));
    const double p = control->value();
    const double got = engine().getCurrentWorkingLayer()->getFilterValue();
    // The detent band is open at both ends. Inside it the position becomes exactly 0.5 and the
    // value exactly 0, so those are compared exactly. Outside it, 0.004 of position allows 0.004 *
    // 4 in value over the 4-wide range.
    if (position > 0.48 && position < 0.52) {
        QCOMPARE(p, 0.5);
        QCOMPARE(got, 0.0); // exactly the middle
    } else {
        QVERIFY2(near(p, position, 0.004), qPrintable(QString::number(p)));
        QVERIFY2(near(got, expected, 0.004 * 4), qPrintable(QString::number(got)));
    }
}

void ToolbarSliderTest::openingPositions_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("position");
    QTest::addColumn<double>("layerValue");
    // Exposure: two-sided, -2 ... 2.
    QTest::newRow("two-sided at 0.3") << int(kLayerExposure) << -0.8 << 0.28 << -0.8;
    QTest::newRow("two-sided at 0.7") << int(kLayerExposure) << 0.8 << 0.72 << 0.8;
    // 0.05 is 0.5125 of the range, which would be 0.4925, inside the detent. The thumb opens at
    // 0.5 and the layer's value is pulled to 0.
    QTest::newRow("two-sided in the detent") << int(kLayerExposure) << 0.05 << 0.5 << 0.0;
    QTest::newRow("two-sided at 0.48") << int(kLayerExposure) << -0.08 << 0.46 << -0.08;
    // Contrast: one-sided, 0 ... 2: position is the normalised value.
    QTest::newRow("one-sided at 0.3") << int(kLayerContrast) << 0.6 << 0.3 << 0.6;
    QTest::newRow("one-sided at 0.5") << int(kLayerContrast) << 1.01 << 0.505 << 1.01;
}

void ToolbarSliderTest::openingPositions()
{
    QFETCH(int, type);
    QFETCH(double, value);
    QFETCH(double, position);
    QFETCH(double, layerValue);
    ToolbarScene s;
    // The layer is made and committed before the tools bar opens, so the press must reuse it, and
    // not make a second one, and open at its value.
    DarkroomLayerRef layer = engine().createOrReuseLayerOfType(type, "");
    layer->setFilterValue(value);
    engine().useAnyChangesInCurrentEditingLayer();
    openTool(s, type);
    QCOMPARE(engine().getCurrentWorkingLayer(), layer);
    QVERIFY(near(s.host->toolbarSlider()->getSliderValue(), position));
    QVERIFY(near(layer->getFilterValue(), layerValue));
    // Snapping in the detent must give exactly 0, not merely something near it.
    if (position == 0.5)
        QCOMPARE(layer->getFilterValue(), layerValue);
}

void ToolbarSliderTest::labelAndFillFollowTheThumb()
{
    ToolbarScene s;
    openTool(s, kLayerExposure);
    ToolbarSlider* slider = s.host->toolbarSlider();
    Slider* control = slider->slider();
    const double mid = control->center().x();
    dragTo(s, 0.8);
    // The thumb's x in the parent's coordinates: the control's left edge plus the thumb centre
    // inside the control.
    const double thumbX = control->frame().x() + control->thumbCenterX(control->value());
    QCOMPARE(slider->valueView()->center().x(), thumbX);
    QCOMPARE(slider->valueView()->text(), QString::fromStdString(engine().getCurrentWorkingLayer()->getFilterValueFormat()));
    // On a two-sided slider the 2-point fill runs from the middle to the thumb when the thumb is
    // to the right.
    QCOMPARE(slider->lineView()->frame(), QRectF(mid, control->center().y() - 1, thumbX - mid, 2));
    dragTo(s, 0.2);
    const double leftX = control->frame().x() + control->thumbCenterX(control->value());
    // To the left, the fill starts at the thumb and ends at the middle, so its width stays
    // positive.
    QCOMPARE(slider->lineView()->frame(), QRectF(leftX, control->center().y() - 1, mid - leftX, 2));

    // One-sided: from the start of the track.
    s.key(Qt::Key_Escape);
    s.settle();
    s.tap(s.host->toolsToolbar()->buttonForLayerType(kLayerContrast));
    s.settle();
    dragTo(s, 0.7);
    const double x = control->frame().x() + control->thumbCenterX(control->value());
    // One-sided, the fill starts at x = 14, the same place as the origin dot.
    QCOMPARE(slider->lineView()->frame(), QRectF(14, control->center().y() - 1, x - 14, 2));
}

void ToolbarSliderTest::cancelRestoresValueAndPixels()
{
    ToolbarScene s;
    // An existing contrast layer at 1.4, committed before the slider opens, is what cancel must
    // bring back.
    DarkroomLayerRef layer = engine().createOrReuseLayerOfType(kLayerContrast, "");
    layer->setFilterValue(1.4);
    engine().useAnyChangesInCurrentEditingLayer();
    QVERIFY(s.waitForPicture());
    const BitmapRef before = s.shown()->clone();

    openTool(s, kLayerContrast);
    QCOMPARE(engine().getCurrentWorkingLayer(), layer);
    dragTo(s, 0.2);
    QVERIFY(s.waitForPicture());
    QVERIFY(!samePixels(s.shown(), before));

    s.tap(s.host->toolbarSliderButtons()->cancelButton());
    // Cancel restores the value from before the slider opened and keeps the layer, rather than
    // removing it.
    QCOMPARE(layer->getFilterValue(), 1.4);
    QCOMPARE(layersOfType(kLayerContrast), 1);
    QVERIFY(s.waitForPicture());
    QVERIFY(samePixels(s.shown(), before));
    // The slider went down and the tools bar is back.
    QCOMPARE(s.host->openSetting(), DarkroomToolbarView::Setting::None);
    // The slider has gone back below the window's bottom edge.
    QCOMPARE(s.host->toolbarSlider()->center().y(), s.host->height() + 65.0 / 2);
    QCOMPARE(s.host->toolsToolbar()->center().y(), s.host->shownCenterY(s.host->toolsToolbar()));
}

void ToolbarSliderTest::cancelThrowsAwayANewLayer()
{
    ToolbarScene s;
    const BitmapRef before = s.shown()->clone();
    openTool(s, kLayerVignette);
    dragTo(s, 0.9);
    s.tap(s.host->toolbarSliderButtons()->cancelButton());
    // An empty stack is expected, so the scene starts with no layers and cancel takes out the
    // layer the press made.
    QCOMPARE(engine().getNumberOfLayers(), 0);
    QVERIFY(s.waitForPicture());
    QVERIFY(samePixels(s.shown(), before));
}

void ToolbarSliderTest::okKeepsOrDeletes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("kept");
    QTest::newRow("shadow at exactly 0") << int(kLayerShadow) << 0.0 << false;
    QTest::newRow("exposure at exactly 0") << int(kLayerExposure) << 0.0 << false;
    QTest::newRow("contrast at 0") << int(kLayerContrast) << 0.0 << false;
    QTest::newRow("contrast at its default") << int(kLayerContrast) << 1.0 << true;
    QTest::newRow("shadow at 0.3") << int(kLayerShadow) << 0.3 << true;
    QTest::newRow("exposure at -1") << int(kLayerExposure) << -1.0 << true;
}

void ToolbarSliderTest::okKeepsOrDeletes()
{
    QFETCH(int, type);
    QFETCH(double, value);
    QFETCH(bool, kept);
    ToolbarScene s;
    openTool(s, type);
    s.host->toolbarSlider()->setSliderValue(value);
    // Setting a filter value directly reaches the layer unchanged, which makes the exact
    // comparison with 0 meaningful.
    QCOMPARE(engine().getCurrentWorkingLayer()->getFilterValue(), value);
    s.tap(s.host->toolbarSliderButtons()->okButton());
    QCOMPARE(layersOfType(type), kept ? 1 : 0);
    // After OK no layer is being edited, and a kept layer has left edit mode.
    QVERIFY(!engine().getCurrentWorkingLayer());
    if (kept) {
        QCOMPARE(layerOfType(type)->getFilterValue(), value);
        QVERIFY(!layerOfType(type)->isEditMode());
    }
    QVERIFY(s.waitForPicture());
    QVERIFY(samePixels(s.shown(), s.headlessRender()));
}

void ToolbarSliderTest::deleteButton()
{
    ToolbarScene s;
    openTool(s, kLayerSharpen);
    MyButton* del = s.host->toolbarSlider()->deleteButton();
    QCOMPARE(del->center(), QPointF(414 - 22.5, 42.5));
    // At the default value there is nothing to delete.
    QVERIFY(del->isDisabled());
    // One step off the default is enough; back on it, disabled again.
    QVERIFY(s.key(Qt::Key_Right));
    QVERIFY(!del->isDisabled());
    QVERIFY(s.key(Qt::Key_Left));
    QVERIFY(del->isDisabled());
    dragTo(s, 0.9);
    QVERIFY(!del->isDisabled());
    // Delete removes the layer, closes the setting and returns to the tools bar, with the slider
    // moved below the window.
    s.tap(del);
    QCOMPARE(layersOfType(kLayerSharpen), 0);
    QCOMPARE(s.host->openSetting(), DarkroomToolbarView::Setting::None);
    QCOMPARE(s.host->currentToolbar(), DarkroomToolbarView::Bar::Tools);
    QCOMPARE(s.host->toolbarSlider()->center().y(), s.host->height() + 65.0 / 2);
}

void ToolbarSliderTest::dotsUnderToolsWithVisibleLayers()
{
    ToolbarScene s;
    ToolsToolbar* tools = s.host->toolsToolbar();
    // Collects the centres of the dot views in the strip, in subview order, so the comparisons
    // below also check that order.
    auto dots = [&] {
        std::vector<QPointF> at;
        for (View* v : tools->mainToolbarScroll()->subviews())
            if (qobject_cast<CircleView*>(v))
                at.push_back(v->center());
        return at;
    };
    // The middle of a button's bottom edge, where its dot is expected to be centred.
    auto under = [&](int type) {
        MyButton* b = tools->buttonForLayerType(type);
        return QPointF(b->center().x(), b->center().y() + b->height() / 2);
    };
    openTool(s, kLayerExposure);
    s.host->toolbarSlider()->setSliderValue(0.7);
    s.tap(s.host->toolbarSliderButtons()->okButton());
    QCOMPARE(dots(), std::vector<QPointF>({under(kLayerExposure)}));

    DarkroomLayerRef vignette = engine().createOrReuseLayerOfType(kLayerVignette, "");
    engine().useAnyChangesInCurrentEditingLayer();
    // A hidden layer gets no dot. The dots are only recomputed when
    // showCircleBelowButtonsThatHasActiveLayer is called, so the test calls it after each engine
    // change.
    engine().setVisibility(false, vignette);
    tools->showCircleBelowButtonsThatHasActiveLayer();
    QCOMPARE(dots(), std::vector<QPointF>({under(kLayerExposure)}));
    engine().setVisibility(true, vignette);
    tools->showCircleBelowButtonsThatHasActiveLayer();
    QCOMPARE(dots(), std::vector<QPointF>({under(kLayerExposure), under(kLayerVignette)}));
    for (View* v : tools->mainToolbarScroll()->subviews())
        if (auto* dot = qobject_cast<CircleView*>(v))
            QCOMPARE(dot->size(), QSizeF(8, 8));
}

void ToolbarSliderTest::arrowKeysStep_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<double>("expected");
    // Exposure shows one decimal ("EV 0.0"); contrast two; the exposure
    // middle's detent is never stepped into by halves.
    QTest::newRow("exposure right") << int(kLayerExposure) << 0.5 << int(Qt::Key_Right) << false << 0.6;
    QTest::newRow("exposure left") << int(kLayerExposure) << 0.5 << int(Qt::Key_Left) << false << 0.4;
    QTest::newRow("exposure shift right") << int(kLayerExposure) << 0.5 << int(Qt::Key_Right) << true << 1.5;
    QTest::newRow("exposure out of the middle") << int(kLayerExposure) << 0.0 << int(Qt::Key_Right) << false << 0.1;
    // Stepping left from 0.1 must land on 0 within 1e-9, not on a rounding leftover.
    QTest::newRow("exposure into the middle") << int(kLayerExposure) << 0.1 << int(Qt::Key_Left) << false << 0.0;
    QTest::newRow("exposure at the top") << int(kLayerExposure) << 2.0 << int(Qt::Key_Right) << false << 2.0;
    QTest::newRow("contrast right") << int(kLayerContrast) << 1.0 << int(Qt::Key_Right) << false << 1.01;
    QTest::newRow("contrast shift left") << int(kLayerContrast) << 1.0 << int(Qt::Key_Left) << true << 0.9;
    QTest::newRow("shadow at the bottom") << int(kLayerShadow) << 0.0 << int(Qt::Key_Left) << false << 0.0;
}

void ToolbarSliderTest::arrowKeysStep()
{
    QFETCH(int, type);
    QFETCH(double, start);
    QFETCH(int, key);
    QFETCH(bool, shift);
    QFETCH(double, expected);
    ToolbarScene s;
    // No slider open: the keys are not the host's.
    QVERIFY(!s.key(Qt::Key_Right));
    openTool(s, type);
    s.host->toolbarSlider()->setSliderValue(start);
    QVERIFY(s.key(key, shift ? Qt::ShiftModifier : Qt::NoModifier));
    const DarkroomLayerRef layer = engine().getCurrentWorkingLayer();
    // On failure the value is printed with 17 significant digits so that rounding error shows.
    QVERIFY2(near(layer->getFilterValue(), expected, 1e-9), qPrintable(QString::number(layer->getFilterValue(), 'g', 17)));
    // The thumb must sit at the position for the stepped value, so the key moves both the layer
    // and the control.
    QCOMPARE(s.host->toolbarSlider()->getSliderValue(), s.host->toolbarSlider()->positionForValue(layer->getFilterValue()));
    QVERIFY(s.waitForPicture());
    QVERIFY(samePixels(s.shown(), s.headlessRender()));
}

void ToolbarSliderTest::enterAndEscape()
{
    ToolbarScene s;
    openTool(s, kLayerSaturation);
    s.host->toolbarSlider()->setSliderValue(0.4);
    // Return commits like OK: the layer keeps 0.4 and the setting closes.
    QVERIFY(s.key(Qt::Key_Return));
    QCOMPARE(layerOfType(kLayerSaturation)->getFilterValue(), 0.4);
    QCOMPARE(s.host->openSetting(), DarkroomToolbarView::Setting::None);
    s.settle();

    // The tools bar is still up after Return, so the tool can be tapped again; the tap reopens the
    // same layer for editing.
    s.tap(s.host->toolsToolbar()->buttonForLayerType(kLayerSaturation));
    QCOMPARE(s.host->openSetting(), DarkroomToolbarView::Setting::Adjustment);
    // Shift-Left on saturation moves by 0.1: 0.4 becomes 0.3.
    QVERIFY(s.key(Qt::Key_Left, Qt::ShiftModifier));
    QVERIFY(near(layerOfType(kLayerSaturation)->getFilterValue(), 0.3));
    QVERIFY(s.key(Qt::Key_Escape));
    // Escape goes back to the value committed by Return. A second Escape, with nothing open, is
    // not handled.
    QCOMPARE(layerOfType(kLayerSaturation)->getFilterValue(), 0.4);
    QCOMPARE(s.host->openSetting(), DarkroomToolbarView::Setting::None);
    QVERIFY(!s.key(Qt::Key_Escape));
}

void ToolbarSliderTest::textureSlider()
{
    ToolbarScene s;
    // The light leak slider has no delete button.
    QVERIFY(!s.host->lightLeakSlider()->deleteButton());
    DarkroomLayerRef leak = engine().createOrReuseLayerOfType(kLayerLightLeak, "1");
    engine().remakeTargetChain();
    QVERIFY(s.waitForPicture());
    const BitmapRef before = s.shown()->clone();
    // Cleared so that only the screen calls made by opening and cancelling the slider are
    // compared.
    s.screen->calls.clear();
    s.host->showLightLeakSlider();
    QCOMPARE(s.screen->calls, std::vector<std::string>({"hideButtonsInTop"}));
    QCOMPARE(s.host->lightLeakSliderButtons()->layerLabel()->text(), QString("LIGHT LEAK"));
    QCOMPARE(s.host->lightLeakSlider()->center().y(),
        s.host->height() - 65.0 / 2 - s.host->lightLeakSliderButtons()->height());
    s.settle();
    // The leak starts at 1.0 (cancel returns to it), so a Shift-Left step makes 0.9.
    QVERIFY(s.key(Qt::Key_Left, Qt::ShiftModifier));
    QVERIFY(near(leak->getFilterValue(), 0.9));
    QVERIFY(s.waitForPicture());
    QVERIFY(samePixels(s.shown(), s.headlessRender()));

    s.tap(s.host->lightLeakSliderButtons()->cancelButton());
    QCOMPARE(leak->getFilterValue(), 1.0);
    // The texture stays the working layer; the picker's place is up again.
    QCOMPARE(engine().getCurrentWorkingLayer(), leak);
    QCOMPARE(s.host->currentToolbar(), DarkroomToolbarView::Bar::LightLeak);
    QCOMPARE(s.screen->calls, std::vector<std::string>({"hideButtonsInTop", "showButtonsInTop"}));
    QVERIFY(s.waitForPicture());
    QVERIFY(samePixels(s.shown(), before));

    // OK at 0 takes the texture away.
    s.host->showLightLeakSlider();
    // A value of 0 followed by OK removes the texture layer.
    s.host->lightLeakSlider()->setSliderValue(0.0);
    s.tap(s.host->lightLeakSliderButtons()->okButton());
    QCOMPARE(layersOfType(kLayerLightLeak), 0);
}

void ToolbarSliderTest::halationGlowsAroundTheLights()
{
    ToolbarScene s;
    // The scene's photo, the screen's original and the engine's negative all get the night
    // picture, and the engine is reset first so no earlier layer is left in the stack.
    s.photo = nightWithLamps(300, 400);
    s.screen->original = s.photo;
    engine().resetEverything();
    engine().addNegativeToLayerEngine(s.photo);
    engine().remakeTargetChain();
    QVERIFY(s.waitForPicture());
    const BitmapRef before = s.shown()->clone();

    // The tools bar with the new tool in view.
    s.tap(s.host->toolsButton());
    s.settle();
    ToolsToolbar* tools = s.host->toolsToolbar();
    MyButton* tool = tools->buttonForLayerType(kLayerHalation);
    QVERIFY(tool);
    tools->mainToolbarScroll()->scrollRectToVisible(tool->frame(), false);
    s.settle();
    const QRectF bar(s.inWindow(tools, QPointF()), tools->bounds().size());
    // Grabbed at scale 2, so the bar's rectangle in points is doubled before cropping.
    QImage grab = s.window.grabImage(2.0).copy(QRect((bar.topLeft() * 2).toPoint(), (bar.size() * 2).toSize()));
    QVERIFY(grab.save(grabFolder() + "/tools-bar-halation.png"));

    // Full strength: red rises beside the big lamp, blue stays.
    s.tap(tool);
    s.settle();
    QCOMPARE(engine().getCurrentWorkingLayer()->getLayerType(), int(kLayerHalation));
    // Halation opens at 0.5, and a drag to the end of the track gives exactly 1.0.
    QCOMPARE(engine().getCurrentWorkingLayer()->getFilterValue(), 0.5);
    dragTo(s, 1.0);
    QVERIFY(s.waitForPicture());
    QCOMPARE(engine().getCurrentWorkingLayer()->getFilterValue(), 1.0);
    const BitmapRef after = s.shown();
    QCOMPARE(after->width(), before->width());
    // Just outside the big lamp: its centre at 0.3 of the width, plus its 0.05 radius, plus 0.02
    // more. At 300 x 400 that is (111, 120), where the background's channel 0 is 27 and channel 2
    // is 55.
    const int x = int(after->width() * 0.3 + after->width() * 0.05 + after->width() * 0.02);
    const int y = int(after->height() * 0.3);
    QVERIFY2(after->pixel(x, y)[0] > before->pixel(x, y)[0] + 10, "a red glow beside the lamp");
    // Channel 2 beside the lamp must not change at all; only channel 0 must rise by more than 10.
    QCOMPARE(after->pixel(x, y)[2], before->pixel(x, y)[2]);
    // The screen shows what the stack gives rendered anywhere else.
    QVERIFY(samePixels(after, s.headlessRender()));
    QVERIFY(s.window.grabImage(1.0).save(grabFolder() + "/darkroom-halation.png"));
}

QTEST_MAIN(ToolbarSliderTest)
#include "ToolbarSliderTest.moc"
