// The crop tool in the darkroom: opening, the aspect choices and their ease,
// the rectangle editor's drag rules, rotation, cancel and OK.

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>
#include <memory>
#include <numbers>

#include "darkroom/CropCreateView.h"
#include "darkroom/CropManagerView.h"
#include "darkroom/CropToolbar.h"
#include "darkroom/CropToolbarButtons.h"
#include "darkroom/DarkroomImageView.h"
#include "darkroom/DarkroomToolbarView.h"
#include "darkroom/DarkroomView.h"
#include "darkroom/DarkroomViewTestSupport.h"
#include "darkroom/ToolsToolbar.h"
#include "foundation/Util.h"
#include "layers/DarkroomCropLayer.h"
#include "layers/DarkroomRenderer.h"
#include "layers/LayerEngine.h"
#include "platform/NotificationCenter.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/ScrollView.h"
#include "platform/views/Window.h"
#include "widgets/CircleView.h"
#include "widgets/MyButton.h"

using namespace halvane;
using namespace halvane::screentest;
using State = CropCreateView::GestureState;

namespace {

// Fills the window's root view and acts as the darkroom's parent; its one override answers true to
// answersExitDarkroomAndShowPhotoAlbum.
class Opener : public View, public DarkroomParent {
public:
    explicit Opener(const QRectF& frame) : View(frame) {}
    bool answersExitDarkroomAndShowPhotoAlbum() const override { return true; }
};

// Uses HALVANE_GRAB_DIR when that variable is set, or else a fixed folder under the system temp
// directory. mkpath creates any missing parents, and its result is ignored, so a folder that
// cannot be made only shows up later when savePng fails.
QString grabFolder()
{
    const QString dir = qEnvironmentVariableIsSet("HALVANE_GRAB_DIR") ? qEnvironmentVariable("HALVANE_GRAB_DIR")
                                                                      : QDir::temp().filePath("halvane-crop-grabs");
    QDir().mkpath(dir);
    return dir;
}

// Absolute difference with an inclusive bound. With the default 1e-9, near(1.0, 1.0000000005)
// holds and near(1.0, 1.000000002) does not.
bool near(double a, double b, double tolerance = 1e-9)
{
    return std::abs(a - b) <= tolerance;
}

// Applies one tolerance to each of x, y, width and height separately, so every component must
// match, not just the area or the centre.
bool nearRect(const QRectF& a, const QRectF& b, double tolerance = 1e-9)
{
    return near(a.x(), b.x(), tolerance) && near(a.y(), b.y(), tolerance) && near(a.width(), b.width(), tolerance)
        && near(a.height(), b.height(), tolerance);
}

// Formats a rectangle for QVERIFY2 failure messages only.
QString text(const QRectF& r)
{
    return QString("(%1, %2, %3, %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The crop layer of the shared engine singleton. The tests read a null result as "the photograph
// has no crop".
std::shared_ptr<DarkroomCropLayer> cropLayer()
{
    return LayerEngine::getInstance().getCropLayer();
}

// A gradient with a white grid every 100 pixels: a turn shows at a glance.
BitmapRef gridPicture(int width, int height)
{
    BitmapRef picture = gradient(width, height);
    // Every pixel whose x or y modulo 100 is 0, 1 or 2 has its first three bytes set to 255. On
    // 1200 x 800 this gives white bands at 0..2, 100..102 and so on, over the gradient.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (x % 100 < 3 || y % 100 < 3) {
                uint8_t* p = picture->pixel(x, y);
                p[0] = p[1] = p[2] = 255;
            }
    return picture;
}

// Copies the crop's fractions of the photograph into a QRectF so QCOMPARE and nearRect can check
// them. The whole photograph is (0, 0, 1, 1).
QRectF fractions(const CropRect& r)
{
    return {r.x, r.y, r.width, r.height};
}

} // namespace

// Each test gets a fresh temporary home, manual clock, window and opener from init(), and
// cleanup() tears them down. Tests drive the tool with real Qt events sent to the window's
// viewport, and step every animation by advancing clock_ by hand.
class CropToolTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test, not once per test.
    void initTestCase() { installProgramServices(); }
    void init();
    void cleanup();

    void aNewCropOpensFreeOverTheWholePhotograph();
    void oneToOneOnALandscapeEasesToACentredSquare();
    void okDuringTheEaseKeepsWhereItWasGoing();
    // Qt pairs each *_data slot with the slot of the same name without the suffix. It runs that
    // slot once per row, and QFETCH reads the row's columns.
    void everyTypeGivesItsRatio_data();
    void everyTypeGivesItsRatio();
    void originalShowsNoFrameWritesTheWholeAndIgnoresDrags();
    void aStoredFourThreeReopensUnchangedAndKeepsItsRatio();
    void minimumSizesRefuse_data();
    void minimumSizesRefuse();
    void edgesMoveAndClamp_data();
    void edgesMoveAndClamp();
    void aCornerPastTheEdgeStaysWhereItWasLastAllowed();
    void movingAgainstAnEdgeStaysInside();
    void aDragFromOutsideWaitsUntilItReachesAnArea();
    void okPutsTheCropInAndCancelRestoresIt();
    void theDeleteButtonTakesTheCropAway();
    void rotationRendersOffTheMainThreadAndOkStraightens();
    void rightButtonDragAndKeysRotate();
    void touchpadAndTwoFingerGesturesRotate();
    void arrowKeysMoveTheFrameEscapeCancels();
    void grabCropTool();

private:
    // Loads the picture into a new darkroom and returns once it is shown and idle. Call it only
    // once per test, after init().
    void open(const BitmapRef& picture);
    // Tools bar, then its crop button: the overlay is up.
    CropManagerView* openCrop();
    // The first CropManagerView among the darkroom's direct subviews, or null when the crop tool
    // is closed or no darkroom is open.
    CropManagerView* overlay() const;
    // Pumps events until the image view, the shared renderer and any open overlay have all
    // finished rendering.
    void waitForRenders();
    // Converts a point in the crop editor's coordinates into the window coordinates that mouse()
    // takes. It needs an open overlay.
    QPointF at(QPointF editorPoint) const;
    // Sends one synchronous mouse event to the viewport with no keyboard modifiers.
    void mouse(QEvent::Type type, QPointF window, Qt::MouseButton button, Qt::MouseButtons held);
    // A left-button drag in the editor's points, in steps on the test clock.
    void drag(QPointF from, QPointF to, int steps = 8);
    // Presses at the first point, moves through the rest and releases at the last. The clock
    // advances 1/60 s before each move.
    void dragThrough(const std::vector<QPointF>& points);
    // Scrolls the crop toolbar's choice with this tag into view and taps it.
    void chooseType(int type);
    // Rebuilds the live engine's result in a separate engine, for a pixel-by-pixel comparison with
    // the darkroom's shown bitmap.
    BitmapRef headlessRender() const;

