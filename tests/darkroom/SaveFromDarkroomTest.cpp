// Saving from the darkroom: the development at full size with its red
// progress display, the copy, the modification that reopens as its stack
// over the original, failures shown and nothing written, cancel by Escape.
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "darkroom/DarkroomImageView.h"
#include "darkroom/DarkroomView.h"
#include "darkroom/DarkroomViewTestSupport.h"
#include "darkroom/SavedPopupView.h"
#include "foundation/MyAnalytics.h"
#include "foundation/Settings.h"
#include "layers/DarkroomLayer.h"
#include "layers/DarkroomRenderer.h"
#include "layers/LayerEngine.h"
#include "layers/LayerInformation.h"
#include "platform/NotificationCenter.h"
#include "platform/image/ImageCodec.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/views/Label.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/ProgressView.h"
#include "platform/views/TextView.h"
#include "platform/views/Window.h"
#include "foundation/DarkroomGeometry.h"
#include "print/DateStamp.h"
#include "print/Development.h"
#include "print/SaveDestination.h"
#include "print/save/ShareImage.h"
#include "widgets/MyButton.h"

using namespace halvane;
using namespace halvane::screentest;
namespace fs = std::filesystem;

namespace {

// One layer as the tests compare stacks: its type, filter value and visibility. The defaulted ==
// compares all three fields in order, so two summaries are equal only when every layer matches at
// the same position.
struct LayerSummary {
    int type;
    double value;
    bool visible;
    bool operator==(const LayerSummary&) const = default;
};

// Walks the shared engine from position 0 to getNumberOfLayers() - 1, so the vector keeps stack
// order and an empty engine gives an empty vector. Comparing a summary taken before a save with
// one taken after shows that saving left the stack alone.
std::vector<LayerSummary> summary() {
    LayerEngine& engine = LayerEngine::getInstance();
    std::vector<LayerSummary> out;
    for (int i = 0; i < engine.getNumberOfLayers(); ++i) {
        auto layer = engine.getLayerAtPosition(i);
        out.push_back({layer->getLayerType(), layer->getFilterValue(), layer->getVisible()});
    }
    return out;
}

// Creates or reuses a layer of `type` with `data` in the shared engine. The value is set only when
// both a layer came back and a value was given, so add(kLayerExposure, "", 0.6) sets 0.6 while
// add(kLayerFilm, "1") keeps the layer's own value. The result may be null, and callers use it to
// hide the layer.
DarkroomLayerRef add(int type, const std::string& data, std::optional<double> value = {}) {
    LayerEngine& engine = LayerEngine::getInstance();
    auto layer = engine.createOrReuseLayerOfType(type, data);
    if (layer && value) layer->setFilterValue(*value);
    // Runs whether or not a value was set, so the layer being edited has its changes applied
    // before the caller reads the stack or builds a print from it.
    engine.useAnyChangesInCurrentEditingLayer();
    return layer;
}

// The same print developed headless, as the command line does it: in the
// default window's geometry, stamped with the same date text.
BitmapRef developHeadless(const PrintRef& print, const BitmapRef& photo, std::optional<std::string> date = {}) {
    // A local engine rather than the shared instance the darkroom screen uses, so this development
    // works on its own stack and is destroyed on return.
    LayerEngine engine;
    // The negative goes in without fitting; the saved copy it is compared with is checked at the
    // photo's full width, 900 of 900 in the first test.
    engine.addNegativeWithoutFitting(photo);
    Development::Options options;
    options.metadata = photo->metadata();
    // Nothing is restored in a local engine about to be destroyed, and no progress is posted.
    options.restoreEngine = false;
    options.postProgress = false;
    // An empty `date` develops without a stamp; the date test passes the darkroom label's text so
    // both stamps match.
    options.dateText = date;
    // The same geometry the date test checks against the darkroom's image view, so the headless
    // stamp is placed as the screen places it.
    options.dateView = DarkroomViewGeometry::forPicture(photo->width(), photo->height(), DarkroomGeometry::defaultWindow());
    return Development(engine, print, options).developNow();
}

// Copies the print with its layer records in the same order. Only when `showThem` is true is every
// record's "visible" set to "YES"; with false the records keep their visibility. The first test
// uses true to build the print with its hidden vignette shown.
PrintRef withoutHiddenLayers(const PrintRef& print, bool showThem) {
    auto copy = std::make_shared<Print>(*print);
    copy->getLayerInformationArray().clear();
    for (const auto& record : print->getLayerInformationArray()) {
        // Each record is replaced by its own copy() before "visible" is set.
        auto r = record->copy();
        if (showThem) r->setString("visible", "YES");
        copy->getLayerInformationArray().push_back(r);
    }
    return copy;
}

// The whole file as raw bytes. A path that cannot be opened yields an empty string, since nothing
// is read from the failed stream.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

// Each slot below runs between init() and cleanup(), so every test gets a fresh temporary home,
// clock and window, and the shared engine is reset after it.
class SaveFromDarkroomTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installProgramServices(); }
    void init();
    void cleanup();

    void aCopyIsTheHeadlessDevelopmentWithProgressAndTheSavedCard();
    void aCopyEqualsTheCommandLinesDevelopment();
    void theDateIsStampedAsTheCommandLineStampsIt();
    void aShareHandsTheDevelopedPictureToTheShareDialog();
    void aModificationReopensAsTheSameStackOverTheOriginal();
    void aFailedSaveShowsWhyAndWritesNothing_data();
    void aFailedSaveShowsWhyAndWritesNothing();
    void escapeStopsTheDevelopmentAndNothingIsWritten();
    void aSaveRightAfterOpeningAFileDevelopsTheFullSize();

