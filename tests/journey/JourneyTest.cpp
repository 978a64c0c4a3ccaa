// One walk through the whole program as a first-time user takes it, on a demo
// library of sample photographs: the articles, the photo access page, the
// grid, a photograph in the darkroom with a film, a light leak, dust, a 4:3
// crop turned a little and the date; a copy saved to the "Halvane" album; the
// original opened again, given another film and saved as a modification,
// reopened as its stack, given a third film and saved again; then reverted in
// the library, the original file back byte for byte.
//
// The program is started as main() starts it: the desktop services, the
// application delegate, the root controller on a real window. It is driven
// with mouse, wheel and keyboard events on that window; animations run on a
// test clock. Each step checks the screens' objects and the pixels, and
// leaves a screenshot in the build tree (build/journey).

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "camera/CameraViewController.h"
#include "content/ContentNetwork.h"
#include "content/EditorialCell.h"
#include "content/EditorialManager.h"
#include "content/EditorialParser.h"
#include "content/EditorialSelectorView.h"
#include "content/EditorialToolbar.h"
#include "darkroom/CropCreateView.h"
#include "darkroom/CropManagerView.h"
#include "darkroom/CropToolbar.h"
#include "darkroom/CropToolbarButtons.h"
#include "darkroom/DarkroomImageView.h"
#include "darkroom/DarkroomToolbarView.h"
#include "darkroom/DarkroomView.h"
#include "darkroom/DustToolbar.h"
#include "darkroom/FilmGroupToolbar.h"
#include "darkroom/FilmToolbar.h"
#include "darkroom/LightLeakToolbar.h"
#include "darkroom/SaveToolbar.h"
#include "darkroom/SavedPopupView.h"
#include "darkroom/TexturePickerToolbar.h"
#include "darkroom/ToolsToolbar.h"
#include "foundation/Settings.h"
#include "journey/JourneySupport.h"
#include "layers/DarkroomCropLayer.h"
#include "layers/DarkroomFilmLayer.h"
#include "layers/DarkroomLayer.h"
#include "layers/DarkroomRenderer.h"
#include "layers/DarkroomTextureLayer.h"
#include "layers/LayerEngine.h"
#include "layers/LayerInformation.h"
#include "platform/image/ImageCodec.h"
#include "platform/photos/AssetChangeRequest.h"
#include "platform/photos/CameraAuthorization.h"
#include "platform/photos/LibraryAuthorization.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/qt/QtTranslator.h"
#include "platform/views/CollectionView.h"
#include "platform/views/Label.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/ScrollView.h"
#include "platform/views/TextView.h"
#include "platform/views/Window.h"
#include "print/DateStamp.h"
#include "print/Development.h"
#include "shell/AllowPhotoFolderAccessView.h"
#include "shell/AppDelegate.h"
#include "shell/CameraRollCell.h"
#include "shell/CameraRollView.h"
#include "shell/MainEditorialView.h"
#include "shell/MainView.h"
#include "shell/StartScreens.h"
#include "shell/ViewController.h"
#include "widgets/MyButton.h"
#include "widgets/WidgetStyle.h"

using namespace halvane;
using namespace halvane::journey;
namespace fs = std::filesystem;

namespace {

// The photograph the journey edits, and the others of the demo library.
const std::string kPhoto = "nature/Dune.jpg";
// Step 3 expects the grid to hold exactly these photographs, and step 11 exactly one more.
const std::vector<std::string> kSamples = {kPhoto, "nature/FreshFlower.jpg", "nature/GreenMeadow.jpg",
                                           "nature/Storm.jpg", "abstract/Elephants.jpg"};
// These are the tags the toolbars give their film boxes and crop choices. pickFilm and the crop
// step find buttons by them, and the layers report the same ids back.
constexpr int kPortra400 = 1;
constexpr int kTriX = 80;
constexpr int kEktar = 3;
constexpr int kFourThree = 10;

// The machine has no network for the program: every address fails, and the
// number of attempts is kept.
class NoNetwork : public ImmediateUrlFetcher {
public:
    // Every fetch is counted and answered with only an error set. The counter is atomic; step 1
    // reads it with load() to require that the articles made no attempt at all.
    FetchResult fetch(const FetchRequest&) override
    {
        ++attempts;
        FetchResult result;
        result.error = "no network";
        return result;
    }
    std::atomic<int> attempts{0};
};

// Formats a value with two decimals for the failure messages.
QString describe(double value) { return QString::number(value, 'f', 2); }

// Lists the layer types from position 0 upward. Comparing this sequence checks both which layers
// exist and the order the engine keeps them in.
std::vector<int> layerTypes()
{
    std::vector<int> types;
    LayerEngine& engine = LayerEngine::getInstance();
    for (int i = 0; i < engine.getNumberOfLayers(); ++i)
        types.push_back(engine.getLayerAtPosition(i)->getLayerType());
    return types;
}

// Returns the first layer of that type, downcast. The result is null when no such layer exists or
// when the dynamic cast fails.
template<class T>
std::shared_ptr<T> layerOfType(int type)
{
    LayerEngine& engine = LayerEngine::getInstance();
    for (int i = 0; i < engine.getNumberOfLayers(); ++i)
        if (engine.getLayerAtPosition(i)->getLayerType() == type)
            return std::dynamic_pointer_cast<T>(engine.getLayerAtPosition(i));
    return nullptr;
}

// The live stack rendered again by an engine of its own, in place.
BitmapRef headlessRender()
{
    // The second engine gets the live fit box, the live negative's source bitmap and copies of the
    // live layer records, so rendering it does not touch the live layers.
    LayerEngine& live = LayerEngine::getInstance();
    LayerEngine engine;
    engine.setDisplayFitBox(live.getDisplayFitBox());
    engine.addNegativeToLayerEngine(live.getFullNegative()->sourceBitmap());
    std::vector<LayerInformationRef> records;
    for (const LayerInformationRef& record : live.getAllLayersInformation())
        records.push_back(record->copy());
    engine.createLayersFromPrint(records);
    // The target chain is rebuilt before getFinalImage is asked for the picture. The picture is
    // cloned before the local engine is destroyed on return.
    engine.remakeTargetChain();
    BitmapRef picture = engine.getFinalImage();
    return picture ? picture->clone() : nullptr;
}

// A print developed at full size by an engine of its own, as the command line
// develops it, stamped with the date where the darkroom shows it.
BitmapRef developHeadless(const PrintRef& print, const BitmapRef& photo, const std::optional<std::string>& date,
                          const DarkroomViewGeometry& view)
{
    // This one-off engine takes the photo without fitting it to a display box. The photo's
    // metadata goes into the options, and restoreEngine and postProgress are turned off.
    LayerEngine engine;
    engine.addNegativeWithoutFitting(photo);
    Development::Options options;
    options.metadata = photo->metadata();
    options.restoreEngine = false;
    options.postProgress = false;
    options.dateText = date;
    options.dateView = view;
    return Development(engine, print, options).developNow();
}

// The same part of a picture as `inner` is of `frame`.
QImage sameFraction(const QImage& picture, const QRectF& frame, const QRectF& inner)
{
    // Scales inner's offset and size from frame units to picture pixels. For example, a 200×100
    // picture with frame (10,10,100,50) and inner (18,18,84,34) has a scale of 2 and is cropped at
    // (16,16,168,68).
    const double sx = picture.width() / frame.width(), sy = picture.height() / frame.height();
    const QRectF r((inner.x() - frame.x()) * sx, (inner.y() - frame.y()) * sy, inner.width() * sx,
                   inner.height() * sy);
    return picture.copy(r.toAlignedRect());
}

} // namespace