    // Temporary home that supplies the photo library given to the darkroom.
    std::unique_ptr<TempHome> home_;
    // Test clock: eases and toolbar animations move only when a test calls advance(), which keeps
    // intermediate frames predictable.
    std::unique_ptr<ManualAnimationClock> clock_;
    // Owns the whole view tree. Resetting it destroys the opener and the darkroom too.
    std::unique_ptr<Window> window_;
    // Owned by the root view. This pointer stays valid only while window_ lives.
    Opener* opener_ = nullptr;
    // Owned by opener_. It is null until open() runs and is cleared first in cleanup().
    DarkroomView* darkroom_ = nullptr;
    // Keeps a reference to the picture that open() was given.
    BitmapRef photo_;
};

// The home and clock exist before the window is built, and the opener is sized to the root view so
// that a darkroom made later can take its bounds.
void CropToolTest::init()
{
    home_ = std::make_unique<TempHome>();
    clock_ = std::make_unique<ManualAnimationClock>();
    window_ = std::make_unique<Window>();
    opener_ = window_->rootView()->addSubview(std::make_unique<Opener>(window_->rootView()->bounds()));
}

// darkroom_ is cleared before the window goes, so no helper can reach the destroyed view. The
// singleton engine outlives the window and is reset explicitly so the next test starts with no
// layers. The test then waits for any renderer work, pumps a little longer, and only then drops
// the clock and the temporary home.
void CropToolTest::cleanup()
{
    darkroom_ = nullptr;
    window_.reset();
    LayerEngine::getInstance().resetEverything();
    pumpUntil([] {
        auto renderer = LayerEngine::getInstance().getRenderer();
        return !renderer || !renderer->isBusy();
    });
    pumpFor(0.05);
    clock_.reset();
    home_.reset();
}

// Adds the darkroom, links it to the opener and library, and shows the picture. The one-second
// clock step lets any opening animation finish. The test then waits for the full-size load and the
// first renders.
void CropToolTest::open(const BitmapRef& picture)
{
    photo_ = picture;
    darkroom_ = opener_->addSubview(std::make_unique<DarkroomView>(opener_->bounds()));
    darkroom_->setParent(opener_);
    darkroom_->setPhotoLibrary(home_->sharedLibrary());
    darkroom_->addImageToDarkroom(picture, std::nullopt);
    darkroom_->showImage();
    clock_->advance(1.0);
    pumpUntil([&] { return !darkroom_->isLoadingFullSize(); });
    waitForRenders();
}

// The QVERIFY here records a failure and returns from this helper only, so the calling test goes
// on with whatever state it has. The condition needs the image view to exist and be idle, and the
// renderer and overlay each to be absent or idle.
void CropToolTest::waitForRenders()
{
    LayerEngine& engine = LayerEngine::getInstance();
    QVERIFY(pumpUntil([&] {
        CropManagerView* o = overlay();
        return darkroom_->imageView() && !darkroom_->imageView()->isBusy()
            && (!engine.getRenderer() || !engine.getRenderer()->isBusy()) && (!o || !o->isRendering());
    }));
}

// A plain scan that returns null, never throws, when there is no darkroom or no overlay.
CropManagerView* CropToolTest::overlay() const
{
    if (!darkroom_)
        return nullptr;
    for (View* view : darkroom_->subviews())
        if (auto* o = qobject_cast<CropManagerView*>(view))
            return o;
    return nullptr;
}

// A null target converts to the root's coordinates, and mouse() treats those as viewport
// positions.
QPointF CropToolTest::at(QPointF editorPoint) const
{
    return overlay()->cropView()->convertPointTo(editorPoint, nullptr);
}

