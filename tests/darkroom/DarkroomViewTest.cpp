// The darkroom screen: opening, hold-to-compare, the date preview, leaving,
// the save chooser's backdrop and the keys of the desktop.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QtTest>

#include <memory>
#include <optional>

#include "darkroom/DarkroomImageView.h"
#include "darkroom/DarkroomToolbarView.h"
#include "darkroom/DarkroomView.h"
#include "darkroom/DarkroomViewTestSupport.h"
#include "darkroom/SaveToolbar.h"
#include "foundation/Settings.h"
#include "foundation/Util.h"
#include "layers/DarkroomLayer.h"
#include "layers/DarkroomRenderer.h"
#include "layers/LayerEngine.h"
#include "platform/NotificationCenter.h"
#include "platform/image/ImageCodec.h"
#include "platform/photos/AdjustmentSidecar.h"
#include "platform/photos/PhotoLibrary.h"
#include "print/Print.h"
#include "platform/views/Label.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/VisualEffectView.h"
#include "platform/views/Window.h"
#include "widgets/MyButton.h"
#include "widgets/Popup.h"

using namespace halvane;
using namespace halvane::screentest;

namespace {

using Opener = DarkroomOpener;

// Passing nullptr as the target converts into window coordinates, which the tap and press helpers
// expect.
QPointF inWindow(View* view, QPointF point) { return view->convertPointTo(point, nullptr); }
QPointF centreInWindow(View* view) { return inWindow(view, view->bounds().center()); }

} // namespace

class DarkroomViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installProgramServices(); }
    void init();
    void cleanup();

    void openingAFileShowsTheDisplayNegativeThenTheFullSize();
    void openingALibraryPhotoShowsTheHandedInPictureThenTheFullSize();
    void aDamagedStoredEditOpensThePhotoUneditedAndSaysWhy();
    void holdingThePhotographShowsTheOriginalAndReleasingTheEdit();
    void theDateButtonTogglesTheImprintPreview();
    void leavingWithChangesAsksAndNoStays();
    void theSaveChooserOffersModifyOnlyWithAnAsset();
    void keysGoToAnOpenSliderFirst();
    void aFileOpenedOverAPlainScreenLeavesByItself();
    void aDroppedPhotographOpensInTheDarkroom();
    void grabsTheSaveChooser();

private:
    DarkroomView* open(const BitmapRef& picture, std::optional<PhotoAsset> asset = std::nullopt);
    // Until the background renderer has shown the stack as it is now.
    void settle();

    // Each of these is rebuilt in init and released in cleanup, so every test gets a fresh home
    // folder, clock, window and opener.
    std::unique_ptr<TempHome> home_;
    std::unique_ptr<ManualAnimationClock> clock_;
    std::unique_ptr<Window> window_;
    Opener* opener_ = nullptr;
    DarkroomView* darkroom_ = nullptr;
};

void DarkroomViewTest::init() {
    home_ = std::make_unique<TempHome>();
    clock_ = std::make_unique<ManualAnimationClock>();
    window_ = std::make_unique<Window>();
    opener_ = window_->rootView()->addSubview(std::make_unique<Opener>(window_->rootView()->bounds()));
}

void DarkroomViewTest::cleanup() {
    // darkroom_ is cleared first because destroying the window also destroys the darkroom view it
    // points to.
    darkroom_ = nullptr;
    window_.reset();
    // The layer engine is a shared instance, so it is reset after the window goes and before the
    // next test's init.
    resetLayerEngine();
    clock_.reset();
    home_.reset();
}

// The view is added under the opener, its parent is set so leaving can report to the opener, and
// the picture is shown. The clock then runs one second, the full-size load is awaited, and the
// renderer is allowed to settle.
DarkroomView* DarkroomViewTest::open(const BitmapRef& picture, std::optional<PhotoAsset> asset) {
    darkroom_ = opener_->addSubview(std::make_unique<DarkroomView>(opener_->bounds()));
    darkroom_->setParent(opener_);
    darkroom_->setPhotoLibrary(home_->sharedLibrary());
    darkroom_->addImageToDarkroom(picture, asset);
    darkroom_->showImage();
    clock_->advance(1.0);
    pumpUntil([&] { return !darkroom_->isLoadingFullSize(); });
    settle();
    return darkroom_;
}