private:
    // Opens `picture` in a new darkroom filling the root view, optionally tied to a library asset,
    // and returns once it is ready to save.
    DarkroomView* open(const BitmapRef& picture, std::optional<PhotoAsset> asset = std::nullopt);
    void close();
    void waitForSave();
    // Where copies are written; the tests list its files to count what a save produced.
    std::string albumFolder() const { return home_->libraryRoot() + "/" + PhotoLibrary::kHalvaneFolder; }

    // Per-test state. The clock moves animations only when advanced. `darkroom_` is not owned: the
    // window's root view holds it, so it is cleared before the window is destroyed.
    std::unique_ptr<TempHome> home_;
    std::unique_ptr<ManualAnimationClock> clock_;
    std::unique_ptr<Window> window_;
    DarkroomView* darkroom_ = nullptr;
};

// JPEG is turned off, so copies and shares come out as PNG, as several tests check.
void SaveFromDarkroomTest::init() {
    home_ = std::make_unique<TempHome>();
    Settings::getInstance().setUserWantsToSaveImagesWithJpeg(false);
    clock_ = std::make_unique<ManualAnimationClock>();
    window_ = std::make_unique<Window>();
}

// The order matters: the darkroom pointer goes before the window that owns it, the engine is
// reset, and the renderer is waited on until idle before the clock and temporary home are
// released, so no render is still running against them.
void SaveFromDarkroomTest::cleanup() {
    darkroom_ = nullptr;
    window_.reset();
    LayerEngine::getInstance().resetEverything();
    pumpUntil([] {
        auto renderer = LayerEngine::getInstance().getRenderer();
        return !renderer || !renderer->isBusy();
    });
    clock_.reset();
    home_.reset();
}

// The clock is advanced one second to play the opening animations. It then waits first for the
// full-size image to finish loading and then for the image view to have drawn a picture and be
// idle, so tests start from the full-size original.
DarkroomView* SaveFromDarkroomTest::open(const BitmapRef& picture, std::optional<PhotoAsset> asset) {
    View* root = window_->rootView();
    darkroom_ = root->addSubview(std::make_unique<DarkroomView>(root->bounds()));
    darkroom_->setPhotoLibrary(home_->sharedLibrary());
    darkroom_->addImageToDarkroom(picture, asset);
    darkroom_->showImage();
    clock_->advance(1.0);
    pumpUntil([&] { return !darkroom_->isLoadingFullSize(); });
    pumpUntil([&] { return darkroom_->imageView()->pictureCount() > 0 && !darkroom_->imageView()->isBusy(); });
    return darkroom_;
}

// Removes the darkroom and resets the shared engine, then handles pending events, so a second open
// starts with an empty stack.
void SaveFromDarkroomTest::close() {
    darkroom_->removeFromSuperview();
    darkroom_ = nullptr;
    LayerEngine::getInstance().resetEverything();
    QCoreApplication::processEvents();
}

// Waits with a limit of 60.0 for the save to finish, then for the library's worker, then handles
// pending events, so files written in the background are there when the test lists the album.
void SaveFromDarkroomTest::waitForSave() {
    QVERIFY(pumpUntil([&] { return !darkroom_->isSaving(); }, 60.0));
    home_->library().waitForWorker();
    QCoreApplication::processEvents();
}