// The global position comes from the viewport's own mapping, so the event's local and global
// points agree.
void CropToolTest::mouse(QEvent::Type type, QPointF window, Qt::MouseButton button, Qt::MouseButtons held)
{
    QWidget* vp = window_->viewport();
    QMouseEvent e(type, window, vp->mapToGlobal(window), button, held, Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
}

// The points must not be empty. With a single point this is just a press and a release in place.
// The release uses the last point again, so it adds no travel beyond the last move.
void CropToolTest::dragThrough(const std::vector<QPointF>& points)
{
    mouse(QEvent::MouseButtonPress, at(points.front()), Qt::LeftButton, Qt::LeftButton);
    for (size_t i = 1; i < points.size(); ++i) {
        clock_->advance(1.0 / 60.0);
        mouse(QEvent::MouseMove, at(points[i]), Qt::LeftButton, Qt::LeftButton);
    }
    mouse(QEvent::MouseButtonRelease, at(points.back()), Qt::LeftButton, Qt::NoButton);
}

// The result holds steps + 1 points, evenly spaced and including both ends. For example, from (0,
// 0) to (80, 0) with 8 steps gives x = 0, 10, 20, ..., 80.
void CropToolTest::drag(QPointF from, QPointF to, int steps)
{
    std::vector<QPointF> points {from};
    for (int i = 1; i <= steps; ++i)
        points.push_back(from + (to - from) * (double(i) / steps));
    dragThrough(points);
}

// Goes through the UI as a user would: the tools button first, then the crop button found by layer
// type. Each tap is followed by a one-second clock step for the toolbar change. The result is null
// if the overlay did not open.
CropManagerView* CropToolTest::openCrop()
{
    DarkroomToolbarView* host = darkroom_->toolbar();
    tapAt(*window_, host->toolsButton()->convertPointTo(host->toolsButton()->bounds().center(), nullptr));
    clock_->advance(1.0);
    MyButton* crop = host->toolsToolbar()->buttonForLayerType(kLayerCrop);
    tapAt(*window_, crop->convertPointTo(crop->bounds().center(), nullptr));
    clock_->advance(1.0);
    waitForRenders();
    return overlay();
}

// Centres the choice in the scroll strip, clamped to [0, most]. most is 0 when the content fits.
// For example, with content 1000 wide, a strip 400 wide and a choice centred at 900: most = 600,
// and 900 - 200 = 700 is clamped to 600.
void CropToolTest::chooseType(int type)
{
    CropToolbar* bar = darkroom_->toolbar()->cropToolbar();
    MyButton* choice = bar->choiceWithTag(type);
    const double most = std::max(0.0, bar->scroll()->contentSize().width() - bar->scroll()->width());
    bar->scroll()->setContentOffset(
        {std::clamp(choice->center().x() - bar->scroll()->width() / 2, 0.0, most), 0});
    // The tap goes to the choice's on-screen centre, which is why the scroll comes first.
    tapAt(*window_, choice->convertPointTo(choice->bounds().center(), nullptr));
}

// A second engine gets the live fit box, the same negative bitmap and its own LayerInformation
// objects copied from each live record. From these it rebuilds the layers and the target chain.
// The final image is cloned before the local engine goes out of scope, and the result is null if
// there was none.
BitmapRef CropToolTest::headlessRender() const
{
    LayerEngine& live = LayerEngine::getInstance();
    LayerEngine engine;
    engine.setDisplayFitBox(live.getDisplayFitBox());
    engine.addNegativeToLayerEngine(live.getFullNegative()->sourceBitmap());
    std::vector<LayerInformationRef> records;
    for (const LayerInformationRef& record : live.getAllLayersInformation())
        records.push_back(std::make_shared<LayerInformation>(*record));
    engine.createLayersFromPrint(records);
    engine.remakeTargetChain();
    BitmapRef picture = engine.getFinalImage();
    return picture ? picture->clone() : nullptr;
}

// ---- tests --------------------------------------------------------------------------------

void CropToolTest::aNewCropOpensFreeOverTheWholePhotograph()
{
    // 1200 x 800 is 3 : 2, so the fitted preview should have a ratio of 1.5.
    open(gradient(1200, 800));
    CropManagerView* o = openCrop();
    QVERIFY(o);
    DarkroomToolbarView* host = darkroom_->toolbar();
    const double H = darkroom_->height();
    // The overlay spans the darkroom's full width. Its height stops above the crop toolbar and the
    // crop buttons bar, less 5 more points.
    QCOMPARE(o->frame(), QRectF(0, 0, darkroom_->width(),
                             H - CropToolbar::getToolbarHeight() - CropToolbarButtons::getToolbarHeight() - 5));
    QCOMPARE(host->currentToolbar(), DarkroomToolbarView::Bar::Crop);
    // The buttons bar sits at the bottom of the host, and the crop toolbar sits directly above it.
    QCOMPARE(host->cropToolbarButtons()->center().y(), host->height() - host->cropToolbarButtons()->height() / 2);
    QCOMPARE(host->cropToolbar()->center().y(),
        host->height() - host->cropToolbar()->height() / 2 - host->cropToolbarButtons()->height());
    // Type 1 is the one labelled "Freeform" by getTextForCropType.
    QCOMPARE(host->cropToolbar()->markedType(), 1);

    CropCreateView* editor = o->cropView();
    QCOMPARE(editor->frame(), o->bounds());
    QCOMPARE(editor->maxRect(), o->glkView()->frame());
    // The photograph's proportions, fitted into the overlay less the inset.
    const QSizeF preview = o->glkView()->size();
    QVERIFY(near(preview.width() / preview.height(), 1.5, 1e-6));
    QCOMPARE(editor->getPredefiniedCropSize(), 1);
    const QRectF m = editor->maxRect();
    // The starting frame is maxRect with each component truncated toward zero. For example, x 12.6
    // becomes 12 and width 587.9 becomes 587.
    QCOMPARE(editor->intRect(),
        QRectF(std::trunc(m.x()), std::trunc(m.y()), std::trunc(m.width()), std::trunc(m.height())));
    auto layer = cropLayer();
    QVERIFY(layer);
    // Opening the crop tool makes the crop layer the engine's working layer.
    QCOMPARE(LayerEngine::getInstance().getCurrentWorkingLayer(), std::static_pointer_cast<DarkroomLayer>(layer));
    QCOMPARE(fractions(layer->getCropProcRect()), QRectF(0, 0, 1, 1));
    // The first frame is there, rendered off the main thread.
    QVERIFY(o->framesShown() >= 1);
    QVERIFY(o->lastFrameRenderedOffMainThread());
    // The frame image is in device pixels: the view size times the screen scale.
    QCOMPARE(o->glkView()->frameImage().size(),
        (o->glkView()->size() * Util::getNativeScreenScale()).toSize());
}

void CropToolTest::oneToOneOnALandscapeEasesToACentredSquare()
{
    open(gradient(1200, 800));
    CropManagerView* o = openCrop();
    CropCreateView* editor = o->cropView();
    const QRectF m = editor->maxRect();
    const QRectF start = editor->intRect();
    // A square as high as maxRect, centred across it. For example, with m = (10, 20, 600, 400) the
    // target is (110, 20, 400, 400).
    const QRectF target(m.x() + (m.width() - m.height()) / 2, m.y(), m.height(), m.height());

    // The choice marks the toolbar and writes the type to the layer at once. The rectangle only
    // starts moving once the clock advances.
    chooseType(2);
    QCOMPARE(darkroom_->toolbar()->cropToolbar()->markedType(), 2);
    QCOMPARE(cropLayer()->getCropType(), 2);
    QVERIFY(editor->isAnimating());
    QCOMPARE(editor->intRect(), start);
    // Half way in time, q = p (2 - p) = 0.75 of the way.
    clock_->advance(0.125);
    // Weights 0.25 for the start and 0.75 for the target, from q = 0.75 at p = 0.5. This implies
    // the ease lasts 0.25 s.
    const auto mix = [&](double a, double b) { return a * 0.25 + b * 0.75; };
    const QRectF half(mix(start.x(), target.x()), mix(start.y(), target.y()), mix(start.width(), target.width()),
        mix(start.height(), target.height()));
    QVERIFY2(nearRect(editor->intRect(), half, 1e-6), qPrintable(text(editor->intRect()) + " vs " + text(half)));
    // Written only at the end.
    QCOMPARE(fractions(cropLayer()->getCropProcRect()), QRectF(0, 0, 1, 1));
    // 0.125 + 0.2 = 0.325 s, which is past the end of the ease.
    clock_->advance(0.2);
    QVERIFY(!editor->isAnimating());
    QVERIFY2(nearRect(editor->intRect(), target, 1e-6), qPrintable(text(editor->intRect())));
    // Written in the photograph's whole pixels: a square as high as it, centred.
    const CropRect written = cropLayer()->getCropProcRect();
    // Turns the written fractions into whole pixels of the 1200 x 800 photograph.
    const CIRect px = DarkroomCropLayer::getConvertedRectToAdjustToCICropFilter(written, CIRect::make(0, 0, 1200, 800));
    QCOMPARE(px.height, 800.0);
    QCOMPARE(px.width, 800.0);
    // A centred 800-wide square starts at (1200 - 800) / 2 = 200, allowed to be one pixel off.
    QVERIFY(near(px.x, 200, 1.0));
    // The centre is compared within one pixel's width as a fraction of 1200.
    QVERIFY(near(written.x + written.width / 2, 0.5, 1.0 / 1200));
}

void CropToolTest::okDuringTheEaseKeepsWhereItWasGoing()
{
    open(gradient(1200, 800));
    CropManagerView* o = openCrop();
    // Type 13 is 16:9. At 0.05 s the 0.25 s ease is still under way.
    chooseType(13);
    clock_->advance(0.05);
    QVERIFY(o->cropView()->isAnimating());
    // Return confirms the crop. The layer must then hold where the ease was heading, not the frame
    // shown mid-way.
    QTest::keyClick(window_.get(), Qt::Key_Return);
    const CropRect kept = cropLayer()->getCropProcRect();
    // 16:9 in the photograph's pixels, to within one.
    const CIRect px = DarkroomCropLayer::getConvertedRectToAdjustToCICropFilter(kept, CIRect::make(0, 0, 1200, 800));
    // One pixel of height is worth 16/9 of width. For example, a height of 675 allows a width
    // within 1200 ± 1.78.
    QVERIFY(std::abs(px.width - px.height * 16.0 / 9) <= 16.0 / 9);
    clock_->advance(1.0);
    waitForRenders();
    QVERIFY(!overlay());
    // Letting the clock run on after OK must not overwrite the kept crop.
    QCOMPARE(cropLayer()->getCropProcRect(), kept);
    const QSizeF shown = darkroom_->imageView()->size();
    QVERIFY(near(shown.width() / shown.height(), 16.0 / 9, 0.02));
}

void CropToolTest::everyTypeGivesItsRatio_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("label");
    QTest::addColumn<double>("ratio");
    // Types 2 to 8 are tall or square (ratio at most 1) and types 9 to 14 are wide. Both golden
    // types share the label "Gold" and differ only in orientation: 0.618 and about 1.618.
    const struct {
        int type;
        const char* label;
        double ratio;
    } rows[] = {{2, "1:1", 1.0}, {3, "2:3", 2.0 / 3}, {4, "3:4", 0.75}, {5, "4:5", 0.8}, {6, "5:7", 5.0 / 7},
        {7, "9:16", 9.0 / 16}, {8, "Gold", 0.618}, {9, "3:2", 1.5}, {10, "4:3", 4.0 / 3}, {11, "5:4", 1.25},
        {12, "7:5", 1.4}, {13, "16:9", 16.0 / 9}, {14, "Gold", 1 / 0.618}};
    for (const auto& r : rows)
        QTest::newRow(qPrintable(QString("%1 %2").arg(r.type).arg(r.label))) << r.type << QString(r.label) << r.ratio;
}

