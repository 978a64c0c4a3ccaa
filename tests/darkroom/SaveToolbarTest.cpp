// The save chooser: format and quality into the settings, which part of a
// row starts a save, and its cancel bar.
#include <QObject>
#include <QtTest>

#include <memory>

#include "darkroom/DarkroomImageView.h"
#include "darkroom/DarkroomToolbarView.h"
#include "darkroom/DarkroomView.h"
#include "darkroom/DarkroomViewTestSupport.h"
#include "darkroom/SaveToolbar.h"
#include "darkroom/SaveToolbarButtons.h"
#include "foundation/Settings.h"
#include "layers/DarkroomRenderer.h"
#include "layers/LayerEngine.h"
#include "platform/views/Label.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/Slider.h"
#include "platform/views/VisualEffectView.h"
#include "platform/views/Window.h"
#include "print/SaveDestination.h"
#include "widgets/MyButton.h"
#include "widgets/WidgetStyle.h"

using namespace halvane;
using namespace halvane::screentest;

namespace {
// Maps the centre of a view's bounds into the coordinates that tapAt, pressAt and the other window
// helpers take, by converting to a null target view.
QPointF centreInWindow(View* view) { return view->convertPointTo(view->bounds().center(), nullptr); }
} // namespace

// Each test slot runs between init and cleanup with a fresh temporary home, manual animation clock
// and window; darkroom_ is set only by openDarkroomWithChooser and points into the window's view
// tree, which owns it through addSubview.
class SaveToolbarTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installProgramServices(); }
    void init();
    void cleanup();

    void formatAndQualityGoToTheSettings();
    void onlyTheLeftOfARowStartsASave_data();
    void onlyTheLeftOfARowStartsASave();
    void cancelClosesTheChooser();

private:
    void openDarkroomWithChooser();

    std::unique_ptr<TempHome> home_;
    std::unique_ptr<ManualAnimationClock> clock_;
    std::unique_ptr<Window> window_;
    DarkroomView* darkroom_ = nullptr;
};

void SaveToolbarTest::init() {
    home_ = std::make_unique<TempHome>();
    clock_ = std::make_unique<ManualAnimationClock>();
    window_ = std::make_unique<Window>();
}

// Teardown runs in a set order: a save still running is cancelled and waited out while the
// darkroom exists, the pointer is dropped before the window that owns the darkroom is destroyed,
// the layer engine is reset and its renderer given time to go idle, and only then are the clock
// and temporary home released.
void SaveToolbarTest::cleanup() {
    if (darkroom_ && darkroom_->isSaving()) {
        darkroom_->cancelSaving();
        pumpUntil([&] { return !darkroom_->isSaving(); });
    }
    darkroom_ = nullptr;
    window_.reset();
    LayerEngine::getInstance().resetEverything();
    pumpUntil([] {
        auto renderer = LayerEngine::getInstance().getRenderer();
        // After a reset the engine may have no renderer at all, which counts as idle too.
        return !renderer || !renderer->isBusy();
    });
    clock_.reset();
    home_.reset();
}

// Builds a darkroom filling the window, loads a 600 by 400 gradient, waits until the image view
// reports a picture, presses export and advances the clock a whole second so the chooser has
// finished appearing before it is looked up through the toolbar.
void SaveToolbarTest::openDarkroomWithChooser() {
    View* root = window_->rootView();
    darkroom_ = root->addSubview(std::make_unique<DarkroomView>(root->bounds()));
    darkroom_->addImageToDarkroom(gradient(600, 400), std::nullopt);
    darkroom_->showImage();
    QVERIFY(pumpUntil([&] { return darkroom_->imageView()->pictureCount() > 0; }));
    darkroom_->exportButtonPressed();
    clock_->advance(1.0);
    QVERIFY(darkroom_->toolbar() && darkroom_->toolbar()->saveToolbar());
}