// A failing QVERIFY here returns only from settle; the failure is still recorded for the calling
// test.
void DarkroomViewTest::settle() { QVERIFY(settleDarkroom(*darkroom_)); }

void DarkroomViewTest::openingAFileShowsTheDisplayNegativeThenTheFullSize() {
    const std::string path = home_->path("photo.jpg");
    writePicture(path, gradient(1800, 2400), true);
    const BitmapRef full = decodeImageFile(path);
    QVERIFY(full);

    LayerEngine& engine = LayerEngine::getInstance();
    DarkroomView* opened = nullptr;
    BitmapRef firstNegative;
    int firstFullWidth = 0;
    bool loadingAtOpen = false;
    // The callback runs once the screen-sized picture is ready, so it records the engine's state
    // at that moment, before the full-size decode lands.
    DarkroomView::openPhotoFile(opener_, path, [&](DarkroomView* view, const std::string& error) {
        QVERIFY2(view, error.c_str());
        opened = view;
        loadingAtOpen = view->isLoadingFullSize();
        firstNegative = engine.getNegative()->sourceBitmap();
        firstFullWidth = int(engine.getFullNegative()->extent().width);
    });
    QVERIFY(pumpUntil([&] { return opened != nullptr; }));
    darkroom_ = opened;
    QVERIFY(darkroom_->parent() == opener_);

    // A picture for the screen first, decoded scaled; the full size is on its way.
    QVERIFY(loadingAtOpen);
    QVERIFY(firstFullWidth < full->width());
    QVERIFY(firstNegative);

    // The wait ends when either a picture has reached the image view or loading is over. Only in
    // the first case can the shown bitmap still be the first negative.
    QVERIFY(pumpUntil([&] { return darkroom_->imageView()->pictureCount() > 0 || !darkroom_->isLoadingFullSize(); }));
    if (darkroom_->isLoadingFullSize()) QVERIFY(samePixels(darkroom_->imageView()->shownBitmap(), firstNegative));

    // The full-size decode replaces it, and the screen shows its display negative.
    QVERIFY(pumpUntil([&] { return !darkroom_->isLoadingFullSize(); }));
    QCOMPARE(int(engine.getFullNegative()->extent().width), full->width());
    QVERIFY(samePixels(darkroom_->getOriginalImage(), full));
    settle();
    const BitmapRef displayNegative = engine.getNegative()->sourceBitmap();
    // The display negative made from the full-size decode must be a new bitmap, not the one shown
    // while loading.
    QVERIFY(displayNegative != firstNegative);
    QVERIFY(samePixels(darkroom_->imageView()->shownBitmap(), displayNegative));

    // Placed between the top and the bars, with the aspect of the photograph.
    clock_->advance(1.0);
    const QRectF frame = darkroom_->imageView()->frame();
    // Here a is the top inset plus 10 and T is the height of the bars. The image is centred midway
    // between a and the top of the bars: with height 800, a = 30 and T = 200, the centre is 30/2 +
    // 800/2 − 200/2 = 415.
    const double a = Settings::getInstance().getInsetHeight() + 10;
    const double T = darkroom_->currentToolBarTotalHeight();
    QCOMPARE(frame.center().y(), a / 2 + darkroom_->height() / 2 - T / 2);
    QVERIFY(frame.height() <= darkroom_->height() - a - darkroom_->toolbarHeight() - 10 + 0.5);
    QVERIFY(frame.bottom() <= darkroom_->height() - T);
    // For 1800 × 2400 the expected aspect is 0.75, within one hundredth.
    QVERIFY(qAbs(frame.width() / frame.height() - 1800.0 / 2400.0) < 0.01);
    // The view-original button covers exactly the image frame, so holding anywhere on the
    // photograph reaches it.
    QCOMPARE(darkroom_->viewOriginalButton()->frame(), frame);
    // The top buttons came into view.
    QVERIFY(darkroom_->backButton()->presentedCenter().y() > 0);
    // A file opened from disk has no library asset, so it cannot be saved back as a modified
    // image.
    QVERIFY(!darkroom_->canImageBeSavedAsModifiedImage());
}