void CropToolTest::everyTypeGivesItsRatio()
{
    QFETCH(int, type);
    QFETCH(QString, label);
    QFETCH(double, ratio);
    QCOMPARE(CropToolbar::getTextForCropType(type), label);
    // These fixed labels are checked on every row: 0 and 1 have names, and 15 is past the last
    // type, so its label is empty.
    QCOMPARE(CropToolbar::getTextForCropType(0), QString("Original"));
    QCOMPARE(CropToolbar::getTextForCropType(1), QString("Freeform"));
    QCOMPARE(CropToolbar::getTextForCropType(15), QString());

    // A tall 900 x 1200 photograph, so wide and tall ratios are both tried against a 3 : 4
    // maxRect.
    open(gradient(900, 1200));
    CropManagerView* o = openCrop();
    CropCreateView* editor = o->cropView();
    MyButton* choice = darkroom_->toolbar()->cropToolbar()->choiceWithTag(type);
    QCOMPARE(choice->getText(), label);
    // Icon names are built from the tag, for example "crop_icon_13".
    QCOMPARE(choice->getNormalImageName(), "crop_icon_" + std::to_string(type));
    chooseType(type);
    // 0.3 s is past the 0.25 s ease, so the frame has arrived.
    clock_->advance(0.3);
    const QRectF r = editor->intRect();
    const QRectF m = editor->maxRect();
    QVERIFY2(near(r.width() / r.height(), ratio, 1e-9), qPrintable(text(r)));
    QCOMPARE(editor->cropRatio(), ratio);
    // The largest such rectangle, centred.
    QVERIFY(m.contains(r.adjusted(1e-9, 1e-9, -1e-9, -1e-9)));
    // The largest fitting rectangle of a fixed ratio fills maxRect in at least one direction.
    QVERIFY(near(r.width(), m.width(), 1e-9) || near(r.height(), m.height(), 1e-9));
    QVERIFY(near(r.center().x(), m.center().x(), 1e-9) && near(r.center().y(), m.center().y(), 1e-9));
    // Fixed ratios have no edge handles: a drag from the top edge's middle moves the whole frame.
    const QPointF topMiddle(r.center().x(), r.top() + 2);
    drag(topMiddle, topMiddle + QPointF(0, 20));
    QCOMPARE(editor->intRect().size(), r.size());
}

void CropToolTest::originalShowsNoFrameWritesTheWholeAndIgnoresDrags()
{
    open(gradient(1200, 800));
    CropManagerView* o = openCrop();
    CropCreateView* editor = o->cropView();
    const QRectF m = editor->maxRect();
    // Drags the bottom-right handle 100 right-to-left and 80 upward, so the crop is no longer the
    // whole photograph before Original is chosen.
    drag(editor->brRect().center(), editor->brRect().center() - QPointF(100, 80));
    QVERIFY(fractions(cropLayer()->getCropProcRect()) != QRectF(0, 0, 1, 1));
    chooseType(0);
    // toRect rounds, so this checks only that the written fractions are close to (0, 0, 1, 1). The
    // next check gives the real bound of 0.01.
    QCOMPARE(fractions(cropLayer()->getCropProcRect()).toRect(), QRect(0, 0, 1, 1));
    const CropRect whole = cropLayer()->getCropProcRect();
    QVERIFY(near(whole.x, 0, 0.01) && near(whole.width, 1, 0.01));
    // Original snaps the editor back to the truncated maxRect with no ease.
    QCOMPARE(editor->intRect(),
        QRectF(std::trunc(m.x()), std::trunc(m.y()), std::trunc(m.width()), std::trunc(m.height())));
    QVERIFY(!editor->isAnimating());
    const QRectF before = editor->intRect();
    // Neither a corner drag nor a move drag changes anything while Original is chosen, in the
    // editor or in the layer.
    drag(editor->brRect().center(), editor->brRect().center() - QPointF(100, 80));
    drag(before.center(), before.center() + QPointF(30, 30));
    QCOMPARE(editor->intRect(), before);
    QCOMPARE(cropLayer()->getCropProcRect(), whole);
}

void CropToolTest::aStoredFourThreeReopensUnchangedAndKeepsItsRatio()
{
    // 1200 x 900 is itself 4 : 3, so type 10 fills the whole preview.
    open(gradient(1200, 900));
    {
        CropManagerView* o = openCrop();
        chooseType(10);
        clock_->advance(0.3);
        // Shrink it with the bottom-right corner and keep it.
        CropCreateView* editor = o->cropView();
        // A horizontal pull on the corner. The fixed ratio makes the height follow.
        drag(editor->brRect().center(), editor->brRect().center() - QPointF(120, 0));
        tapAt(*window_, darkroom_->toolbar()->cropToolbarButtons()->okButton()->convertPointTo(
                            darkroom_->toolbar()->cropToolbarButtons()->okButton()->bounds().center(), nullptr));
        clock_->advance(1.0);
        waitForRenders();
        // The overlay closes once OK has animated out.
        QVERIFY(!overlay());
    }
    const CropRect stored = cropLayer()->getCropProcRect();
    QCOMPARE(cropLayer()->getCropType(), 10);

    CropManagerView* o = openCrop();
    CropCreateView* editor = o->cropView();
    // Reopening brings the stored type back into both the editor and the toolbar mark.
    QCOMPARE(editor->getPredefiniedCropSize(), 10);
    QCOMPARE(darkroom_->toolbar()->cropToolbar()->markedType(), 10);
    const QRectF m = editor->maxRect();
    // Fractions are scaled by maxRect's size, offset by its origin and truncated. For example, x
    // 0.1 with m.width 600 and m.x 20 gives trunc(80) = 80.
    const QRectF expected(std::trunc(stored.x * m.width() + m.x()), std::trunc(stored.y * m.height() + m.y()),
        std::trunc(stored.width * m.width()), std::trunc(stored.height * m.height()));
    QCOMPARE(editor->intRect(), expected);
    QVERIFY(!editor->isAnimating());
    // Every corner keeps 4 : 3, the opposite corner staying put.
    const QRectF r0 = editor->intRect();
    // Pulls the top-left corner in by (30, 5). The ratio holds and the bottom-right corner stays
    // fixed.
    drag(editor->tlRect().center(), editor->tlRect().center() + QPointF(30, 5));
    QRectF r = editor->intRect();
    QVERIFY(near(r.width() / r.height(), 4.0 / 3, 1e-9));
    QVERIFY(near(r.right(), r0.right(), 1e-9) && near(r.bottom(), r0.bottom(), 1e-9));
    const QRectF r1 = r;
    // Pulls the bottom-left corner by (-20, 40). The top-right corner stays fixed.
    drag(editor->blRect().center(), editor->blRect().center() + QPointF(-20, 40));
    r = editor->intRect();
    QVERIFY(near(r.width() / r.height(), 4.0 / 3, 1e-9));
    QVERIFY(near(r.right(), r1.right(), 1e-9) && near(r.top(), r1.top(), 1e-9));
}