void SaveFromDarkroomTest::aCopyIsTheHeadlessDevelopmentWithProgressAndTheSavedCard() {
    const BitmapRef photo = gradient(900, 600);
    open(photo);
    add(kLayerFilm, "1");
    add(kLayerExposure, "", 0.6);
    auto hidden = add(kLayerVignette, "", 1.0);
    LayerEngine::getInstance().setVisibility(false, hidden);
    const PrintRef print = darkroom_->updateCurrentPrintWithDataFromLayerEngine();
    const auto before = summary();

    std::vector<std::string> texts;
    std::vector<double> bar;
    std::vector<std::string> events;
    MyAnalytics::setListenerForTesting([&](const std::string& event) { events.push_back(event); });
    // The listener is set only around this call, so only events recorded while
    // saveImageToDestination runs are collected; later ones are not.
    darkroom_->saveImageToDestination(kSaveCopy);
    MyAnalytics::setListenerForTesting({});
    // The save is counted with each visible layer, in stack order.
    std::vector<std::string> expectedEvents = {"SAVE_IMAGE"};
    // The bound 2 is the number of visible layers; the hidden vignette is left out of the expected
    // list.
    for (int i = 0; i < 2; ++i)
        expectedEvents.push_back(LayerEngine::getInstance().getLayerAtPosition(i)->getAnalyticsNameForLayer());
    QCOMPARE(events, expectedEvents);
    // The red display is up at once.
    QVERIFY(darkroom_->redView());
    QCOMPARE(darkroom_->redView()->backgroundColor(), QColor(255, 0, 0));
    QCOMPARE(darkroom_->progressText()->text(), QString("The print is being developed"));
    // Registered after the screen's own observer, so the bar has moved already.
    NotificationCenter::defaultCenter().addObserver(this, "LayerEngineIsProcessingLayer", [&](const Notification& n) {
        texts.push_back(std::any_cast<std::string>(n.object));
        bar.push_back(darkroom_->progressView()->progress());
        if (texts.size() == 1) {
            clock_->advance(0.25);
            const QString out = qEnvironmentVariable("HALVANE_GRAB_DIR", QDir::tempPath());
            window_->savePng(out + "/darkroom_progress.png", 2.0);
        }
    });
    waitForSave();
    NotificationCenter::defaultCenter().removeObserver(this);

    QVERIFY2(darkroom_->lastSaveError().empty(), darkroom_->lastSaveError().c_str());
    // Only the visible layers are developed: two steps, the bar at 1/3 and 2/3.
    QCOMPARE(texts, (std::vector<std::string>{"1_2", "2_2"}));
    // With two steps the bar stands at i/3 after step i: 1/3, then 2/3.
    QCOMPARE(bar, (std::vector<double>{1.0 / 3.0, 2.0 / 3.0}));
    QVERIFY(!darkroom_->redView());
    // The save left every layer's type, value and visibility as they were.
    QCOMPARE(summary(), before);

    const auto names = filesIn(albumFolder());
    QCOMPARE(int(names.size()), 1);
    // PNG because init() turned JPEG off.
    QCOMPARE(fs::path(names[0]).extension().string(), std::string(".png"));
    const BitmapRef saved = decodeImageFile(albumFolder() + "/" + names[0]);
    QVERIFY(saved);
    QCOMPARE(saved->width(), 900);
    // Matches the headless development of the print taken before the save began.
    QVERIFY(samePixels(saved, developHeadless(print, photo)));
    // The hidden layer did not reach it (shown, it would have).
    QVERIFY(!samePixels(saved, developHeadless(withoutHiddenLayers(print, true), photo)));

    // The saved card slides in and leaves with OK.
    QVERIFY(darkroom_->savedPopup());
    SavedPopupView* popup = darkroom_->savedPopup();
    clock_->advance(1.0);
    // One second after it appears, the card's holder is centred horizontally in the darkroom.
    QCOMPARE(popup->holder()->presentedCenter().x(), darkroom_->width() / 2);
    window_->savePng(qEnvironmentVariable("HALVANE_GRAB_DIR", QDir::tempPath()) + "/darkroom_saved.png", 2.0);
    // The OK button's centre is converted to window coordinates before tapping.
    tapAt(*window_, popup->okButton()->convertPointTo(popup->okButton()->bounds().center(), nullptr));
    QVERIFY(popup->isLeaving());
    // It waits 0.25 s, slides out in 0.5 s, then the dimming fades in 0.25 s.
    clock_->advance(0.25 + 0.5 + 0.05);
    QVERIFY(popup->holder()->presentedCenter().x() < 0);
    QCOMPARE(popup->superview(), darkroom_);
    clock_->advance(0.3);
    QVERIFY(!darkroom_->savedPopup() || darkroom_->savedPopup()->superview() == nullptr);
}