void DarkroomViewTest::openingALibraryPhotoShowsTheHandedInPictureThenTheFullSize() {
    const std::string relative = "Trips/IMG_9.jpg";
    const std::string path = home_->libraryRoot() + "/" + relative;
    writePicture(path, gradient(1600, 1200), true);
    const BitmapRef full = decodeImageFile(path);
    auto asset = home_->library().fetchAsset(relative);
    QVERIFY(asset);
    DecodeOptions small;
    // A denominator of 4 decodes the 1600-pixel-wide photo at 400 pixels, the width checked while
    // the library is still loading.
    small.scaleDenominator = 4;
    const BitmapRef thumbnail = decodeImageFile(path, small);

    int initial = 0, entered = 0;
    NotificationCenter::defaultCenter().addObserver(this, "updateToolbarWithInitialImage",
                                                    [&](const Notification&) { ++initial; });
    NotificationCenter::defaultCenter().addObserver(this, "hideImageWhenEnteringDarkroom",
                                                    [&](const Notification&) { ++entered; });
    LayerEngine& engine = LayerEngine::getInstance();
    const int seen = Settings::getInstance().getHowManyViewsUserHasSeenTheDarkroom();
    darkroom_ = opener_->addSubview(std::make_unique<DarkroomView>(opener_->bounds()));
    // Constructing the view alone raises the count of times the darkroom has been seen.
    QCOMPARE(Settings::getInstance().getHowManyViewsUserHasSeenTheDarkroom(), seen + 1);
    darkroom_->setPhotoLibrary(home_->sharedLibrary());
    darkroom_->addImageToDarkroom(thumbnail, asset);
    darkroom_->showImage();
    // At once: the picture handed in, revealed, while the library reads the photo.
    QVERIFY(darkroom_->isLoadingFullSize());
    QCOMPARE(int(engine.getFullNegative()->extent().width), 400);
    QCOMPARE(initial, 1);
    QCOMPARE(entered, 1);
    QVERIFY(darkroom_->canImageBeSavedAsModifiedImage());

    QVERIFY(pumpUntil([&] { return !darkroom_->isLoadingFullSize(); }));
    NotificationCenter::defaultCenter().removeObserver(this);
    QVERIFY(samePixels(darkroom_->getOriginalImage(), full));
    QCOMPARE(int(engine.getFullNegative()->extent().width), 1600);
    // The pickers hear of the new original; the reveal is not repeated.
    QCOMPARE(initial, 2);
    QCOMPARE(entered, 1);
    settle();
    QVERIFY(samePixels(darkroom_->imageView()->shownBitmap(), engine.getNegative()->sourceBitmap()));
}

void DarkroomViewTest::aDamagedStoredEditOpensThePhotoUneditedAndSaysWhy() {
    // A photo modified earlier, its stored edit cut short since.
    const std::string root = home_->libraryRoot();
    const BitmapRef original = gradient(160, 120);
    writePicture(root + "/IMG_5.jpg", gradient(160, 120), true);
    writePicture(root + "/.halvane-originals/IMG_5.jpg", original, false);
    // The stored edit stops partway through the second layer, so it cannot be parsed; the unedited
    // original is stored beside it under .halvane-originals.
    const std::string cut = "<print>\n<layerinformation>\n\t<layertype value=\"1.000000\" />\n</layerinformation>"
                            "\n<layerinformation>\n\t<layertype value=\"2.0";
    QFile sidecar(QString::fromStdString(root + "/.halvane-originals/IMG_5.jpg.halvane.xml"));
    QVERIFY(sidecar.open(QIODevice::WriteOnly));
    sidecar.write(QByteArray::fromStdString(
        AdjustmentSidecar::serialize({kPrintFormatIdentifier, kPrintFormatVersion, cut})));
    sidecar.close();
    auto asset = home_->library().fetchAsset("IMG_5.jpg");
    QVERIFY(asset);

    QStringList said;
    // Popups are reported through this notification with a shared_ptr<Popup> as the object; the
    // texts are collected so the test can count them.
    NotificationCenter::defaultCenter().addObserver(this, "showPopupAndReturnAnswer", [&](const Notification& n) {
        if (const auto* popup = std::any_cast<std::shared_ptr<Popup>>(&n.object))
            said << QString::fromStdString((*popup)->text());
    });
    open(gradient(40, 30), asset);
    NotificationCenter::defaultCenter().removeObserver(this);
    QCOMPARE(said.size(), 1);
    QVERIFY2(said[0].contains("stored edit"), qPrintable(said[0]));
    // Unedited: no layer of the damaged edit, on the untouched original.
    QCOMPARE(LayerEngine::getInstance().getNumberOfLayers(), 0);
    QVERIFY(samePixels(darkroom_->getOriginalImage(), decodeImageFile(root + "/.halvane-originals/IMG_5.jpg")));
}