void CropToolTest::minimumSizesRefuse_data()
{
    QTest::addColumn<int>("handle"); // CropCreateView::Direction
    QTest::addColumn<QPointF>("towards");
    QTest::addColumn<bool>("taken");
    // The free frame is 300 x 200 at (50, 100) in these rows.
    QTest::newRow("corner to 51 x 51") << int(CropCreateView::BottomRight) << QPointF(-249, -149) << true;
    // Width 300 - 250 = 50 is refused. The test checks only that the frame stays where it started.
    QTest::newRow("corner to width 50") << int(CropCreateView::BottomRight) << QPointF(-250, -100) << false;
    // From the top-left corner, height 200 - 150 = 50 is refused even though the width of 200 is
    // fine.
    QTest::newRow("corner to height 50") << int(CropCreateView::TopLeft) << QPointF(100, 150) << false;
    QTest::newRow("top edge to 51") << int(CropCreateView::TopEdge) << QPointF(0, 149) << true;
    QTest::newRow("top edge to 50") << int(CropCreateView::TopEdge) << QPointF(0, 150) << false;
    QTest::newRow("right edge to 51") << int(CropCreateView::RightEdge) << QPointF(-249, 0) << true;
    QTest::newRow("right edge to 50") << int(CropCreateView::RightEdge) << QPointF(-250, 0) << false;
}

void CropToolTest::minimumSizesRefuse()
{
    QFETCH(int, handle);
    QFETCH(QPointF, towards);
    QFETCH(bool, taken);
    open(gradient(1200, 800));
    CropCreateView* editor = openCrop()->cropView();
    const QRectF m = editor->maxRect();
    // The extra half point makes truncation land on exactly 300 x 200, placed 50 and 100 points
    // inside maxRect.
    editor->setCropProcRect({50 / m.width(), 100 / m.height(), 300.5 / m.width(), 200.5 / m.height()});
    const QRectF start(std::trunc(50 + m.x()), std::trunc(100 + m.y()), 300, 200);
    QCOMPARE(editor->intRect(), start);
    QPointF from;
    // Any handle other than the three named here is dragged from the right edge's centre.
    switch (handle) {
    case CropCreateView::BottomRight:
        from = editor->brRect().center();
        break;
    case CropCreateView::TopLeft:
        from = editor->tlRect().center();
        break;
    case CropCreateView::TopEdge:
        from = editor->tcRect().center();
        break;
    default:
        from = editor->rcRect().center();
        break;
    }
    // One step straight there (no intermediate sizes taken on the way).
    dragThrough({from, from + QPointF(0.1, 0.1) * 0, from + towards});
    const QRectF r = editor->intRect();
    // A refused size leaves the frame exactly as it started.
    if (!taken) {
        QCOMPARE(r, start);
        return;
    }
    QVERIFY2(r != start, qPrintable(text(r)));
    // Expected results per handle: the corner keeps the top-left corner; the top edge keeps the
    // bottom at start.bottom(), with height 51; the right edge keeps the left side, with width 51.
    // TopLeft never reaches this point because its only row is refused.
    if (handle == CropCreateView::BottomRight)
        QCOMPARE(r, QRectF(start.topLeft(), QSizeF(51, 51)));
    else if (handle == CropCreateView::TopEdge)
        QCOMPARE(r, QRectF(start.x(), start.bottom() - 51, 300, 51));
    else
        QCOMPARE(r, QRectF(start.topLeft(), QSizeF(51, 200)));
}

void CropToolTest::edgesMoveAndClamp_data()
{
    QTest::addColumn<int>("handle");
    QTest::addColumn<QPointF>("by");
    // A pull of 400 points goes beyond maxRect, so this row tests clamping, as does the next.
    QTest::newRow("left edge out past the photograph") << int(CropCreateView::LeftEdge) << QPointF(-400, 10);
    QTest::newRow("bottom edge out past the photograph") << int(CropCreateView::BottomEdge) << QPointF(5, 600);
    // The sideways 40 in this row is ignored by a top-edge handle; only the 37.6 counts.
    QTest::newRow("top edge in") << int(CropCreateView::TopEdge) << QPointF(40, 37.6);
    QTest::newRow("right edge in") << int(CropCreateView::RightEdge) << QPointF(-60.4, 80);
}

void CropToolTest::edgesMoveAndClamp()
{
    QFETCH(int, handle);
    QFETCH(QPointF, by);
    open(gradient(1200, 800));
    CropCreateView* editor = openCrop()->cropView();
    const QRectF m = editor->maxRect();
    // A frame from 0.2 to 0.7 of the photograph in each direction, away from every edge.
    editor->setCropProcRect({0.2, 0.2, 0.5, 0.5});
    const QRectF s = editor->intRect();
    const QPointF from = handle == CropCreateView::LeftEdge ? editor->lcRect().center()
        : handle == CropCreateView::BottomEdge             ? editor->bcRect().center()
        : handle == CropCreateView::TopEdge                ? editor->tcRect().center()
                                                           : editor->rcRect().center();
    drag(from, from + by);
    QRectF expected = s;
    // Only the dragged side changes. Outward pulls stop at maxRect. Inward pulls move by the total
    // travel truncated toward zero: 37.6 gives 37, and -60.4 gives -60.
    switch (handle) {
    case CropCreateView::LeftEdge:
        expected.setLeft(m.left()); // clamped; the right edge stays
        break;
    case CropCreateView::BottomEdge:
        expected.setBottom(m.bottom());
        break;
    case CropCreateView::TopEdge:
        expected.setTop(s.top() + std::trunc(by.y())); // whole points
        break;
    default:
        expected.setRight(s.right() + std::trunc(by.x()));
        break;
    }
    QVERIFY2(nearRect(editor->intRect(), expected, 1e-9), qPrintable(text(editor->intRect()) + " vs " + text(expected)));
    const CropRect written = cropLayer()->getCropProcRect();
    // Every accepted drag is written to the layer straight away, as the same fractions the editor
    // holds.
    QVERIFY(nearRect(fractions(written), fractions(editor->getCropProcRect())));
}