// A helper of the test that failed leaves the step at once.
#define CHECKED(call)                                                                                                  \
    do {                                                                                                               \
        call;                                                                                                          \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

// Qt Test runs the private slots in declaration order: initTestCase, then init, the step and
// cleanup for each step, and finally cleanupTestCase. Each step starts on the screen and the
// members the previous step left, so this order is the journey.
class JourneyTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // init skips every step after one that failed, since each step relies on the screen the
    // previous one left.
    void init();
    void cleanup();

    void step01_theFirstStartShowsTheArticles();
    void step02_thePhotoScreenAsksForTheLibraryFirst();
    void step03_accessGrantedShowsTheLibraryGrid();
    void step04_aTappedPhotographOpensInTheDarkroom();
    void step05_aFilmFromThePicker();
    void step06_aLightLeak();
    void step07_dust();
    void step08_cropFourThreeTurnedALittle();
    void step09_theDateStamp();
    void step10_savedAsACopyInTheHalvaneAlbum();
    void step11_leavingShowsTheCopyInTheGrid();
    void step12_theOriginalReopensUntouched();
    void step13_anotherFilmSavedAsAModification();
    void step14_theModificationReopensAsItsStackAndTakesAThirdFilm();
    void step15_revertedInTheLibraryTheOriginalIsBack();

private:
    // The screenshot of the step, written with the window's own PNG writer
    // and read back: the checks look at what was written.
    QImage shot(const char* name);
    MainEditorialView* articles() const;
    MainView* photoScreen() const;
    CameraRollView* grid() const;
    DarkroomView* darkroom() const;
    DarkroomToolbarView* host() const;
    int indexOf(const std::string& identifier) const;
    CameraRollCell* cellFor(const std::string& identifier) const;
    bool visibleCellsHavePictures() const;
    // Waits for the darkroom's newest picture to be on screen.
    bool pictureSettled() const;
    bool waitForPicture();
    // The photograph on screen is what the model renders, and the screenshot
    // shows it where the image view is.
    void checkShownPicture(const QImage& screenshot, QString* problem);
    // The step's screenshot, checked to show the model's picture.
    void shotOfPicture(const char* name, QImage* screen);
    // The picture on screen moved away from the last step's by more than
    // `atLeast` on average; it becomes the last step's picture.
    void expectPictureChanged(const char* what, double atLeast);
    void tap(const View* view);
    void openFromGrid(const std::string& identifier);
    void pickFilm(MyButton* group, int filmId);
    void pickTexture(MyButton* mainButton, TexturePickerToolbar* picker, int number);
    // The export button, then the chooser's row (its left part starts the save).
    void saveTo(View* row, const char* chooserShot);
    // Back, and "Yes" in the question box.
    void leaveDarkroom(const char* questionShot = nullptr);

    // Declared first, so it is destroyed last, after the window and the controllers that use its
    // folders.
    std::unique_ptr<Home> m_home;
    std::shared_ptr<NoNetwork> m_network;
    // All animations and the waits below move only when the test advances this clock.
    std::unique_ptr<ManualAnimationClock> m_clock;
    std::unique_ptr<Window> m_window;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<ViewController> m_root;
    // Holds the screenshot folder. m_shotNumber gives the files their running prefix across all
    // steps.
    QString m_shots;
    int m_shotNumber = 0;
    // Set by cleanup after a failure and read by init to skip the remaining steps.
    bool m_broken = false;
    // Counts the answers given through the access prompt hooks installed in initTestCase. Step 15
    // requires one library question and no camera question.
    int m_libraryQuestions = 0;
    int m_cameraQuestions = 0;
    // Hold the original file's bytes and its decoded pixels. Later steps compare the reopened,
    // kept and reverted photograph against them.
    std::string m_originalBytes;
    BitmapRef m_original;
    // The picture shown after the last edit step, used as the baseline for expectPictureChanged
    // and for the dust step's pixel count.
    BitmapRef m_lastShown;
    // Record the saved copy's identifier relative to the library root, and its bytes. Steps 13 and
    // 15 require these bytes to stay unchanged.
    std::string m_copyIdentifier;
    std::string m_copyBytes;
    // The Ektar thumbnail from step 14; step 15 requires the reverted thumbnail to differ from it.
    QImage m_ektarThumbnail;
};

// ---- set-up ---------------------------------------------------------------------------------

void JourneyTest::initTestCase()
{
    // Created first: its constructor sets HOME and the XDG variables before anything below reads
    // them.
    m_home = std::make_unique<Home>();
    const std::vector<std::string> copied = copySamplePhotos(m_home->pictures(), kSamples);
    QVERIFY2(copied.size() == kSamples.size(),
             qPrintable("the sample photographs are missing from " + samplesFolder() + " (mate-backgrounds)"));
    // The copied photograph must equal the sample byte for byte. Step 15 later requires the
    // reverted file to match these same bytes.
    const std::string photoPath = (m_home->pictures() + "/").toStdString() + kPhoto;
    m_originalBytes = readBytes(photoPath);
    QCOMPARE(m_originalBytes, readBytes((samplesFolder() + "/").toStdString() + kPhoto));
    m_original = decodeImageFile(photoPath);
    QVERIFY(m_original);

    // Screenshots go to a journey folder beside the test binary's folder. Old PNGs are removed, so
    // the folder holds only this run's numbered shots.
    m_shots = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../journey");
    QDir shots(m_shots);
    shots.mkpath(".");
    for (const QString& old : shots.entryList({"*.png"}, QDir::Files))
        shots.remove(old);

    // No network: the articles must do with what they bring.
    m_network = std::make_shared<NoNetwork>();
    // Installed before the program starts, so the articles can never reach the network.
    ContentNetwork::setFetcher(m_network);

    // As main() starts the program.
    QtTranslator::installForDesktop();
    WidgetStyle::installLanguageFonts();
    m_clock = std::make_unique<ManualAnimationClock>();
    // The window keeps its default size throughout. Step 1 clips cards to 414×896 and step 3
    // expects the photo screen centred at (207, 448).
    m_window = std::make_unique<Window>(Window::defaultSize);
    m_window->setFixedSize(Window::defaultSize);
    // No photographs are handed in at launch; step 1 then expects the articles as the start
    // screen.
    AppDelegate::setPhotosToOpen({});
    AppDelegate::installDesktopServices(m_window.get());
    // The desktop's access dialogs answered by the user: the library allowed
    // (the Pictures folder); the camera is never asked for on this journey.
    LibraryAuthorization::setPrompt([this](std::function<void(LibraryAccessAnswer)> reply) {
        // Each library question is counted and answered with Allow, with an empty second field.
        ++m_libraryQuestions;
        reply({LibraryAccessAnswer::Choice::Allow, {}});
    });
    CameraAuthorization::setPrompt([this](std::function<void(bool)> reply) {
        // Each camera question is counted and refused.
        ++m_cameraQuestions;
        reply(false);
    });
    m_delegate = std::make_unique<AppDelegate>();
    // Launching must succeed before the root controller is built on the window.
    QVERIFY(m_delegate->didFinishLaunchingWithOptions());
    StartScreens screens;
    // If the camera screen were ever opened, it would use a virtual camera instead of a device.
    screens.camera = []() -> std::unique_ptr<PresentedController> {
        CameraViewController::Options options;
        options.forceVirtualCamera = true;
        return std::make_unique<CameraViewController>(std::move(options));
    };
    m_root = std::make_unique<ViewController>(*m_window, std::move(screens));
    m_window->show();
}

void JourneyTest::cleanupTestCase()
{
    // The controller goes before the window, the reverse of their creation. Pending events and
    // deferred deletions are then flushed, so deleteLater'd objects are gone before the engine is
    // reset.
    m_root.reset();
    m_window.reset();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    LayerEngine::getInstance().resetEverything();
    // Waits until the renderer is gone or idle, with the 30 s default deadline.
    pumpUntil([] {
        auto renderer = LayerEngine::getInstance().getRenderer();
        return !renderer || !renderer->isBusy();
    });
    // Waits for the thumbnail manager and the library worker, so no background work still runs
    // when the hooks below are cleared.
    CameraRollView::sharedImageManager().waitForDone();
    PhotoLibrary::shared().waitForWorker();
    // The prompts capture this test object, so they are emptied before it is destroyed. The
    // fetcher is also removed.
    LibraryAuthorization::setPrompt({});
    CameraAuthorization::setPrompt({});
    ContentNetwork::setFetcher(nullptr);
    // The clock goes last, after everything that ran animations on it.
    m_clock.reset();
    qInfo("screenshots in %s", qPrintable(m_shots));
}