void DarkroomViewTest::holdingThePhotographShowsTheOriginalAndReleasingTheEdit() {
    open(gradient(600, 800));
    LayerEngine& engine = LayerEngine::getInstance();
    auto layer = engine.createOrReuseLayerOfType(kLayerExposure, "");
    layer->setFilterValue(1.0);
    engine.useAnyChangesInCurrentEditingLayer();
    engine.remakeTargetChain();
    settle();
    const BitmapRef negative = engine.getNegative()->sourceBitmap();
    const BitmapRef edited = darkroom_->imageView()->shownBitmap();
    QVERIFY(!samePixels(edited, negative));

    // Each way pairs a hold with its release: a mouse press and release in place, a release far
    // from the image near the lower-left corner, and the space key.
    struct Way {
        const char* name;
        std::function<void()> hold, letGo;
    };
    const QPointF at = centreInWindow(darkroom_->imageView());
    const std::vector<Way> ways = {
        {"mouse", [&] { pressAt(*window_, at); }, [&] { releaseAt(*window_, at); }},
        {"released outside", [&] { pressAt(*window_, at); },
         [&] { releaseAt(*window_, QPointF(5, darkroom_->height() - 5)); }},
        {"space", [&] { QTest::keyPress(window_.get(), Qt::Key_Space); },
         [&] { QTest::keyRelease(window_.get(), Qt::Key_Space); }},
    };
    for (const Way& way : ways) {
        way.hold();
        // While held, the shown bitmap equals the bare negative; after release and a settle it
        // equals the edited bitmap again.
        QVERIFY2(samePixels(darkroom_->imageView()->shownBitmap(), negative), way.name);
        way.letGo();
        settle();
        QVERIFY2(samePixels(darkroom_->imageView()->shownBitmap(), edited), way.name);
    }
}

void DarkroomViewTest::theDateButtonTogglesTheImprintPreview() {
    open(gradient(400, 300));
    LayerEngine& engine = LayerEngine::getInstance();
    Label* label = darkroom_->dateLabel();
    QVERIFY(!label->text().isEmpty());
    QVERIFY(label->isDescendantOf(darkroom_->imageView()));
    // Inside the photograph at its lower right.
    QVERIFY(label->frame().right() < darkroom_->imageView()->width());
    QVERIFY(label->center().y() > darkroom_->imageView()->height() / 2);

    MyButton* dateButton = darkroom_->toolbar() ? darkroom_->toolbar()->dateButton() : nullptr;
    // If the toolbar has no date button, the second case posts the notification as well, so the
    // loop still runs both passes.
    const std::vector<std::pair<const char*, std::function<void()>>> presses = {
        {"notification", [] { NotificationCenter::defaultCenter().post("showHideDateText"); }},
        {"date button", [&] {
             if (dateButton) tapAt(*window_, centreInWindow(dateButton));
             else NotificationCenter::defaultCenter().post("showHideDateText");
         }},
    };
    for (const auto& [how, press] : presses) {
        // Each press toggles: the first adds the date layer and fades the label in, the second
        // removes it. Half a second on the clock lets each fade finish.
        press();
        clock_->advance(0.5);
        QVERIFY2(engine.doesDateLayerExist(), how);
        QCOMPARE(label->presentedAlpha(), 1.0);
        press();
        clock_->advance(0.5);
        QVERIFY2(!engine.doesDateLayerExist(), how);
        QCOMPARE(label->presentedAlpha(), 0.0);
    }
}