// Uses a standalone chooser with PNG stored and quality 0.9: the JPEG button shows the stored
// quality as a percentage, 0.9 giving "JPEG 90%", the selected format gets the dark background and
// the hidden slider has alpha 0.
void SaveToolbarTest::formatAndQualityGoToTheSettings() {
    Settings& settings = Settings::getInstance();
    settings.setUserWantsToSaveImagesWithJpeg(false);
    settings.setJpegCompressionWhenSavingImages(0.9);
    auto* chooser = window_->rootView()->addSubview(std::make_unique<SaveToolbar>(QRectF(0, 600, 414, 207)));
    QCOMPARE(chooser->jpgButton()->getText(), QString("JPEG 90%"));
    QCOMPARE(chooser->pngButton()->backgroundColor(), WidgetStyle::almostBlack());
    QCOMPARE(chooser->jpgButton()->backgroundColor(), WidgetStyle::almostWhite());
    QCOMPARE(chooser->jpgSlider()->alpha(), 0.0);

    // JPEG: the quality slider takes the share row's place.
    tapAt(*window_, centreInWindow(chooser->jpgButton()));
    QVERIFY(settings.getUserWantsToSaveImagesWithJpeg());
    QCOMPARE(chooser->jpgButton()->backgroundColor(), WidgetStyle::almostBlack());
    QCOMPARE(chooser->sharebutton()->alpha(), 0.0);
    QCOMPARE(chooser->jpgSlider()->alpha(), 1.0);

    // Dragged to the far left: the text follows, the quality is stored on release only.
    Slider* slider = chooser->jpgSlider();
    // The press starts on the slider's thumb, found from its current value, and the drag ends 40
    // points left of the slider's own left edge, past the start of the track, which must land on
    // the lowest quality, 10%.
    const QPointF thumb = slider->convertPointTo(QPointF(slider->thumbCenterX(slider->value()), slider->height() / 2), nullptr);
    const QPointF left = slider->convertPointTo(QPointF(-40, slider->height() / 2), nullptr);
    pressAt(*window_, thumb);
    // A move half way along makes the drag arrive in two steps before the end point.
    moveAt(*window_, (thumb + left) / 2);
    moveAt(*window_, left);
    QCOMPARE(chooser->jpgButton()->getText(), QString("JPEG 10%"));
    // While the finger is down only the label changes; the stored quality stays 0.9 until release
    // writes 0.1.
    QCOMPARE(settings.getJpegCompressionWhenSavingImages(), 0.9);
    releaseAt(*window_, left);
    QCOMPARE(settings.getJpegCompressionWhenSavingImages(), 0.1);
    QCOMPARE(chooser->sharebutton()->alpha(), 1.0);
    QCOMPARE(chooser->jpgSlider()->alpha(), 0.0);

    // PNG: back to the share row.
    tapAt(*window_, centreInWindow(chooser->pngButton()));
    QVERIFY(!settings.getUserWantsToSaveImagesWithJpeg());
    QCOMPARE(chooser->pngButton()->backgroundColor(), WidgetStyle::almostBlack());
    QCOMPARE(chooser->sharebutton()->alpha(), 1.0);
}

// Each row gives the row to tap, where across it as a fraction of its width, and whether a save
// should start; the "png" row ignores x and taps the PNG button's centre.
void SaveToolbarTest::onlyTheLeftOfARowStartsASave_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<double>("x");
    QTest::addColumn<bool>("starts");
    QTest::newRow("copy, left") << "copy" << 0.3 << true;
    QTest::newRow("share, left") << "share" << 0.7 << true;
    QTest::newRow("share, right quarter") << "share" << 0.9 << false;
    QTest::newRow("copy, PNG button") << "png" << 0.0 << false;
}

void SaveToolbarTest::onlyTheLeftOfARowStartsASave() {
    QFETCH(QString, row);
    QFETCH(double, x);
    QFETCH(bool, starts);
    openDarkroomWithChooser();
    SaveToolbar* chooser = darkroom_->toolbar()->saveToolbar();
    QPointF at;
    if (row == "png") {
        at = centreInWindow(chooser->pngButton());
    } else {
        View* view = row == "copy" ? chooser->copyButton() : chooser->sharebutton();
        // For example x = 0.7 on the share row taps 70% of the way across its width, half way
        // down; 0.9 falls in the right quarter, which must not start a save.
        at = view->convertPointTo(QPointF(x * view->width(), view->height() / 2), nullptr);
    }
    tapAt(*window_, at);
    QCOMPARE(darkroom_->isSaving(), starts);
    // Choosing a destination closes the chooser and its blur.
    clock_->advance(1.0);
    // After a second on the clock the blurred view is gone exactly when a save started, and still
    // there when it did not.
    QCOMPARE(darkroom_->blurredView() == nullptr, starts);
}

// The cancel bar has the fixed height SaveToolbarButtons reports, and a tap at its centre closes
// the chooser without saving; the back button's drawn centre is then back below the top edge.
void SaveToolbarTest::cancelClosesTheChooser() {
    openDarkroomWithChooser();
    SaveToolbarButtons* bar = darkroom_->toolbar()->saveToolbarButtons();
    QVERIFY(bar);
    QCOMPARE(bar->height(), double(SaveToolbarButtons::getToolbarHeight()));
    QCOMPARE(bar->cancelLabel()->text(), QString("CANCEL"));
    tapAt(*window_, centreInWindow(bar));
    clock_->advance(1.0);
    QVERIFY(!darkroom_->blurredView());
    QVERIFY(!darkroom_->isSaving());
    QVERIFY(darkroom_->backButton()->presentedCenter().y() > 0);
}

// QTEST_MAIN supplies main(); the .moc include is needed because the Q_OBJECT test class is
// declared in this source file.
QTEST_MAIN(SaveToolbarTest)
#include "SaveToolbarTest.moc"