void CropToolTest::aCornerPastTheEdgeStaysWhereItWasLastAllowed()
{
    open(gradient(1200, 800));
    CropCreateView* editor = openCrop()->cropView();
    const QRectF m = editor->maxRect();
    // A frame from 0.25 to 0.75, with room on every side.
    editor->setCropProcRect({0.25, 0.25, 0.5, 0.5});
    const QRectF s = editor->intRect();
    // The drag starts at the corner point itself, not at the centre of the corner's handle area.
    const QPointF from = s.topLeft();
    // Towards the top-left, 10 points a step: the last step inside is taken,
    // every one beyond refused.
    std::vector<QPointF> path {from};
    for (int i = 1; i <= 40; ++i)
        path.push_back(from - QPointF(10 * i, 5 * i));
    dragThrough(path);
    const QRectF r = editor->intRect();
    // The last allowed step: the largest i with s.x - 10 i >= m.x and s.y - 5 i >= m.y.
    const int last = int(std::min(std::floor((s.x() - m.x()) / 10), std::floor((s.y() - m.y()) / 5)));
    // Steps past the edge are refused outright and not clamped part of the way, so the frame stays
    // where the last allowed step put it.
    QCOMPARE(r, QRectF(s.x() - 10 * last, s.y() - 5 * last, s.width() + 10 * last, s.height() + 5 * last));
    QVERIFY(m.contains(r));
    QCOMPARE(cropLayer()->getCropProcRect(), editor->getCropProcRect());
}

void CropToolTest::movingAgainstAnEdgeStaysInside()
{
    open(gradient(1200, 800));
    CropCreateView* editor = openCrop()->cropView();
    const QRectF m = editor->maxRect();
    editor->setCropProcRect({0.3, 0.3, 0.4, 0.4});
    const QRectF s = editor->intRect();
    // A long move up and to the right. The frame keeps its size and stops against maxRect's right
    // and top edges.
    drag(s.center(), s.center() + QPointF(1000, -1000));
    const QRectF r = editor->intRect();
    QCOMPARE(r.size(), s.size());
    QCOMPARE(r.right(), m.right());
    QCOMPARE(r.top(), m.top());
    QCOMPARE(cropLayer()->getCropProcRect(), editor->getCropProcRect());
    // The total travel is truncated, not each step: -12.7 gives -12 and 30.2 gives 30. Truncating
    // each of the 8 steps would give -8 and 24 instead.
    drag(r.center(), r.center() + QPointF(-12.7, 30.2));
    QCOMPARE(editor->intRect().topLeft(), r.topLeft() + QPointF(-12, 30));
}