void DarkroomViewTest::leavingWithChangesAsksAndNoStays() {
    open(gradient(400, 300));
    PopupCatcher questions;
    LayerEngine& engine = LayerEngine::getInstance();

    // An empty stack leaves without a question.
    tapAt(*window_, centreInWindow(darkroom_->backButton()));
    QCOMPARE(opener_->exits, 1);
    QVERIFY(questions.popups().empty());

    engine.createOrReuseLayerOfType(kLayerContrast, "");
    engine.useAnyChangesInCurrentEditingLayer();
    struct Case {
        const char* how;
        std::function<void()> back;
        int answer;
        int exits;
    };
    const std::vector<Case> cases = {
        {"back button, No", [&] { tapAt(*window_, centreInWindow(darkroom_->backButton())); }, Popup::No, 1},
        {"Escape, No", [&] { QTest::keyClick(window_.get(), Qt::Key_Escape); }, Popup::No, 1},
        {"back button, Yes", [&] { tapAt(*window_, centreInWindow(darkroom_->backButton())); }, Popup::Yes, 2},
    };
    for (const Case& c : cases) {
        questions.clear();
        c.back();
        QVERIFY2(questions.last(), c.how);
        QCOMPARE(questions.last()->text(), std::string("Do you want to quit editing?"));
        QCOMPARE(questions.last()->type(), int(Popup::TypeYesNo));
        // Before the answer, the exit count is still the previous one: for the "Yes" case that is
        // 2 − 1 = 1, and only sendAnswer raises it to 2.
        QCOMPARE(opener_->exits, c.exits - (c.answer == Popup::Yes ? 1 : 0));
        QVERIFY(questions.last()->sendAnswer(c.answer));
        QCOMPARE(opener_->exits, c.exits);
        // The contrast layer is still counted after every answer, including "Yes".
        QCOMPARE(engine.getNumberOfLayers(), 1);
    }
}

void DarkroomViewTest::theSaveChooserOffersModifyOnlyWithAnAsset() {
    // With the modify button the chooser is 207 points tall, and 140 without it.
    QCOMPARE(SaveToolbar::getToolbarHeightAndIncludeModifyImageButton(true), 207);
    QCOMPARE(SaveToolbar::getToolbarHeightAndIncludeModifyImageButton(false), 140);

    const std::string relative = "Trips/IMG_1.jpg";
    writePicture(home_->libraryRoot() + "/" + relative, gradient(640, 480), true);
    auto asset = home_->library().fetchAsset(relative);
    QVERIFY(asset);

    struct Case {
        const char* what;
        bool withAsset;
        std::function<void()> openChooser;
    };
    const std::vector<Case> cases = {
        {"camera picture, export button", false, [&] { tapAt(*window_, centreInWindow(darkroom_->exportButton())); }},
        {"library photo, Ctrl+S", true, [&] { QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier); }},
    };
    for (const Case& c : cases) {
        // From the second case on, the previous darkroom is taken down and the engine reset, so
        // the next open starts clean.
        if (darkroom_) {
            darkroom_->removeFromSuperview();
            LayerEngine::getInstance().resetEverything();
        }
        open(gradient(640, 480), c.withAsset ? asset : std::nullopt);
        QCOMPARE(darkroom_->canImageBeSavedAsModifiedImage(), c.withAsset);
        c.openChooser();
        clock_->advance(1.0);
        QVERIFY2(darkroom_->blurredView(), c.what);
        QVERIFY(darkroom_->blurredView()->hasSnapshot());
        // The top buttons go out of view while the chooser is up.
        QVERIFY(darkroom_->backButton()->presentedCenter().y() < 0);
        QVERIFY2(darkroom_->toolbar() && darkroom_->toolbar()->saveToolbar(), c.what);
        SaveToolbar* chooser = darkroom_->toolbar()->saveToolbar();
        QCOMPARE(chooser->height(), double(SaveToolbar::getToolbarHeightAndIncludeModifyImageButton(c.withAsset)));
        QCOMPARE(chooser->modifyButton() != nullptr, c.withAsset);
        // With the modify button above them, the copy and share centres move down by 67.5 points,
        // for example from 33.75 to 101.25.
        QCOMPARE(chooser->copyButton()->center().y(), c.withAsset ? 101.25 : 33.75);
        QCOMPARE(chooser->sharebutton()->center().y(), c.withAsset ? 168.75 : 101.25);

        // Escape closes the chooser and the blur.
        QTest::keyClick(window_.get(), Qt::Key_Escape);
        clock_->advance(1.0);
        QVERIFY2(!darkroom_->blurredView(), c.what);
        QVERIFY(darkroom_->backButton()->presentedCenter().y() > 0);
    }
}