void JourneyTest::init()
{
    if (m_broken)
        QSKIP("an earlier step of the journey failed");
}

void JourneyTest::cleanup()
{
    if (QTest::currentTestFailed())
        m_broken = true;
}

// ---- helpers ---------------------------------------------------------------------------------

QImage JourneyTest::shot(const char* name)
{
    // Files are named NN-name.png with a two-digit counter, e.g. the third shot called "grid" is
    // "03-grid.png". The counter advances even when the write fails. Scale 1.0 gives one pixel per
    // point, which part() relies on.
    const QString path = QStringLiteral("%1/%2-%3.png").arg(m_shots).arg(++m_shotNumber, 2, 10, QChar('0')).arg(name);
    // A failed write returns a null image; every caller checks for one.
    if (!m_window->savePng(path, 1.0))
        return {};
    return QImage(path);
}

// qobject_cast gives null when the start view is of another class.
MainEditorialView* JourneyTest::articles() const { return qobject_cast<MainEditorialView*>(m_root->startView()); }

// Each accessor returns null when the link before it is missing, so the waits can poll them while
// screens come and go.
MainView* JourneyTest::photoScreen() const { return articles() ? articles()->mainView() : nullptr; }

CameraRollView* JourneyTest::grid() const { return photoScreen() ? photoScreen()->cameraRollView() : nullptr; }

DarkroomView* JourneyTest::darkroom() const { return photoScreen() ? photoScreen()->darkroomView() : nullptr; }

DarkroomToolbarView* JourneyTest::host() const { return darkroom() ? darkroom()->toolbar() : nullptr; }

// Linear search by identifier. The position in allPhotos is also the collection item index that
// cellFor passes to cellForItem. Returns −1 when the photograph is absent.
int JourneyTest::indexOf(const std::string& identifier) const
{
    const auto& photos = grid()->allPhotos();
    for (size_t i = 0; i < photos.size(); ++i)
        if (photos[i].localIdentifier() == identifier)
            return int(i);
    return -1;
}

CameraRollCell* JourneyTest::cellFor(const std::string& identifier) const
{
    const int index = indexOf(identifier);
    if (index < 0)
        return nullptr;
    // Every cell of this collection is cast to CameraRollCell without checking.
    return static_cast<CameraRollCell*>(grid()->negativeCollectionView()->cellForItem(index));
}

// Returns false while any visible cell lacks a cell or an image. It is also false when nothing is
// visible, so an empty grid never passes.
bool JourneyTest::visibleCellsHavePictures() const
{
    CollectionView* c = grid()->negativeCollectionView();
    for (int index : c->indexesForVisibleItems()) {
        auto* cell = static_cast<CameraRollCell*>(c->cellForItem(index));
        if (!cell || cell->getImage().isNull())
            return false;
    }
    return !c->indexesForVisibleItems().empty();
}

bool JourneyTest::pictureSettled() const
{
    DarkroomView* d = darkroom();
    // Not settled while the full-size picture is loading, the image view is busy or has shown no
    // picture yet. A busy renderer also counts as not settled.
    if (!d || d->isLoadingFullSize() || !d->imageView() || d->imageView()->isBusy()
        || d->imageView()->pictureCount() == 0)
        return false;
    const auto& renderer = LayerEngine::getInstance().getRenderer();
    return !renderer || !renderer->isBusy();
}

bool JourneyTest::waitForPicture()
{
    // Animations and renders both: the clock moves a frame at a time.
    return pumpUntil([this] {
        // Each poll moves the clock one frame, so animations progress while the loop waits for
        // renders.
        m_clock->advance(1.0 / 30.0);
        return pictureSettled();
    });
}