void SaveFromDarkroomTest::aCopyEqualsTheCommandLinesDevelopment() {
    // The command-line developer is looked for in the folder above the test program; the test is
    // skipped when it is not executable.
    const QString develop = QCoreApplication::applicationDirPath() + "/../halvane-develop";
    if (!QFileInfo(develop).isExecutable()) QSKIP("halvane-develop is not built");
    const BitmapRef photo = gradient(700, 500);
    const std::string photoPath = home_->path("photo.png");
    writePicture(photoPath, photo, false);
    open(photo);
    add(kLayerFilm, "4");
    add(kLayerContrast, "", 1.25);
    auto hidden = add(kLayerSharpen, "", 1.0);
    LayerEngine::getInstance().setVisibility(false, hidden);
    const std::string printPath = home_->path("edit.xml");
    // The print, hidden sharpen layer included, is written as XML so the command line develops
    // from the same stack.
    std::ofstream(printPath) << darkroom_->updateCurrentPrintWithDataFromLayerEngine()->getXML();

    darkroom_->saveImageToDestination(kSaveCopy);
    waitForSave();
    QVERIFY2(darkroom_->lastSaveError().empty(), darkroom_->lastSaveError().c_str());
    const auto names = filesIn(albumFolder());
    QCOMPARE(int(names.size()), 1);

    const std::string outPath = home_->path("cli.png");
    QProcess cli;
    // Develops the same photo with the saved print into a PNG at `outPath`, which must then equal
    // the darkroom's copy pixel for pixel.
    cli.start(develop, {"--print", QString::fromStdString(printPath), "--png", "-q", "-o",
                        QString::fromStdString(outPath), QString::fromStdString(photoPath)});
    // Allows 120000 ms; on a non-zero exit the program's error output becomes the failure message.
    QVERIFY(cli.waitForFinished(120000));
    QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
    QVERIFY(samePixels(decodeImageFile(albumFolder() + "/" + names[0]), decodeImageFile(outPath)));
}

void SaveFromDarkroomTest::theDateIsStampedAsTheCommandLineStampsIt() {
    const BitmapRef photo = gradient(1200, 900);
    open(photo);
    add(kLayerExposure, "", 0.3);
    // Asks the darkroom to show the date; the engine then holds a date layer and the label holds
    // the text to stamp.
    NotificationCenter::defaultCenter().post("showHideDateText");
    QVERIFY(LayerEngine::getInstance().doesDateLayerExist());
    const std::string date = darkroom_->dateLabel()->text().toStdString();
    QVERIFY(!date.empty());
    // The photograph sits where the command line's default window puts it.
    const auto geometry = DarkroomViewGeometry::forPicture(1200, 900, DarkroomGeometry::defaultWindow());
    QCOMPARE(darkroom_->imageView()->width(), geometry.imageViewWidth);
    QCOMPARE(darkroom_->imageView()->height(), geometry.imageViewHeight);
    const PrintRef print = darkroom_->updateCurrentPrintWithDataFromLayerEngine();

    darkroom_->saveImageToDestination(kSaveCopy);
    waitForSave();
    QVERIFY2(darkroom_->lastSaveError().empty(), darkroom_->lastSaveError().c_str());
    const auto names = filesIn(albumFolder());
    QCOMPARE(int(names.size()), 1);
    const BitmapRef saved = decodeImageFile(albumFolder() + "/" + names[0]);
    // Passing the label's text stamps the headless picture with the same date.
    QVERIFY(samePixels(saved, developHeadless(print, photo, date)));
    // The stamp is there: without it the picture differs.
    QVERIFY(!samePixels(saved, developHeadless(print, photo)));
}