void DarkroomViewTest::keysGoToAnOpenSliderFirst() {
    open(gradient(400, 300));
    LayerEngine& engine = LayerEngine::getInstance();
    DarkroomToolbarView* host = darkroom_->toolbar();
    QVERIFY(host);
    PopupCatcher questions;
    const int exitsBefore = opener_->exits;

    // Enter keeps the slider's value, Escape throws the new layer away; neither
    // asks to leave. A contrast layer stays in the stack throughout.
    engine.createOrReuseLayerOfType(kLayerContrast, "");
    engine.useAnyChangesInCurrentEditingLayer();
    auto hasExposure = [&] {
        for (const auto& layer : engine.getAllVisibleLayers())
            if (layer->getLayerType() == kLayerExposure) return true;
        return false;
    };
    // Return keeps the exposure layer and Escape discards it. Neither key may raise a question or
    // an exit, since the open slider takes the key first.
    for (const auto key : {Qt::Key_Return, Qt::Key_Escape}) {
        auto layer = engine.createOrReuseLayerOfType(kLayerExposure, "");
        host->showToolbarsliderForCurrentLayer();
        clock_->advance(1.0);
        QCOMPARE(int(host->openSetting()), int(DarkroomToolbarView::Setting::Adjustment));
        const double before = layer->getFilterValue();
        // The right-arrow key must raise the slider's value, which proves keys reach the slider
        // while it is open.
        QTest::keyClick(window_.get(), Qt::Key_Right);
        QVERIFY(layer->getFilterValue() > before);
        QTest::keyClick(window_.get(), key);
        clock_->advance(1.0);
        QCOMPARE(int(host->openSetting()), int(DarkroomToolbarView::Setting::None));
        QCOMPARE(hasExposure(), key == Qt::Key_Return);
        QVERIFY(questions.popups().empty());
        QCOMPARE(opener_->exits, exitsBefore);
        // A kept exposure layer is deleted so the next pass starts again with only the contrast
        // layer.
        if (hasExposure()) engine.deleteLayer(layer);
    }
    // With no setting open Escape is back.
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    // The contrast layer still counts as a change, so Escape as back raises the quit question.
    QVERIFY(questions.last());
}

void DarkroomViewTest::aFileOpenedOverAPlainScreenLeavesByItself() {
    const std::string path = home_->path("plain.png");
    writePicture(path, gradient(300, 200), false);
    QPointer<DarkroomView> opened;
    // Opened over the root view rather than an opener, the darkroom has to remove itself when
    // leaving; the QPointer turns null once the view is deleted.
    DarkroomView::openPhotoFile(window_->rootView(), path, [&](DarkroomView* view, const std::string&) { opened = view; });
    QVERIFY(pumpUntil([&] { return !opened.isNull(); }));
    darkroom_ = opened;
    settle();
    clock_->advance(1.0);
    QVERIFY(darkroom_->superview() == window_->rootView());
    tapAt(*window_, centreInWindow(darkroom_->backButton()));
    QVERIFY(darkroom_->superview() == nullptr);
    // Leaving also clears the engine's negative.
    QVERIFY(!LayerEngine::getInstance().getNegative());
    QVERIFY(pumpUntil([&] { return opened.isNull(); }, 5.0));
    darkroom_ = nullptr;

    // Nothing to open: the caller hears why and no darkroom appears.
    std::optional<std::string> error;
    DarkroomView::openPhotoFile(window_->rootView(), home_->path("missing.jpg"),
                                [&](DarkroomView* view, const std::string& e) {
                                    QVERIFY(!view);
                                    error = e;
                                });
    QVERIFY(pumpUntil([&] { return error.has_value(); }));
    QVERIFY(!error->empty());
    // After a failed open, the root view still holds only the opener that init added.
    QCOMPARE(int(window_->rootView()->subviews().size()), 1);
}