void JourneyTest::shotOfPicture(const char* name, QImage* screen)
{
    *screen = shot(name);
    // The screenshot is handed back through screen before the checks, so the caller has it even
    // when a check fails.
    QVERIFY(!screen->isNull());
    QString problem;
    checkShownPicture(*screen, &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// difference reports 255 when either bitmap is null, so a missing baseline counts as a change.
// QVERIFY2 returns on failure, so the baseline is replaced only when the check passes.
void JourneyTest::expectPictureChanged(const char* what, double atLeast)
{
    const BitmapRef shown = darkroom()->imageView()->shownBitmap();
    const double change = difference(toImage(shown), toImage(m_lastShown));
    QVERIFY2(change > atLeast, qPrintable(QString::fromUtf8(what) + " changed the photograph by only " + describe(change)));
    m_lastShown = shown;
}

void JourneyTest::checkShownPicture(const QImage& screenshot, QString* problem)
{
    DarkroomImageView* view = darkroom()->imageView();
    const BitmapRef shown = view->shownBitmap();
    // First the shown bitmap must equal a render of the same stack by an independent engine, byte
    // for byte. Only then is the screenshot under the image view compared with it.
    if (!samePixels(shown, headlessRender())) {
        *problem = "the photograph on screen is not what its stack renders";
        return;
    }
    // The comparison is coarse, and problem is left untouched when it passes. Callers pass an
    // empty string and treat it staying empty as success.
    const double d = coarseDifference(part(screenshot, rectInWindow(view)), toImage(shown));
    if (d > 2.5)
        *problem = "the screenshot differs from the photograph by " + describe(d) + " where it should show it";
}

void JourneyTest::tap(const View* view)
{
    // tapView's reason becomes the failure message.
    QString why;
    QVERIFY2(tapView(*m_window, view, &why), qPrintable(why));
}

void JourneyTest::openFromGrid(const std::string& identifier)
{
    CameraRollCell* cell = cellFor(identifier);
    QVERIFY2(cell, qPrintable(QString::fromStdString(identifier) + " is not in the grid"));
    // A failed tap leaves at once, before the waits below could run into their deadlines.
    CHECKED(tap(cell));
    // The full picture is read, then it flies to where the darkroom shows it.
    QVERIFY(pumpUntil([this] {
        m_clock->advance(1.0 / 30.0);
        return darkroom() != nullptr && darkroom()->imageView() != nullptr;
    }));
    QVERIFY(waitForPicture());
    run(*m_clock, 0.5);
}

void JourneyTest::pickFilm(MyButton* group, int filmId)
{
    // The group button opens the film strip. Half a second lets it slide in before the box is
    // looked up by its tag.
    CHECKED(tap(group));
    run(*m_clock, 0.5);
    FilmToolbar* strip = host()->filmToolbar()->filmToolbar();
    QVERIFY(strip);
    MyButton* box = strip->buttonWithTag(filmId);
    QVERIFY(box);
    // The box is brought into the strip's visible width by wheel notches, since a tap only counts
    // when it reaches the box.
    QVERIFY(wheelIntoSight(*m_window, strip->mainGroupScroll(), box));
    CHECKED(tap(box));
    QVERIFY(waitForPicture());
    run(*m_clock, 0.5);
}

void JourneyTest::pickTexture(MyButton* mainButton, TexturePickerToolbar* picker, int number)
{
    // Opens the picker's strip. The entry is then found by its number, scrolled into sight and
    // tapped, and the render is awaited.
    CHECKED(tap(mainButton));
    run(*m_clock, 0.5);
    MyButton* entry = picker->entryWithTag(number);
    QVERIFY(entry);
    QVERIFY(wheelIntoSight(*m_window, picker->strip(), entry));
    CHECKED(tap(entry));
    QVERIFY(waitForPicture());
    run(*m_clock, 0.5);
}

void JourneyTest::saveTo(View* row, const char* chooserShot)
{
    QVERIFY(row);
    // The row's button covers its left three quarters.
    const QPointF at = row->convertPointTo(QPointF(row->width() * 3 / 8, row->height() / 2), nullptr);
    View* hit = m_window->rootView()->hitTest(at);
    QVERIFY2(hit && hit->isDescendantOf(row), "the row's button is not where a tap lands");
    // The chooser is photographed before the tap, while it is still on screen.
    if (chooserShot)
        QVERIFY(!shot(chooserShot).isNull());
    tapAt(*m_window, at);
}

void JourneyTest::leaveDarkroom(const char* questionShot)
{
    // Every edit here was saved before: Back leaves without a question.
    QVERIFY(!darkroom()->hasUnsavedWork());
    CHECKED(tap(darkroom()->backButton()));
    // The root's question box may not exist at all; either that or a hidden box passes.
    QMessageBox* box = m_root->questionBox();
    QVERIFY2(!box || !box->isVisible(), "a saved edit leaves without asking");
    if (questionShot)
        QVERIFY(!shot(questionShot).isNull());
    // Waits until the photo screen no longer has a darkroom. After that the live engine must hold
    // no layers.
    QVERIFY(pumpUntil([this] {
        m_clock->advance(1.0 / 30.0);
        return darkroom() == nullptr;
    }));
    run(*m_clock, 0.5);
    QCOMPARE(LayerEngine::getInstance().getNumberOfLayers(), 0);
}

// ---- the journey -----------------------------------------------------------------------------

void JourneyTest::step01_theFirstStartShowsTheArticles()
{
    // 1.6 s of frames lets the launch transition finish before the start screen is checked.
    run(*m_clock, 1.6);
    QVERIFY2(!m_root->launchMask(), "the launch transition is over");
    QCOMPARE(m_root->startScreen(), StartScreens::Kind::Editorial);
    QVERIFY(articles());
    QCOMPARE(articles()->alpha(), 1.0);
    Settings& settings = Settings::getInstance();
    // Only holds on a fresh home, with the settings from the first start and a start count of 1.
    QVERIFY(settings.hasSetInitialValuesTheFirstTimeTheProgramIsRun());
    QCOMPARE(settings.getHowManyTimesAppHasBeenStarted(), 1);

    // Every shipped article comes with its pictures: none needs the network.
    const size_t shipped = EditorialParser::parseInitialAppEditorials().getAllParsedEditorials().size();
    QVERIFY(shipped > 0);
    EditorialSelectorView* list = articles()->editorialView();
    QVERIFY(pumpUntil([&] {
        return EditorialManager::getInstance().pendingPreparations() == 0 && list->editorialArray().size() == shipped;
    }));
    // Having all articles with no fetch attempt shows that none needed the network.
    QCOMPARE(m_network->attempts.load(), 0);
    CollectionView* cards = list->editorialCollectionView();
    // Advances frames until every visible card has an image; an empty visible set keeps waiting.
    QVERIFY(pumpUntil([&] {
        m_clock->advance(1.0 / 30.0);
        for (int index : cards->indexesForVisibleItems()) {
            auto* cell = static_cast<EditorialCell*>(cards->cellForItem(index));
            if (!cell || cell->imageView()->image().isNull())
                return false;
        }
        return !cards->indexesForVisibleItems().empty();
    }));

    const QImage screen = shot("articles");
    QVERIFY(!screen.isNull());
    // Each card on screen shows a picture, not an empty box.
    for (int index : cards->indexesForVisibleItems()) {
        auto* cell = static_cast<EditorialCell*>(cards->cellForItem(index));
        // Clipped to the 414×896 window. Cards showing less than 40 points are skipped, since the
        // 10-point inset would leave almost nothing.
        const QRectF area = rectInWindow(cell->imageView()).intersected(QRectF(0, 0, 414, 896));
        if (area.height() < 40)
            continue;
        // The inset keeps card borders out. A spread over 12 means the area is not a flat colour.
        const double s = spread(part(screen, area.adjusted(10, 10, -10, -10)));
        QVERIFY2(s > 12, qPrintable(QStringLiteral("card %1 looks flat (spread %2)").arg(index).arg(describe(s))));
    }
    // The article toolbar along the bottom, its centre button standing out.
    EditorialToolbar* bar = articles()->toolbar();
    QVERIFY(reachable(*m_window, bar->centerButton()));
    QVERIFY(reachable(*m_window, bar->settingsButton()));
}

void JourneyTest::step02_thePhotoScreenAsksForTheLibraryFirst()
{
    // The centre button opens the access page first. No question reaches the prompt hook until
    // Continue is tapped.
    CHECKED(tap(articles()->toolbar()->centerButton()));
    run(*m_clock, 0.5);
    AllowPhotoFolderAccessView* page = articles()->accessView();
    QVERIFY2(page, "access was never asked for: the access page comes first");
    QVERIFY(!photoScreen());
    QCOMPARE(m_libraryQuestions, 0);
    // These English texts rely on LANGUAGE=en, set by Home.
    QCOMPARE(page->titleLabel()->text(), QStringLiteral("Welcome to Halvane!"));
    QCOMPARE(page->okButton()->getText(), QStringLiteral("CONTINUE"));

    const QImage screen = shot("photo-access");
    QVERIFY(!screen.isNull());
    // The button is drawn black with white text over the almost white page.
    const QImage button = part(screen, rectInWindow(page->okButton()).adjusted(4, 4, -4, -4));
    QVERIFY2(qGray(meanColour(button).rgb()) < 90,
             qPrintable("the Continue button is not dark: " + meanColour(button).name()));
    QVERIFY(countNear(button, Qt::white, 40) > 20);
    QVERIFY(reachable(*m_window, page->okButton()));
}

void JourneyTest::step03_accessGrantedShowsTheLibraryGrid()
{
    // Continue leads to the library prompt, which the hook answers with Allow, and then to the
    // photo screen.
    CHECKED(tap(articles()->accessView()->okButton()));
    QVERIFY(pumpUntil([this] {
        m_clock->advance(1.0 / 30.0);
        return photoScreen() != nullptr;
    }));
    run(*m_clock, 0.6);
    QCOMPARE(m_libraryQuestions, 1);
    QCOMPARE(LibraryAuthorization::authorizationStatus(), AuthorizationStatus::Authorized);
    // canonicalFilePath resolves symbolic links, so the comparison holds even when the temporary
    // folder's path goes through one.
    QCOMPARE(QString::fromStdString(PhotoLibrary::shared().root()), QFileInfo(m_home->pictures()).canonicalFilePath());
    QVERIFY(pumpUntil([this] { return !articles()->accessView(); }));
    // The photo screen is centred at half of the window's 414×896.
    QCOMPARE(photoScreen()->center(), QPointF(207, 448));

    // Waits until all sample photographs are listed and every visible cell has its thumbnail.
    QVERIFY(pumpUntil([this] {
        m_clock->advance(1.0 / 30.0);
        return grid()->allPhotos().size() == kSamples.size() && visibleCellsHavePictures();
    }));
    QCOMPARE(grid()->currentAssetCollection()->localizedTitle(), std::string("All Photos"));
    std::vector<std::string> shown;
    for (const PhotoAsset& a : grid()->allPhotos())
        shown.push_back(a.localIdentifier());
    // Both lists are sorted, so only which photographs are present is compared, not the order the
    // grid uses.
    std::sort(shown.begin(), shown.end());
    std::vector<std::string> expected = kSamples;
    std::sort(expected.begin(), expected.end());
    QCOMPARE(shown, expected);

    const QImage screen = shot("photo-grid");
    QVERIFY(!screen.isNull());
    // Every thumbnail on screen is its own photograph.
    CollectionView* c = grid()->negativeCollectionView();
    // All the samples are visible at once, so every thumbnail is checked.
    QCOMPARE(int(c->indexesForVisibleItems().size()), int(kSamples.size()));
    for (int index : c->indexesForVisibleItems()) {
        auto* cell = static_cast<CameraRollCell*>(c->cellForItem(index));
        // The cell's image frame is taken in window coordinates and inset by 8 to leave the edges
        // out. It is compared with the same part of the photograph decoded at one eighth, within a
        // mean of 14.
        const QRectF frame = cell->convertRectTo(cell->getImageFrame(), nullptr);
        const QRectF inner = frame.adjusted(8, 8, -8, -8);
        DecodeOptions small;
        small.scaleDenominator = 8;
        const QImage photo = toImage(decodeImageFile(grid()->allPhotos()[size_t(index)].path(), small));
        const double d = difference(part(screen, inner), sameFraction(photo, frame, inner));
        QVERIFY2(d < 14, qPrintable(QStringLiteral("the thumbnail of %1 differs by %2")
                                        .arg(QString::fromStdString(grid()->allPhotos()[size_t(index)].localIdentifier()))
                                        .arg(describe(d))));
    }
}

void JourneyTest::step04_aTappedPhotographOpensInTheDarkroom()
{
    CHECKED(openFromGrid(kPhoto));
    DarkroomView* d = darkroom();
    QVERIFY(d);
    QVERIFY(d->asset());
    QCOMPARE(d->asset()->localIdentifier(), kPhoto);
    // A library photograph opened without a stored edit starts with no layers. Its pixels must
    // equal the decoded file.
    QVERIFY(d->canImageBeSavedAsModifiedImage());
    QCOMPARE(LayerEngine::getInstance().getNumberOfLayers(), 0);
    QVERIFY(samePixels(d->getOriginalImage(), m_original));
    QCOMPARE(host()->currentToolbar(), DarkroomToolbarView::Bar::FilmGroup);
    QVERIFY(reachable(*m_window, d->backButton()));
    QVERIFY(reachable(*m_window, d->exportButton()));

    QImage screen;
    CHECKED(shotOfPicture("darkroom", &screen));
    // With no layer the photograph is itself.
    const double toPhoto = coarseDifference(part(screen, rectInWindow(d->imageView())), toImage(m_original));
    QVERIFY2(toPhoto < 2.5, qPrintable("the photograph differs from the file by " + describe(toPhoto)));
    // Starts the baseline that each edit step must move away from.
    m_lastShown = d->imageView()->shownBitmap();
}

void JourneyTest::step05_aFilmFromThePicker()
{
    CHECKED(pickFilm(host()->filmToolbar()->colorButton(), kPortra400));
    // The film is the stack's only layer, and the strip marks the chosen id.
    QCOMPARE(layerTypes(), std::vector<int>{kLayerFilm});
    auto film = layerOfType<DarkroomFilmLayer>(kLayerFilm);
    QVERIFY(film && film->getFilm());
    QCOMPARE(film->getFilm()->getFilmId(), kPortra400);
    QCOMPARE(host()->filmToolbar()->filmToolbar()->markedTag(), std::optional<int>(kPortra400));

    QImage screen;
    CHECKED(shotOfPicture("film-portra-400", &screen));
    // The film must change the picture by more than a mean of 2.
    CHECKED(expectPictureChanged("the film", 2));
}

void JourneyTest::step06_aLightLeak()
{
    // Light leak number 2 goes in before the film in the engine's order.
    CHECKED(pickTexture(host()->lightLeakButton(), host()->lightLeakToolbar(), 2));
    QCOMPARE(layerTypes(), (std::vector<int>{kLayerLightLeak, kLayerFilm}));
    QCOMPARE(layerOfType<DarkroomTextureLayer>(kLayerLightLeak)->getTextureId(), 2);
    QCOMPARE(host()->lightLeakToolbar()->markedTag(), 2);
    QCOMPARE(host()->currentToolbar(), DarkroomToolbarView::Bar::LightLeak);

    QImage screen;
    CHECKED(shotOfPicture("light-leak", &screen));
    CHECKED(expectPictureChanged("the light leak", 2));
}

void JourneyTest::step07_dust()
{
    // Dust number 4 goes after the film, at the end.
    CHECKED(pickTexture(host()->dustButton(), host()->dustToolbar(), 4));
    QCOMPARE(layerTypes(), (std::vector<int>{kLayerLightLeak, kLayerFilm, kLayerDust}));
    QCOMPARE(layerOfType<DarkroomTextureLayer>(kLayerDust)->getTextureId(), 4);
    QCOMPARE(host()->dustToolbar()->markedTag(), 4);

    QImage screen;
    CHECKED(shotOfPicture("dust", &screen));
    const BitmapRef shown = darkroom()->imageView()->shownBitmap();
    // Dust is specks and hairs: few pixels, but clearly changed.
    const int specks = changedPixels(shown, m_lastShown, 20);
    QVERIFY2(specks > 100, qPrintable(QStringLiteral("the dust changed %1 pixels").arg(specks)));
    m_lastShown = shown;
}

void JourneyTest::step08_cropFourThreeTurnedALittle()
{
    // The tools bar is opened first, and the crop tool is then chosen from it by its layer type.
    CHECKED(tap(host()->toolsButton()));
    run(*m_clock, 0.5);
    CHECKED(tap(host()->toolsToolbar()->buttonForLayerType(kLayerCrop)));
    run(*m_clock, 0.5);
    CropManagerView* overlay = find<CropManagerView>(darkroom());
    QVERIFY2(overlay, "the crop tool opens its overlay");
    QCOMPARE(host()->currentToolbar(), DarkroomToolbarView::Bar::Crop);

    CropToolbar* bar = host()->cropToolbar();
    // The 4:3 choice is found by its tag, scrolled into the strip's visible width and tapped. The
    // toolbar and the overlay must both report it.
    MyButton* fourThree = bar->choiceWithTag(kFourThree);
    QVERIFY(fourThree);
    QVERIFY(wheelIntoSight(*m_window, bar->scroll(), fourThree));
    CHECKED(tap(fourThree));
    run(*m_clock, 0.5);
    QCOMPARE(bar->markedType(), kFourThree);
    QCOMPARE(overlay->getPredefiniedCropSize(), kFourThree);

    // Two notches of Ctrl + Shift + wheel over the photograph: two degrees.
    wheelAt(*m_window, rectInWindow(overlay->glkView()).center(), 2, Qt::ControlModifier | Qt::ShiftModifier);
    const double turn = 2 * std::numbers::pi / 180;
    QVERIFY2(std::abs(overlay->getAngle() - turn) < 1e-9, qPrintable(describe(overlay->getAngle())));
    // Waits for the overlay's render, so the angle shown catches up with the angle set.
    QVERIFY(pumpUntil([&] { return !overlay->isRendering(); }));
    QCOMPARE(overlay->shownAngle(), overlay->getAngle());

    const QImage screen = shot("crop-tool");
    QVERIFY(!screen.isNull());
    // The preview shows the photograph turned: what the overlay rendered is on screen.
    const QImage frame = overlay->glkView()->frameImage();
    QVERIFY(!frame.isNull());
    const QRectF previewArea = rectInWindow(overlay->glkView());
    // Outside the 4:3 frame the preview is dimmed; inside it is the photograph.
    const QRectF inside =
        overlay->cropView()->convertRectTo(overlay->cropView()->intRect(), nullptr).adjusted(20, 20, -20, -20);
    QVERIFY(previewArea.contains(inside));
    const double d = difference(part(screen, inside), sameFraction(frame, previewArea, inside));
    QVERIFY2(d < 10, qPrintable("the turned preview differs by " + describe(d)));

    // OK applies the crop. The overlay must be gone and the picture settled afterwards.
    CHECKED(tap(host()->cropToolbarButtons()->okButton()));
    QVERIFY(waitForPicture());
    run(*m_clock, 0.5);
    QVERIFY(!find<CropManagerView>(darkroom()));
    // The crop goes first and the light leak right after it.
    QCOMPARE(layerTypes(), (std::vector<int>{kLayerCrop, kLayerLightLeak, kLayerFilm, kLayerDust}));
    auto crop = LayerEngine::getInstance().getCropLayer();
    QVERIFY(crop);
    QCOMPARE(crop->getCropType(), kFourThree);
    QVERIFY(std::abs(crop->getAngle() - turn) < 1e-9);
    // The crop rectangle is a fraction of the photo, so the pixel ratio is found by multiplying by
    // the photo's size. For example, 0.5 × 1920 over 0.6667 × 1080 gives 960/720 = 4/3.
    const CropRect r = crop->getCropProcRect();
    const double pixelRatio = (r.width * m_original->width()) / (r.height * m_original->height());
    QVERIFY2(std::abs(pixelRatio - 4.0 / 3) < 0.01, qPrintable(describe(pixelRatio)));
    // The image view itself takes the 4:3 shape.
    const QSizeF viewSize = darkroom()->imageView()->size();
    QVERIFY2(std::abs(viewSize.width() / viewSize.height() - 4.0 / 3) < 0.02,
             qPrintable(describe(viewSize.width()) + " x " + describe(viewSize.height())));

    const QImage cropped = shot("cropped");
    QVERIFY(!cropped.isNull());
    QString problem;
    checkShownPicture(cropped, &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The shown bitmap must be 4:3 as well, and it becomes the new baseline.
    const BitmapRef shown = darkroom()->imageView()->shownBitmap();
    QVERIFY(std::abs(double(shown->width()) / shown->height() - 4.0 / 3) < 0.02);
    m_lastShown = shown;
}

void JourneyTest::step09_theDateStamp()
{
    Label* date = darkroom()->dateLabel();
    const QRectF stampArea = rectInWindow(date);
    const QColor orange("#ffa200");
    // The stamp area is counted before the tap in a grab that is not saved to a file. The same
    // area in the next shot must gain more than 20 pixels near the stamp colour.
    const int before = countNear(part(m_window->grabImage(1.0), stampArea), orange, 40);

    CHECKED(tap(host()->dateButton()));
    run(*m_clock, 0.6);
    QVERIFY(LayerEngine::getInstance().doesDateLayerExist());
    QCOMPARE(date->alpha(), 1.0);
    // The expected text is built from the photograph's creation date, the current time and the
    // year-first setting, as the label shows it.
    const auto created = darkroom()->asset()->creationDate();
    const std::string expected = DateStamp::textForDate(DateStamp::dateToShow(created, std::chrono::system_clock::now()),
                                                        Settings::getInstance().getShowYearFirst());
    QCOMPARE(date->text().toStdString(), expected);

    const QImage screen = shot("date-stamp");
    QVERIFY(!screen.isNull());
    const int after = countNear(part(screen, stampArea), orange, 40);
    QVERIFY2(after > before + 20, qPrintable(QStringLiteral("orange pixels of the stamp: %1 before, %2 after").arg(before).arg(after)));
    // Inside the photograph, at its bottom right.
    const QRectF photo = rectInWindow(darkroom()->imageView());
    // The stamp's centre lies inside the photograph and below and right of its centre.
    QVERIFY(photo.contains(stampArea.center()));
    QVERIFY(stampArea.center().x() > photo.center().x() && stampArea.center().y() > photo.center().y());
}

void JourneyTest::step10_savedAsACopyInTheHalvaneAlbum()
{
    DarkroomView* d = darkroom();
    CHECKED(tap(d->exportButton()));
    run(*m_clock, 0.5);
    SaveToolbar* chooser = host()->saveToolbar();
    QVERIFY(chooser);
    QCOMPARE(host()->openSetting(), DarkroomToolbarView::Setting::Save);
    // The modify row is present and attached to a view, and the chooser's height is the one that
    // includes that row.
    QVERIFY2(chooser->modifyButton() && chooser->modifyButton()->superview(), "a library photograph may be modified");
    QCOMPARE(chooser->height(), double(SaveToolbar::getToolbarHeightAndIncludeModifyImageButton(true)));
    QVERIFY(d->blurredView());
    // PNG, so the copy can be compared pixel for pixel.
    CHECKED(tap(chooser->pngButton()));
    // Choosing PNG must leave the JPEG setting off, so the copy is saved losslessly.
    QVERIFY(!Settings::getInstance().getUserWantsToSaveImagesWithJpeg());

    // What the copy must be: the stack developed at full size by an engine of its own.
    const PrintRef print = d->updateCurrentPrintWithDataFromLayerEngine();
    const BitmapRef fullNegative = LayerEngine::getInstance().getFullNegative()->sourceBitmap();
    const std::string dateText = d->dateLabel()->text().toStdString();
    const DarkroomViewGeometry view{d->width(), d->imageView()->width(), d->imageView()->height()};
    const BitmapRef expected = developHeadless(print, fullNegative, dateText, view);
    QVERIFY(expected);
    const std::string album = PhotoLibrary::shared().root() + "/" + PhotoLibrary::kHalvaneFolder;
    // The album does not exist yet, so the single file found there afterwards must be this save.
    QVERIFY(!fs::exists(album));

    CHECKED(saveTo(chooser->copyButton(), "save-chooser"));
    QVERIFY(d->isSaving());
    QVERIFY(d->redView());
    QCOMPARE(d->progressText()->text(), QStringLiteral("The print is being developed"));
    // 0.3 s into the save, more than 90 % of a 374×200 area in the middle must be within 10 of
    // pure red.
    run(*m_clock, 0.3);
    const QImage developing = shot("developing");
    QVERIFY(!developing.isNull());
    const QImage middle = part(developing, QRectF(20, 100, 374, 200));
    QVERIFY2(countNear(middle, QColor(255, 0, 0), 10) > middle.width() * middle.height() * 9 / 10,
             "the darkroom is covered in red while the print develops");

    // The full-size development gets 60 s instead of the default 30 s.
    QVERIFY(pumpUntil([&] {
        m_clock->advance(1.0 / 30.0);
        return !d->isSaving();
    }, 60));
    QVERIFY2(d->lastSaveError().empty(), d->lastSaveError().c_str());
    QVERIFY(!d->redView());
    // Waits for the library worker, so the file is on disk before the album is listed.
    PhotoLibrary::shared().waitForWorker();

    // One new picture in the "Halvane" album: the development, stamped.
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(album))
        if (entry.is_regular_file())
            files.push_back(entry.path().filename().string());
    QCOMPARE(int(files.size()), 1);
    QCOMPARE(fs::path(files[0]).extension().string(), std::string(".png"));
    // The identifier is relative to the library root, as the grid names its photographs, and step
    // 11 finds the copy by it.
    m_copyIdentifier = std::string(PhotoLibrary::kHalvaneFolder) + "/" + files[0];
    m_copyBytes = readBytes(album + "/" + files[0]);
    const BitmapRef copy = decodeImage(m_copyBytes);
    QVERIFY(copy);
    // The decoded PNG must equal the independent development pixel for pixel.
    QVERIFY2(samePixels(copy, expected), "the copy is not the stack developed at full size");
    const CropRect r = LayerEngine::getInstance().getCropLayer()->getCropProcRect();
    // The copy's size must be within 2 pixels of the crop fractions times the original's size.
    QVERIFY(std::abs(copy->width() - r.width * m_original->width()) <= 2);
    QVERIFY(std::abs(copy->height() - r.height * m_original->height()) <= 2);
    // The stamp is at the bottom right of the picture.
    const QImage whole = toImage(copy);
    // The bottom-right quarter of the width and eighth of the height must hold more than 50
    // stamp-coloured pixels. The top-left quarter must hold none within a tolerance of 10.
    const QImage corner = whole.copy(whole.width() * 3 / 4, whole.height() * 7 / 8, whole.width() / 4, whole.height() / 8);
    QVERIFY(countNear(corner, QColor("#ffa200"), 40) > 50);
    QCOMPARE(countNear(whole.copy(0, 0, whole.width() / 2, whole.height() / 2), QColor("#ffa200"), 10), 0);
    // What was on screen is what was saved.
    const double likeScreen = difference(toImage(d->imageView()->shownBitmap()), whole);
    QVERIFY2(likeScreen < 12, qPrintable("the copy differs from the screen by " + describe(likeScreen)));
    // The darkroom kept its stack.
    QCOMPARE(layerTypes(), (std::vector<int>{kLayerCrop, kLayerLightLeak, kLayerFilm, kLayerDust, kLayerDate}));

    // The saved card.
    SavedPopupView* card = d->savedPopup();
    QVERIFY(card);
    run(*m_clock, 1.0);
    // After a second of frames, the card's holder is centred horizontally in the darkroom.
    QCOMPARE(card->holder()->presentedCenter().x(), d->width() / 2);
    const QImage saved = shot("saved-card");
    QVERIFY(!saved.isNull());
    const QImage holder = part(saved, rectInWindow(card->holder()).adjusted(4, 4, -4, -4));
    // The card must be light (mean grey over 180). More than a third of its OK button must lie
    // within 30 of the green.
    QVERIFY2(qGray(meanColour(holder).rgb()) > 180, qPrintable("the card is not light: " + meanColour(holder).name()));
    const QImage ok = part(saved, rectInWindow(card->okButton()).adjusted(8, 8, -8, -8));
    QVERIFY2(countNear(ok, QColor("#129d60"), 30) > ok.width() * ok.height() / 3, "the card's OK button is green");
    CHECKED(tap(card->okButton()));
    run(*m_clock, 1.2);
    // After OK the card is gone or has been removed from its superview.
    QVERIFY(!d->savedPopup() || !d->savedPopup()->superview());
}

void JourneyTest::step11_leavingShowsTheCopyInTheGrid()
{
    CHECKED(leaveDarkroom("leaving-after-save"));
    QVERIFY(pumpUntil([this] {
        m_clock->advance(1.0 / 30.0);
        // Waits for exactly one more photograph than the samples, with all visible thumbnails
        // loaded.
        return grid()->allPhotos().size() == kSamples.size() + 1 && visibleCellsHavePictures();
    }));
    // The copy keeps the date the photograph was taken (its EXIF came along),
    // so it sorts beside its original, not as the newest picture.
    const int copyIndex = indexOf(m_copyIdentifier);
    QVERIFY(copyIndex >= 0);
    const PhotoAsset& copy = grid()->allPhotos()[size_t(copyIndex)];
    const PhotoAsset& original = grid()->allPhotos()[size_t(indexOf(kPhoto))];
    QVERIFY(copy.creationDate() == original.creationDate());
    // Equal creation dates alone do not prove adjacency, so the indexes must also differ by
    // exactly one.
    QCOMPARE(std::abs(copyIndex - indexOf(kPhoto)), 1);
    QCOMPARE(grid()->negativeCollectionView()->alpha(), 1.0);

    const QImage screen = shot("grid-with-copy");
    QVERIFY(!screen.isNull());
    CameraRollCell* cell = cellFor(m_copyIdentifier);
    QVERIFY(cell);
    const QRectF frame = cell->convertRectTo(cell->getImageFrame(), nullptr);
    const QRectF inner = frame.adjusted(8, 8, -8, -8);
    // The copy's thumbnail is compared with the saved copy itself, decoded again from its bytes.
    const double d = difference(part(screen, inner), sameFraction(toImage(decodeImage(m_copyBytes)), frame, inner));
    QVERIFY2(d < 14, qPrintable("the copy's thumbnail differs by " + describe(d)));
}

void JourneyTest::step12_theOriginalReopensUntouched()
{
    CHECKED(openFromGrid(kPhoto));
    DarkroomView* d = darkroom();
    QVERIFY(d);
    QCOMPARE(d->asset()->localIdentifier(), kPhoto);
    // Saving a copy left the original without adjustments.
    QVERIFY(!d->asset()->hasAdjustments());
    QVERIFY(d->canImageBeSavedAsModifiedImage());
    // The original carries no edit: the darkroom starts empty on it.
    QCOMPARE(LayerEngine::getInstance().getNumberOfLayers(), 0);
    QVERIFY(samePixels(d->getOriginalImage(), m_original));
    QVERIFY(!LayerEngine::getInstance().doesDateLayerExist());
    // The date stamp of the last session does not come back: there is no date layer and the label
    // is invisible.
    QCOMPARE(d->dateLabel()->alpha(), 0.0);

    QImage screen;
    CHECKED(shotOfPicture("original-reopened", &screen));
    const double toPhoto = coarseDifference(part(screen, rectInWindow(d->imageView())), toImage(m_original));
    QVERIFY2(toPhoto < 2.5, qPrintable("the photograph differs from the file by " + describe(toPhoto)));
}

void JourneyTest::step13_anotherFilmSavedAsAModification()
{
    CHECKED(pickFilm(host()->filmToolbar()->bwButton(), kTriX));
    QCOMPARE(layerTypes(), std::vector<int>{kLayerFilm});
    QCOMPARE(layerOfType<DarkroomFilmLayer>(kLayerFilm)->getFilm()->getFilmId(), kTriX);
    QImage screen;
    CHECKED(shotOfPicture("film-tri-x", &screen));
    // Black and white film: the photograph on screen has no colour left.
    const double grey = chroma(part(screen, rectInWindow(darkroom()->imageView()).adjusted(2, 2, -2, -2)));
    QVERIFY2(grey < 3, qPrintable("colour left under Tri-X: " + describe(grey)));

    DarkroomView* d = darkroom();
    // The expected development has no date text and default geometry, because this stack has no
    // date layer.
    const PrintRef print = d->updateCurrentPrintWithDataFromLayerEngine();
    const BitmapRef expected = developHeadless(print, LayerEngine::getInstance().getFullNegative()->sourceBitmap(),
                                               std::nullopt, DarkroomViewGeometry{});
    CHECKED(tap(d->exportButton()));
    run(*m_clock, 0.5);
    // This time the modify row is tapped, which replaces the photograph instead of adding a copy.
    CHECKED(saveTo(host()->saveToolbar()->modifyButton(), "modify-chooser"));
    QVERIFY(pumpUntil([&] {
        m_clock->advance(1.0 / 30.0);
        return !d->isSaving();
    }, 60));
    QVERIFY2(d->lastSaveError().empty(), d->lastSaveError().c_str());
    QVERIFY(d->savedPopup());
    PhotoLibrary::shared().waitForWorker();

    // The photograph is the development now; its original is kept aside.
    const std::string path = PhotoLibrary::shared().root() + "/" + kPhoto;
    // The file on disk changed, while the library keeps the original's bytes at originalPath
    // unchanged.
    QVERIFY(readBytes(path) != m_originalBytes);
    const auto asset = PhotoLibrary::shared().fetchAsset(kPhoto);
    QVERIFY(asset && asset->hasAdjustments());
    const auto kept = PhotoLibrary::shared().originalPath(*asset);
    QVERIFY(kept);
    QCOMPARE(readBytes(*kept), m_originalBytes);
    const BitmapRef modified = decodeImageFile(path);
    QVERIFY(modified);
    // No crop on this stack, so the modification keeps the original's size.
    QCOMPARE(modified->width(), m_original->width());
    QCOMPARE(modified->height(), m_original->height());
    // Unlike the copy, the file is compared by mean difference, within 1.5.
    const double likeDevelopment = difference(toImage(modified), toImage(expected));
    QVERIFY2(likeDevelopment < 1.5, qPrintable("the modified photograph differs from the development by "
                                               + describe(likeDevelopment)));
    QVERIFY(chroma(modified) < 3);
    // The copy in the album is left alone.
    QCOMPARE(readBytes(PhotoLibrary::shared().root() + "/" + m_copyIdentifier), m_copyBytes);

    // Lets the card settle before it is photographed and dismissed; leaving then needs no
    // question.
    run(*m_clock, 1.0);
    QVERIFY(!shot("modified-card").isNull());
    CHECKED(tap(d->savedPopup()->okButton()));
    run(*m_clock, 1.2);
    CHECKED(leaveDarkroom());

    // The grid follows: the photograph's thumbnail is black and white now.
    QVERIFY(pumpUntil([this] {
        m_clock->advance(1.0 / 30.0);
        // Polls until the photograph's cell has a thumbnail with no colour left, as the grid
        // reloads the modified file.
        CameraRollCell* cell = cellFor(kPhoto);
        return cell && !cell->getImage().isNull() && chroma(cell->getImage()) < 3;
    }));
    const QImage gridShot = shot("grid-modified");
    QVERIFY(!gridShot.isNull());
    CameraRollCell* cell = cellFor(kPhoto);
    // The grey is checked again in the screenshot itself, inside the inset frame.
    const QRectF inner = cell->convertRectTo(cell->getImageFrame(), nullptr).adjusted(8, 8, -8, -8);
    QVERIFY(chroma(part(gridShot, inner)) < 3);
}

void JourneyTest::step14_theModificationReopensAsItsStackAndTakesAThirdFilm()
{
    CHECKED(openFromGrid(kPhoto));
    DarkroomView* d = darkroom();
    QVERIFY(d && d->asset() && d->asset()->hasAdjustments());
    // The stored edit comes back as its stack, over the untouched original.
    QCOMPARE(layerTypes(), std::vector<int>{kLayerFilm});
    QCOMPARE(layerOfType<DarkroomFilmLayer>(kLayerFilm)->getFilm()->getFilmId(), kTriX);
    // The negative must be the original pixels, not the modified file.
    QVERIFY(samePixels(LayerEngine::getInstance().getFullNegative()->sourceBitmap(), m_original));
    const QImage reopened = shot("modification-reopened");
    QVERIFY(!reopened.isNull());
    QString problem;
    checkShownPicture(reopened, &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The shown picture is grey again, and after the Ektar film its chroma must exceed 8.
    QVERIFY(chroma(darkroom()->imageView()->shownBitmap()) < 3);

    // Another film in place of the stored one.
    CHECKED(pickFilm(host()->filmToolbar()->colorButton(), kEktar));
    // The new film replaces the stored one instead of being added, so there is still one layer.
    QCOMPARE(layerTypes(), std::vector<int>{kLayerFilm});
    QCOMPARE(layerOfType<DarkroomFilmLayer>(kLayerFilm)->getFilm()->getFilmId(), kEktar);
    const QImage ektar = shot("film-ektar");
    QVERIFY(!ektar.isNull());
    checkShownPicture(ektar, &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(chroma(darkroom()->imageView()->shownBitmap()) > 8);

    const PrintRef print = d->updateCurrentPrintWithDataFromLayerEngine();
    // m_original is used as the negative, which the check above showed equals the engine's source
    // bitmap.
    const BitmapRef expected = developHeadless(print, m_original, std::nullopt, DarkroomViewGeometry{});
    CHECKED(tap(d->exportButton()));
    run(*m_clock, 0.5);
    // The second modification passes no chooser shot.
    CHECKED(saveTo(host()->saveToolbar()->modifyButton(), nullptr));
    QVERIFY(pumpUntil([&] {
        m_clock->advance(1.0 / 30.0);
        return !d->isSaving();
    }, 60));
    QVERIFY2(d->lastSaveError().empty(), d->lastSaveError().c_str());
    PhotoLibrary::shared().waitForWorker();
    const std::string path = PhotoLibrary::shared().root() + "/" + kPhoto;
    const double likeDevelopment = difference(toImage(decodeImageFile(path)), toImage(expected));
    QVERIFY2(likeDevelopment < 1.5, qPrintable("the photograph differs from the Ektar development by "
                                               + describe(likeDevelopment)));
    // The first original is still the one kept.
    const auto asset = PhotoLibrary::shared().fetchAsset(kPhoto);
    QVERIFY(asset && asset->hasAdjustments());
    // The kept original must still be the first original's bytes, not the Tri-X modification being
    // replaced.
    QCOMPARE(readBytes(*PhotoLibrary::shared().originalPath(*asset)), m_originalBytes);

    QVERIFY(d->savedPopup());
    run(*m_clock, 1.0);
    CHECKED(tap(d->savedPopup()->okButton()));
    run(*m_clock, 1.2);
    CHECKED(leaveDarkroom());
    // The grid follows again: the thumbnail is the Ektar development, which
    // is not the original.
    QVERIFY(pumpUntil([&] {
        // Polls until the cell's thumbnail is within a mean of 4 of the Ektar development.
        m_clock->advance(1.0 / 30.0);
        CameraRollCell* cell = cellFor(kPhoto);
        return cell && !cell->getImage().isNull() && difference(cell->getImage(), toImage(expected)) < 4;
    }));
    const QImage gridShot = shot("grid-ektar");
    QVERIFY(!gridShot.isNull());
    CameraRollCell* cell = cellFor(kPhoto);
    const QRectF frame = cell->convertRectTo(cell->getImageFrame(), nullptr);
    const QRectF inner = frame.adjusted(8, 8, -8, -8);
    const QImage shown = part(gridShot, inner);
    // The screenshot must be within 14 of the Ektar development and more than 2 further from the
    // original, which separates the two.
    const double toEktar = difference(shown, sameFraction(toImage(expected), frame, inner));
    const double toOriginal = difference(shown, sameFraction(toImage(m_original), frame, inner));
    QVERIFY2(toEktar < 14 && toOriginal > toEktar + 2,
             qPrintable("the thumbnail differs from the Ektar development by " + describe(toEktar)
                        + " and from the original by " + describe(toOriginal)));
    // Kept for step 15, which requires the reverted thumbnail to differ from it.
    m_ektarThumbnail = cell->getImage();
}

void JourneyTest::step15_revertedInTheLibraryTheOriginalIsBack()
{
    // No screen offers a revert: it is the library's own change, as another
    // program on the same folder would make it.
    auto asset = PhotoLibrary::shared().fetchAsset(kPhoto);
    QVERIFY(asset);
    AssetChangeRequest request = AssetChangeRequest::changeRequestForAsset(*asset);
    request.revertAssetContentToOriginal();
    std::optional<bool> done;
    std::string error;
    // The callback stores the result and the reason; its third argument is ignored. pumpUntil
    // waits until the callback has run.
    PhotoLibrary::shared().performChanges(request, [&](bool ok, const std::string& why, const std::string&) {
        done = ok;
        error = why;
    });
    QVERIFY(pumpUntil([&] { return done.has_value(); }));
    QVERIFY2(*done, error.c_str());

    const std::string path = PhotoLibrary::shared().root() + "/" + kPhoto;
    // After the revert the file equals the original byte for byte. The asset has no adjustments
    // and no kept original, and the copy is unchanged.
    QVERIFY2(readBytes(path) == m_originalBytes, "the original file is back byte for byte");
    asset = PhotoLibrary::shared().fetchAsset(kPhoto);
    QVERIFY(asset && !asset->hasAdjustments());
    QVERIFY(!PhotoLibrary::shared().originalPath(*asset));
    QCOMPARE(readBytes(PhotoLibrary::shared().root() + "/" + m_copyIdentifier), m_copyBytes);

    // The grid shows the photograph as it was.
    QVERIFY(pumpUntil([this] {
        // Polls until the cell's thumbnail is within a mean of 6 of the original.
        m_clock->advance(1.0 / 30.0);
        CameraRollCell* cell = cellFor(kPhoto);
        if (!cell || cell->getImage().isNull())
            return false;
        const QImage small = cell->getImage();
        return difference(small, toImage(m_original)) < 6;
    }));
    const QImage screen = shot("grid-reverted");
    QVERIFY(!screen.isNull());
    CameraRollCell* cell = cellFor(kPhoto);
    const QRectF frame = cell->convertRectTo(cell->getImageFrame(), nullptr);
    const QRectF inner = frame.adjusted(8, 8, -8, -8);
    // The reverted thumbnail must be within 14 of the original and more than 6 away from the
    // stored Ektar thumbnail.
    const double d = difference(part(screen, inner), sameFraction(toImage(m_original), frame, inner));
    QVERIFY2(d < 14, qPrintable("the reverted thumbnail differs by " + describe(d)));
    QVERIFY(difference(cell->getImage(), m_ektarThumbnail) > 6);
    // The copy is still in the grid beside the samples.
    QCOMPARE(int(grid()->allPhotos().size()), int(kSamples.size()) + 1);
    // Nothing asked for the camera on the way.
    QCOMPARE(m_cameraQuestions, 0);
    // Across the whole journey the library was asked exactly once.
    QCOMPARE(m_libraryQuestions, 1);
}

// QTEST_MAIN builds the application object and runs the slots. The moc include is needed because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(JourneyTest)
#include "JourneyTest.moc"