void SaveFromDarkroomTest::aShareHandsTheDevelopedPictureToTheShareDialog() {
    const BitmapRef photo = gradient(500, 400);
    open(photo);
    add(kLayerFilm, "3");
    add(kLayerSaturation, "", 1.4);
    const PrintRef print = darkroom_->updateCurrentPrintWithDataFromLayerEngine();
    std::optional<SharedImage> shared;
    // A share hands a SharedImage (a path and a picture) through "shareSavedImage" instead of
    // writing to the album.
    NotificationCenter::defaultCenter().addObserver(this, "shareSavedImage", [&](const Notification& n) {
        shared = std::any_cast<SharedImage>(n.object);
    });
    darkroom_->saveImageToDestination(kSaveShare);
    waitForSave();
    NotificationCenter::defaultCenter().removeObserver(this);
    QVERIFY2(darkroom_->lastSaveError().empty(), darkroom_->lastSaveError().c_str());
    QVERIFY(shared);
    QCOMPARE(fs::path(shared->path).extension().string(), std::string(".png"));
    QVERIFY(samePixels(shared->picture, developHeadless(print, photo)));
    // Nothing went to the library and no saved card shows.
    QVERIFY(filesIn(albumFolder()).empty());
    QVERIFY(!darkroom_->savedPopup());
}

void SaveFromDarkroomTest::aModificationReopensAsTheSameStackOverTheOriginal() {
    const std::string relative = "Trips/IMG_3.jpg";
    const std::string path = home_->libraryRoot() + "/" + relative;
    writePicture(path, gradient(640, 480), true);
    // The file's bytes are kept to show later that the modification overwrote them.
    const std::string originalBytes = readBytes(path);
    const BitmapRef original = decodeImage(originalBytes);
    auto asset = home_->library().fetchAsset(relative);
    QVERIFY(asset);

    // The screen gets a quarter-size decode, yet the next check expects the original image to
    // equal the full decode, since open() waits for the full size.
    DecodeOptions small;
    small.scaleDenominator = 4;
    open(decodeImageFile(path, small), asset);
    QVERIFY(samePixels(darkroom_->getOriginalImage(), original));
    // Only an image tied to a library asset can be saved as a modification.
    QVERIFY(darkroom_->canImageBeSavedAsModifiedImage());
    add(kLayerFilm, "2");
    add(kLayerContrast, "", 1.3);
    add(kLayerExposure, "", -0.4);
    const auto before = summary();

    darkroom_->saveImageToDestination(kSaveModify);
    waitForSave();
    QVERIFY2(darkroom_->lastSaveError().empty(), darkroom_->lastSaveError().c_str());
    QVERIFY(darkroom_->savedPopup());
    // The save wrote over the library file itself.
    QVERIFY(readBytes(path) != originalBytes);
    // Closing resets the shared engine, so the stack seen after reopening must come from the saved
    // file.
    close();

    // Reopened: the photo as it is now comes first, then the stack over the original.
    asset = home_->library().fetchAsset(relative);
    QVERIFY(asset && asset->hasAdjustments());
    // The modified file is decoded for the screen; the engine's full negative must still equal the
    // original photo, with the same stack over it.
    open(decodeImageFile(asset->path(), small), asset);
    QCOMPARE(summary(), before);
    QVERIFY(samePixels(LayerEngine::getInstance().getFullNegative()->sourceBitmap(), original));
}

// Each row names a failure, the destination as an int and text the error must contain. An empty
// reason matches any message, since QString::contains("") is true.
void SaveFromDarkroomTest::aFailedSaveShowsWhyAndWritesNothing_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("destination");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a layer renders nothing") << "layer" << int(kSaveCopy) << "made no picture";
    QTest::newRow("the album cannot be written") << "disk" << int(kSaveCopy) << "";
    QTest::newRow("the library is gone") << "library" << int(kSaveModify) << "";
    QTest::newRow("the photo vanished before it was read") << "vanished" << int(kSaveCopy) << "";
}