void CropToolTest::aDragFromOutsideWaitsUntilItReachesAnArea()
{
    open(gradient(1200, 800));
    CropCreateView* editor = openCrop()->cropView();
    editor->setCropProcRect({0.3, 0.3, 0.4, 0.4});
    const QRectF s = editor->intRect();
    // Far above and to the left of every handle area, then into the frame.
    const QPointF start(s.left() - 100, s.top() - 100);
    std::vector<QPointF> path {start, start + QPointF(20, 0), start + QPointF(40, 0)};
    // Events are sent by hand with no clock steps in between, so the move into the frame can be
    // sent and checked on its own.
    mouse(QEvent::MouseButtonPress, at(path[0]), Qt::LeftButton, Qt::LeftButton);
    for (size_t i = 1; i < path.size(); ++i)
        mouse(QEvent::MouseMove, at(path[i]), Qt::LeftButton, Qt::LeftButton);
    // Moves outside every area leave the frame untouched and pick no direction.
    QCOMPARE(editor->intRect(), s);
    QCOMPARE(editor->movingDirection(), int(CropCreateView::None));
    // The finger reaches the inside: the frame moves by the whole way from the start.
    const QPointF inside = s.center();
    mouse(QEvent::MouseMove, at(inside), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(editor->movingDirection(), int(CropCreateView::Move));
    // Once a direction is picked, the move counts from the press point, not from where the area
    // was entered, truncated to whole points.
    const QPointF travelled(std::trunc(inside.x() - start.x()), std::trunc(inside.y() - start.y()));
    const QRectF m = editor->maxRect();
    QPointF expected = s.topLeft() + travelled;
    // The travel is down and to the right, so only the right and bottom limits of maxRect can
    // clamp it.
    expected.setX(std::min(expected.x(), m.right() - s.width()));
    expected.setY(std::min(expected.y(), m.bottom() - s.height()));
    QCOMPARE(editor->intRect().topLeft(), expected);
    // Releasing the button clears the direction.
    mouse(QEvent::MouseButtonRelease, at(inside), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(editor->movingDirection(), int(CropCreateView::None));
}

void CropToolTest::okPutsTheCropInAndCancelRestoresIt()
{
    open(gradient(1200, 800));
    // The image view's size before any crop, for later comparison.
    const QSizeF wholeSize = darkroom_->imageView()->size();
    CropManagerView* o = openCrop();
    CropCreateView* editor = o->cropView();
    // A tall strip of the photograph.
    drag(editor->lcRect().center(), editor->lcRect().center() + QPointF(150, 0));
    drag(editor->rcRect().center(), editor->rcRect().center() - QPointF(150, 0));
    // Taken from the editor before OK, so it is the value OK should write.
    const CropRect kept = editor->getCropProcRect();
    MyButton* ok = darkroom_->toolbar()->cropToolbarButtons()->okButton();
    tapAt(*window_, ok->convertPointTo(ok->bounds().center(), nullptr));
    clock_->advance(1.0);
    waitForRenders();
    QVERIFY(!overlay());
    QCOMPARE(darkroom_->toolbar()->currentToolbar(), DarkroomToolbarView::Bar::Tools);
    auto layer = cropLayer();
    QVERIFY(layer);
    QCOMPARE(layer->getCropProcRect(), kept);
    // OK ends edit mode on the layer as well as closing the overlay.
    QVERIFY(!layer->isEditMode());
    // The photograph takes the crop's shape.
    const QSizeF cropped = darkroom_->imageView()->size();
    // The fractions scaled to the 1200 x 800 pixels. For example, a width of 0.5 and a height of 1
    // give 600 / 800 = 0.75.
    const double expectedAspect = (kept.width * 1200) / (kept.height * 800);
    QVERIFY2(near(cropped.width() / cropped.height(), expectedAspect, 0.02),
        qPrintable(QString("%1 vs %2").arg(cropped.width() / cropped.height()).arg(expectedAspect)));
    // The darkroom must show exactly what a fresh engine renders from the same layers.
    QVERIFY(samePixels(darkroom_->imageView()->shownBitmap(), headlessRender()));

    // Reopened, changed, cancelled: the old crop and the old size come back.
    o = openCrop();
    editor = o->cropView();
    drag(editor->tcRect().center(), editor->tcRect().center() + QPointF(0, 120));
    // Edits reach the layer while the tool is open. This is why cancelling has to restore them.
    QVERIFY(!(cropLayer()->getCropProcRect() == kept));
    MyButton* cancel = darkroom_->toolbar()->cropToolbarButtons()->cancelButton();
    tapAt(*window_, cancel->convertPointTo(cancel->bounds().center(), nullptr));
    clock_->advance(1.0);
    waitForRenders();
    QVERIFY(!overlay());
    // Cancelling a crop that existed before restores the same layer object, not a new one.
    QCOMPARE(cropLayer(), layer);
    QCOMPARE(layer->getCropProcRect(), kept);
    QCOMPARE(darkroom_->imageView()->size(), cropped);
    QVERIFY(samePixels(darkroom_->imageView()->shownBitmap(), headlessRender()));

    // A crop made for this visit goes on cancel, and the whole photograph is back.
    LayerEngine::getInstance().deleteLayer(layer);
    LayerEngine::getInstance().remakeTargetChain();
    darkroom_->updateImageViewWithNewSizeDueToCrop();
    waitForRenders();
    o = openCrop();
    drag(o->cropView()->tcRect().center(), o->cropView()->tcRect().center() + QPointF(0, 120));
    // Taps the cancel button object fetched during the earlier visit again.
    tapAt(*window_, cancel->convertPointTo(cancel->bounds().center(), nullptr));
    clock_->advance(1.0);
    waitForRenders();
    // Cancelling a crop created during this visit removes the layer altogether.
    QVERIFY(!cropLayer());
    QCOMPARE(darkroom_->imageView()->size(), wholeSize);
}

void CropToolTest::theDeleteButtonTakesTheCropAway()
{
    open(gradient(1200, 800));
    const QSizeF wholeSize = darkroom_->imageView()->size();
    CropManagerView* o = openCrop();
    // 1:1, eased to its end and then kept with Return, so there is a crop to delete.
    chooseType(2);
    clock_->advance(0.3);
    QTest::keyClick(window_.get(), Qt::Key_Return);
    clock_->advance(1.0);
    waitForRenders();
    QVERIFY(darkroom_->imageView()->size() != wholeSize);

    o = openCrop();
    QVERIFY(o);
    // The delete button lives on the crop toolbar, not on the OK/cancel bar.
    MyButton* remove = darkroom_->toolbar()->cropToolbar()->deleteButton();
    tapAt(*window_, remove->convertPointTo(remove->bounds().center(), nullptr));
    clock_->advance(1.0);
    waitForRenders();
    QVERIFY(!overlay());
    QVERIFY(!cropLayer());
    QCOMPARE(darkroom_->toolbar()->currentToolbar(), DarkroomToolbarView::Bar::Tools);
    QCOMPARE(darkroom_->imageView()->size(), wholeSize);
    // After deletion the shown picture matches a fresh render of the remaining layers.
    QVERIFY(samePixels(darkroom_->imageView()->shownBitmap(), headlessRender()));
}

void CropToolTest::rotationRendersOffTheMainThreadAndOkStraightens()
{
    open(gradient(1200, 800));
    CropManagerView* o = openCrop();
    // A baseline for counting the frames that the rotation produces.
    const int framesBefore = o->framesShown();
    const QImage before = o->glkView()->frameImage();
    QVERIFY(!before.isNull());

    // Ctrl + wheel: five notches down, 0.1 degree each, clockwise.
    QWidget* vp = window_->viewport();
    const QPointF where = at(o->cropView()->maxRect().center());
    for (int i = 0; i < 5; ++i) {
        // An angleDelta of (0, -120) is one notch down. With only Ctrl held, each notch turns 0.1
        // degree.
        QWheelEvent wheel(where, vp->mapToGlobal(where), QPoint(), QPoint(0, -120), Qt::NoButton,
            Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(vp, &wheel);
    }
    // Five notches clockwise: -0.5 degree, which is about -0.008727 radians. Clockwise is
    // negative.
    const double expected = -5 * 0.1 * std::numbers::pi / 180;
    QVERIFY(near(o->getAngle(), expected, 1e-12));
    // Wheel rotation is written to the layer at once, with no release event to wait for.
    QVERIFY(near(cropLayer()->getAngle(), expected, 1e-12));
    // The new frame is on its way; the last one stays on screen meanwhile.
    QVERIFY(o->isRendering());
    QCOMPARE(o->glkView()->frameImage(), before);
    QVERIFY(pumpUntil([&] { return !o->isRendering(); }));
    QVERIFY(o->framesShown() > framesBefore);
    // Five requests give at most five new frames.
    QVERIFY(o->framesShown() <= framesBefore + 5); // the newest request wins
    QCOMPARE(o->shownAngle(), o->getAngle());
    QVERIFY(o->lastFrameRenderedOffMainThread());
    QVERIFY(o->glkView()->frameImage() != before);

    // With Shift a notch is a degree.
    QWheelEvent wheel(where, vp->mapToGlobal(where), QPoint(), QPoint(0, 120), Qt::NoButton,
        Qt::ControlModifier | Qt::ShiftModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(vp, &wheel);
    const double angle = expected + std::numbers::pi / 180;
    QVERIFY(near(o->getAngle(), angle, 1e-12));

    MyButton* ok = darkroom_->toolbar()->cropToolbarButtons()->okButton();
    tapAt(*window_, ok->convertPointTo(ok->bounds().center(), nullptr));
    clock_->advance(1.0);
    waitForRenders();
    QVERIFY(near(cropLayer()->getAngle(), angle, 1e-12));
    // Kept so the picture after the later cancel can be compared with this one.
    const BitmapRef straightened = darkroom_->imageView()->shownBitmap()->clone();
    QVERIFY(samePixels(straightened, headlessRender()));

    // Turned again, then cancelled: the angle before the visit.
    o = openCrop();
    // Reopening shows the stored angle.
    QVERIFY(near(o->getAngle(), angle, 1e-12));
    // Three notches down with Shift turn -3 degrees, and this is written live to the layer.
    for (int i = 0; i < 3; ++i) {
        QWheelEvent more(where, vp->mapToGlobal(where), QPoint(), QPoint(0, -120), Qt::NoButton,
            Qt::ControlModifier | Qt::ShiftModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(vp, &more);
    }
    QVERIFY(!near(cropLayer()->getAngle(), angle, 1e-6));
    MyButton* cancel = darkroom_->toolbar()->cropToolbarButtons()->cancelButton();
    tapAt(*window_, cancel->convertPointTo(cancel->bounds().center(), nullptr));
    clock_->advance(1.0);
    waitForRenders();
    // Cancel restores both the angle and the picture from before the visit.
    QVERIFY(near(cropLayer()->getAngle(), angle, 1e-12));
    QVERIFY(samePixels(darkroom_->imageView()->shownBitmap(), straightened));
}

void CropToolTest::rightButtonDragAndKeysRotate()
{
    open(gradient(1200, 800));
    CropManagerView* o = openCrop();
    // The preview's centre is in the overlay's coordinates. These are also the editor's
    // coordinates, because the editor's frame equals the overlay's bounds.
    const QPointF centre = o->glkView()->center();
    // A quarter turn clockwise round the centre with the right button.
    std::vector<QPointF> path;
    // Ten points on a circle of radius 150, from straight up (-90 degrees) round to the right (0
    // degrees) in 10-degree steps. With y pointing down this turns clockwise on screen.
    for (int i = 0; i <= 9; ++i) {
        const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 18;
        path.push_back(centre + 150 * QPointF(std::cos(a), std::sin(a)));
    }
    const QRectF frame = o->cropView()->intRect();
    mouse(QEvent::MouseButtonPress, at(path[0]), Qt::RightButton, Qt::RightButton);
    for (size_t i = 1; i < path.size(); ++i)
        mouse(QEvent::MouseMove, at(path[i]), Qt::RightButton, Qt::RightButton);
    QVERIFY(near(o->getAngle(), -std::numbers::pi / 2, 1e-9));
    // A right-button drag changes only the overlay's angle until release.
    QVERIFY(near(cropLayer()->getAngle(), 0.0)); // written when the drag ends
    mouse(QEvent::MouseButtonRelease, at(path.back()), Qt::RightButton, Qt::NoButton);
    QVERIFY(near(cropLayer()->getAngle(), -std::numbers::pi / 2, 1e-9));
    QCOMPARE(o->cropView()->intRect(), frame); // the frame did not move

    // R puts the angle back to 0 through the same path.
    QTest::keyClick(window_.get(), Qt::Key_R);
    QCOMPARE(o->getAngle(), 0.0);
    QCOMPARE(cropLayer()->getAngle(), 0.0);
    QVERIFY(overlay());
}

void CropToolTest::touchpadAndTwoFingerGesturesRotate()
{
    open(gradient(1200, 800));
    CropManagerView* o = openCrop();
    QWidget* vp = window_->viewport();
    const QPointF where = at(o->cropView()->maxRect().center());

    // A touchpad's rotation: degrees per event, counter-clockwise positive.
    static QPointingDevice* touchpad = QTest::createTouchDevice(QInputDevice::DeviceType::TouchPad);
    auto gesture = [&](Qt::NativeGestureType type, double value) {
        // A two-finger gesture at the wheel point. Its value is the rotation in degrees for this
        // event.
        QNativeGestureEvent e(type, touchpad, 2, where, where, vp->mapToGlobal(where), value, QPointF(), 7);
        QApplication::sendEvent(vp, &e);
    };
    gesture(Qt::BeginNativeGesture, 0);
    // 2 + 3 = 5 degrees counter-clockwise, which is positive.
    gesture(Qt::RotateNativeGesture, 2);
    gesture(Qt::RotateNativeGesture, 3);
    const double turned = 5 * std::numbers::pi / 180;
    QVERIFY2(near(o->getAngle(), turned, 1e-12), qPrintable(QString::number(o->getAngle())));
    // As with the right-button drag, the layer is written only when the gesture ends.
    QCOMPARE(cropLayer()->getAngle(), 0.0);
    gesture(Qt::EndNativeGesture, 0);
    QVERIFY(near(cropLayer()->getAngle(), turned, 1e-12));

    // Two fingers on a touch screen turning a quarter clockwise; the frame stays.
    static QPointingDevice* screen = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    const QRectF frame = o->cropView()->intRect();
    const QPointF c = where;
    auto touch = [&](QEvent::Type type, QEventPoint::State state, QPointF a, QPointF b) {
        QList<QEventPoint> points {QEventPoint(1, state, a, vp->mapToGlobal(a)),
            QEventPoint(2, state, b, vp->mapToGlobal(b))};
        QTouchEvent e(type, screen, Qt::NoModifier, points);
        QApplication::sendEvent(vp, &e);
    };
    // The fingers start level, 160 points apart.
    touch(QEvent::TouchBegin, QEventPoint::Pressed, c + QPointF(-80, 0), c + QPointF(80, 0));
    touch(QEvent::TouchUpdate, QEventPoint::Updated, c + QPointF(-57, -57), c + QPointF(57, 57));
    // The line through the fingers has turned from horizontal, through 45 degrees, to vertical.
    // The right finger now sits below, which is a clockwise quarter turn of -π/2 added to the
    // touchpad's 5 degrees.
    touch(QEvent::TouchUpdate, QEventPoint::Updated, c + QPointF(0, -80), c + QPointF(0, 80));
    QVERIFY2(near(o->getAngle(), turned - std::numbers::pi / 2, 1e-9), qPrintable(QString::number(o->getAngle())));
    // The layer still holds the touchpad's value until TouchEnd.
    QCOMPARE(cropLayer()->getAngle(), turned);
    touch(QEvent::TouchEnd, QEventPoint::Released, c + QPointF(0, -80), c + QPointF(0, 80));
    QVERIFY(near(cropLayer()->getAngle(), turned - std::numbers::pi / 2, 1e-9));
    QCOMPARE(o->cropView()->intRect(), frame);
    // The shown angle catches up once the off-thread render is done.
    QVERIFY(pumpUntil([&] { return !o->isRendering(); }));
    QCOMPARE(o->shownAngle(), o->getAngle());
}

void CropToolTest::arrowKeysMoveTheFrameEscapeCancels()
{
    open(gradient(1200, 800));
    CropManagerView* o = openCrop();
    CropCreateView* editor = o->cropView();
    editor->setCropProcRect({0.3, 0.3, 0.4, 0.4});
    const QRectF s = editor->intRect();
    // A plain arrow key moves the frame 1 point; with Shift it moves 10.
    QTest::keyClick(window_.get(), Qt::Key_Right);
    QTest::keyClick(window_.get(), Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(editor->intRect(), s.translated(1, 10));
    QCOMPARE(cropLayer()->getCropProcRect(), editor->getCropProcRect());
    // 100 Shift-left presses come to 1000 points, more than the room on the left, so the frame
    // must stop at maxRect's left edge.
    for (int i = 0; i < 100; ++i)
        QTest::keyClick(window_.get(), Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(editor->intRect().left(), editor->maxRect().left());
    // Escape cancels the crop (a new one: it goes) instead of leaving the darkroom.
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    clock_->advance(1.0);
    waitForRenders();
    QVERIFY(!overlay());
    // The crop was new this visit, so cancelling removes the layer.
    QVERIFY(!cropLayer());
    QCOMPARE(darkroom_->toolbar()->currentToolbar(), DarkroomToolbarView::Bar::Tools);
    // Enter keeps one.
    o = openCrop();
    o->cropView()->setCropProcRect({0.1, 0.1, 0.5, 0.5});
    // The arrow press is included, so the kept value reflects a key move made after
    // setCropProcRect.
    QTest::keyClick(window_.get(), Qt::Key_Right);
    const CropRect kept = o->cropView()->getCropProcRect();
    QTest::keyClick(window_.get(), Qt::Key_Return);
    clock_->advance(1.0);
    waitForRenders();
    QVERIFY(!overlay());
    QVERIFY(cropLayer());
    QCOMPARE(cropLayer()->getCropProcRect(), kept);
}

void CropToolTest::grabCropTool()
{
    // Saves screenshots, at scale 2.0, for inspection by eye. It asserts only that each save
    // succeeds and each render finishes.
    const QString out = grabFolder();
    open(gridPicture(1200, 800));
    CropManagerView* o = openCrop();
    QVERIFY(window_->savePng(out + "/crop_free.png", 2.0));
    const double angles[] = {5, -12};
    for (double degrees : angles) {
        // Sets the angle directly on the overlay, not through input events, then waits for that
        // frame to be rendered.
        o->setAngle(degrees * std::numbers::pi / 180);
        QVERIFY(pumpUntil([&] { return !o->isRendering(); }));
        // File names come from the degree values, for example crop_angle_-12.png.
        QVERIFY(window_->savePng(out + QString("/crop_angle_%1.png").arg(degrees), 2.0));
    }
    chooseType(10);
    // 0.3 s lets the 4 : 3 ease finish before the grab.
    clock_->advance(0.3);
    QVERIFY(window_->savePng(out + "/crop_4_3.png", 2.0));
    qInfo("crop grabs in %s", qPrintable(out));
}

// Creates the application object and runs every private slot as a test. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(CropToolTest)
#include "CropToolTest.moc"