void DarkroomViewTest::aDroppedPhotographOpensInTheDarkroom() {
    const BitmapRef first = gradient(400, 300);
    open(first);
    LayerEngine& engine = LayerEngine::getInstance();
    engine.createOrReuseLayerOfType(kLayerExposure, "");
    engine.useAnyChangesInCurrentEditingLayer();
    const std::string path = home_->path("dropped.png");
    const BitmapRef dropped = gradient(300, 500);
    writePicture(path, dropped, false);

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QWidget* vp = window_->viewport();
    auto dropIt = [&] {
        // Acceptance is cleared before sending, so isAccepted afterwards shows that the viewport
        // itself accepted the drag and then the drop.
        QDragEnterEvent enter(QPoint(200, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        enter.setAccepted(false);
        QApplication::sendEvent(vp, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(200, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        drop.setAccepted(false);
        QApplication::sendEvent(vp, &drop);
        QVERIFY(drop.isAccepted());
    };

    // With an edit open it asks first; No keeps the photograph and its edit.
    PopupCatcher questions;
    dropIt();
    QVERIFY(questions.last());
    QCOMPARE(questions.last()->text(), std::string("Do you want to quit editing?"));
    // Answering "No" keeps the first photograph and its exposure layer; the short pump lets any
    // queued work run before checking.
    questions.last()->sendAnswer(Popup::No);
    pumpFor(0.2);
    QVERIFY(samePixels(darkroom_->getOriginalImage(), first));
    QCOMPARE(engine.getNumberOfLayers(), 1);

    dropIt();
    questions.last()->sendAnswer(Popup::Yes);
    // On "Yes" the dropped file is decoded asynchronously, so the test polls until the original
    // matches it.
    QVERIFY(pumpUntil([&] { return samePixels(darkroom_->getOriginalImage(), dropped); }));
    // The new photograph opens with an empty stack.
    QCOMPARE(engine.getNumberOfLayers(), 0);
    settle();
    QVERIFY(samePixels(darkroom_->imageView()->shownBitmap(), engine.getNegative()->sourceBitmap()));
}

void DarkroomViewTest::grabsTheSaveChooser() {
    const std::string relative = "Trips/IMG_2.jpg";
    writePicture(home_->libraryRoot() + "/" + relative, gradient(640, 800), true);
    auto asset = home_->library().fetchAsset(relative);
    QVERIFY(asset);
    open(gradient(640, 800), asset);
    // The date imprint is turned on before the grab, so it shows in the picture of the open
    // darkroom.
    NotificationCenter::defaultCenter().post("showHideDateText");
    clock_->advance(1.0);
    settle();
    // Images go to HALVANE_GRAB_DIR when it is set, otherwise straight into the system temp
    // directory, at scale 2.
    const QString out = qEnvironmentVariable("HALVANE_GRAB_DIR", QDir::tempPath());
    QVERIFY(window_->savePng(out + "/darkroom_open.png", 2.0));
    darkroom_->exportButtonPressed();
    clock_->advance(1.0);
    QVERIFY(window_->savePng(out + "/darkroom_save_chooser.png", 2.0));

    // The same in dark mode: the chooser has no light panel, the blur is dark.
    darkroom_->removeFromSuperview();
    LayerEngine::getInstance().resetEverything();
    // Dark mode must be set before the darkroom is reopened, and it is reset at the end so later
    // tests start in light mode.
    Util::setDarkMode(true);
    open(gradient(640, 800));
    darkroom_->exportButtonPressed();
    clock_->advance(1.0);
    QCOMPARE(darkroom_->blurredView()->style(), VisualEffectView::Style::Dark);
    QVERIFY(darkroom_->toolbar()->saveToolbar()->whiteView()->isHidden());
    QVERIFY(window_->savePng(out + "/darkroom_save_chooser_dark.png", 2.0));
    Util::setDarkMode(false);
}

QTEST_MAIN(DarkroomViewTest)
#include "DarkroomViewTest.moc"