void SaveFromDarkroomTest::aFailedSaveShowsWhyAndWritesNothing() {
    QFETCH(QString, failure);
    QFETCH(int, destination);
    QFETCH(QString, reason);

    const std::string relative = "Trips/IMG_4.jpg";
    const std::string path = home_->libraryRoot() + "/" + relative;
    writePicture(path, gradient(320, 240), true);
    const std::string originalBytes = readBytes(path);
    auto asset = home_->library().fetchAsset(relative);
    QVERIFY(asset);
    // The file moves after the asset was fetched, so the asset still names the old path while the
    // screen gets pixels decoded from the new place.
    if (failure == "vanished") fs::rename(path, home_->path("elsewhere.jpg"));
    open(decodeImageFile(failure == "vanished" ? home_->path("elsewhere.jpg") : path), asset);
    add(kLayerExposure, "", 0.5);

    if (failure == "layer") {
        auto broken = std::make_shared<LayerInformation>();
        broken->setNumber("layertype", kLayerFilm);
        broken->setNumber("filmid", 999); // no such film: no lookup, no picture
        broken->setString("layerName", "Film");
        // One film layer whose film cannot be found is added on top of the exposure.
        LayerEngine::getInstance().createLayersFromPrint({broken});
    } else if (failure == "disk") {
        // A plain file now sits at the album's path, so the album cannot be used as a folder.
        std::ofstream(albumFolder()) << "not a folder";
    } else {
        // Both the "library" and "vanished" rows reach this branch, so in the vanished row the
        // library root moves as well.
        fs::rename(home_->libraryRoot(), home_->path("moved"));
    }

    // Collects the popups shown during the save; the last must be an OK box whose text equals
    // lastSaveError().
    PopupCatcher boxes;
    darkroom_->saveImageToDestination(destination);
    waitForSave();
    QVERIFY(!darkroom_->redView());
    QVERIFY(!darkroom_->lastSaveError().empty());
    QVERIFY2(QString::fromStdString(darkroom_->lastSaveError()).contains(reason), darkroom_->lastSaveError().c_str());
    QVERIFY(boxes.last());
    QCOMPARE(boxes.last()->type(), int(Popup::TypeOk));
    QCOMPARE(boxes.last()->text(), darkroom_->lastSaveError());
    QVERIFY(!darkroom_->savedPopup());

    // Nothing written anywhere.
    if (failure == "disk") QCOMPARE(readBytes(albumFolder()), std::string("not a folder"));
    else QVERIFY(filesIn(albumFolder()).empty());
    // For the "library" row the untouched original is looked for where the library was moved to.
    const std::string root = failure == "library" ? home_->path("moved") : home_->libraryRoot();
    if (failure == "vanished") QCOMPARE(readBytes(home_->path("elsewhere.jpg")), originalBytes);
    else QCOMPARE(readBytes(root + "/" + relative), originalBytes);
    // Nothing recreated the library at its old place.
    if (failure == "library") QVERIFY(!fs::exists(home_->libraryRoot() + "/" + relative));
}

void SaveFromDarkroomTest::escapeStopsTheDevelopmentAndNothingIsWritten() {
    // A large picture with three layers, so the save is still running when Escape arrives.
    open(gradient(2400, 1800));
    add(kLayerFilm, "1");
    add(kLayerSharpen, "", 1.0);
    add(kLayerVignette, "", 1.0);
    const auto before = summary();
    PopupCatcher boxes;

    darkroom_->saveImageToDestination(kSaveCopy);
    QVERIFY(darkroom_->isSaving());
    // Escape cancels: no popup of any kind, no saved card, no file, and the stack as it was.
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    waitForSave();
    QVERIFY(!darkroom_->redView());
    QVERIFY(boxes.popups().empty());
    QVERIFY(!darkroom_->savedPopup());
    QVERIFY(filesIn(albumFolder()).empty());
    QCOMPARE(summary(), before);
}

void SaveFromDarkroomTest::aSaveRightAfterOpeningAFileDevelopsTheFullSize() {
    const std::string path = home_->path("big.jpg");
    writePicture(path, gradient(1800, 2400), true);
    // The callback gets the darkroom before the full size has loaded, so the save starts while
    // only the screen-sized picture is there.
    DarkroomView::openPhotoFile(window_->rootView(), path, [&](DarkroomView* opened, const std::string&) {
        darkroom_ = opened;
        // Only the picture for the screen is here yet.
        QVERIFY(darkroom_->isLoadingFullSize());
        QVERIFY(darkroom_->getOriginalImage()->width() < 1800);
        darkroom_->saveImageToDestination(kSaveCopy);
        QVERIFY(darkroom_->isSaving());
        QVERIFY(darkroom_->redView());
    });
    // The callback runs later, from the event loop; this waits until it has set `darkroom_`.
    QVERIFY(pumpUntil([&] { return darkroom_ != nullptr; }));
    waitForSave();
    QVERIFY2(darkroom_->lastSaveError().empty(), darkroom_->lastSaveError().c_str());
    const auto names = filesIn(albumFolder());
    QCOMPARE(int(names.size()), 1);
    const BitmapRef saved = decodeImageFile(albumFolder() + "/" + names[0]);
    QVERIFY(saved);
    QCOMPARE(saved->width(), 1800);
    QCOMPARE(saved->height(), 2400);
    // With no layers added, the developed copy must equal the decoded file at its full 1800 x
    // 2400.
    QVERIFY(samePixels(saved, decodeImageFile(path)));
}

QTEST_MAIN(SaveFromDarkroomTest)
#include "SaveFromDarkroomTest.moc"
