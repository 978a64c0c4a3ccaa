// Back to the original from the screens: the photo grid's context menu (right
// click, long press, the Menu key) and the darkroom's save chooser ask first,
// then the library puts the kept original back byte for byte and the tile
// shows it; a No changes nothing. The chooser offers copy and share only,
// with the library's reason, when a photo cannot be modified.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "darkroom/DarkroomToolbarView.h"
#include "darkroom/DarkroomView.h"
#include "darkroom/DarkroomViewTestSupport.h"
#include "darkroom/SaveToolbar.h"
#include "darkroom/SaveToolbarButtons.h"
#include "darkroom/DarkroomImageView.h"
#include "layers/DarkroomLayer.h"
#include "layers/DarkroomRenderer.h"
#include "layers/LayerEngine.h"
#include "platform/Localization.h"
#include "platform/image/ImageCodec.h"
#include "platform/photos/ImageManager.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/ThumbnailCache.h"
#include "platform/views/CollectionView.h"
#include "platform/views/Label.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/Window.h"
#include "print/save/AssetModifier.h"
#include "print/save/AssetReverter.h"
#include "raw/DngWriter.h"
#include "shell/CameraRollCell.h"
#include "shell/CameraRollParent.h"
#include "shell/CameraRollView.h"
#include "shell/Presenter.h"
#include "shell/ShareDialog.h"
#include "widgets/MyButton.h"
#include "widgets/WidgetStyle.h"

using namespace halvane;
using namespace halvane::screentest;
namespace fs = std::filesystem;

namespace {

// Two colours far apart, so a tile close to one of them cannot also be close to the other.
const QColor kOriginal(40, 90, 200);
const QColor kEdited(230, 140, 40);

// Sets every pixel to the colour at full alpha, writing red, green, blue and alpha in that order.
BitmapRef solid(int width, int height, const QColor& colour) {
    auto bitmap = Bitmap::createUninitialized(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = bitmap->pixel(x, y);
            p[0] = uint8_t(colour.red());
            p[1] = uint8_t(colour.green());
            p[2] = uint8_t(colour.blue());
            p[3] = 255;
        }
    return bitmap;
}

// Reads the whole file as bytes. A missing file gives an empty string, so comparing it against
// recorded bytes then fails.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// True when red, green and blue each differ by at most the tolerance; alpha is not compared.
bool near(const QColor& a, const QColor& b, int tolerance = 14) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Stands where the main screen does; the grid asks nothing of it here.
class HostScreen : public View, public CameraRollParent {
public:
    // Fills the whole window behind the grid, which is placed inside it.
    explicit HostScreen(const QRectF& frame) : View(frame) { setBackgroundColor(WidgetStyle::almostWhite()); }
    int darkroomOpened = 0;
    void showDarkroomWithoutImage() override { ++darkroomOpened; }
};

// Sent to the viewport at a point in viewport coordinates, with the global position mapped from
// that point.
void mouse(Window& window, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
    QWidget* vp = window.viewport();
    QMouseEvent e(type, at, vp->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
}

// A press and then a release, both sent straight to the window.
void key(Window& window, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(&window, &release);
}

// The menu's entry clicked as the user would.
bool clickMenuEntry(QMenu* menu, const QString& text) {
    // Matches the entry by its exact text. A disabled entry counts as not clickable, which the
    // unedited-photo test relies on; no matching entry also gives false.
    for (QAction* action : menu->actions())
        if (action->text() == text) {
            if (!action->isEnabled()) return false;
            // Clicks at the centre of the entry's geometry inside the menu.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return true;
        }
    return false;
}

} // namespace

// QtTest calls init before and cleanup after each test function, so every test gets a fresh home
// folder, animation clock, window and image manager.
class RevertToOriginalTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installProgramServices(); }
    void init();
    void cleanup();

    void fromTheGrid_data();
    void fromTheGrid();
    void anUneditedPhotoOffersNoRevert();
    void aRevertThatFailsIsSaidAndChangesNothing();
    void theDarkroomOffersRevertForAModifiedPhoto();
    void theChooserFollowsTheLibrarysPlan_data();
    void theChooserFollowsTheLibrarysPlan();

private:
    // A photograph of the library modified by the program: the kept original
    // in one colour, the edit in another, an exposure layer as its print.
    PhotoAsset modifiedPhoto(const std::string& relative, bool modify = true);
    void buildGrid();
    CameraRollCell* cellOf(int index) const;
    QColor tileColour(int index) const;
    QMessageBox* question() const;
    bool answer(int answer);
    QString grabs() const;
    DarkroomView* openDarkroom(const PhotoAsset& asset);
    void pressExportAndWaitForTheChooser();

    std::unique_ptr<TempHome> home_;
    std::unique_ptr<ManualAnimationClock> clock_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<ImageManager> images_;
    // Borrowed from the window and cleared when the window goes; the grid and darkroom pointers
    // are likewise owned by views.
    Presenter* presenter_ = nullptr;
    CameraRollView* grid_ = nullptr;
    DarkroomView* darkroom_ = nullptr;
    // Set by modifiedPhoto for the last photo it wrote: the bytes before the edit and the bytes
    // after it.
    std::string originalBytes_;
    std::string editedBytes_;
};

void RevertToOriginalTest::init() {
    home_ = std::make_unique<TempHome>();
    clock_ = std::make_unique<ManualAnimationClock>();
    window_ = std::make_unique<Window>();
    window_->show();
    presenter_ = &Presenter::forWindow(*window_);
    // The image manager reads the temp home's library, with its thumbnail cache under that home.
    images_ = std::make_unique<ImageManager>(home_->library(), ThumbnailCache(home_->path(".cache/thumbnails")));
}

void RevertToOriginalTest::cleanup() {
    // An open question box is closed before its window is destroyed.
    if (QMessageBox* box = presenter_ ? presenter_->questionBox() : nullptr) box->close();
    grid_ = nullptr;
    darkroom_ = nullptr;
    window_.reset();
    presenter_ = nullptr;
    // Runs posted events and deferred deletions, so widgets scheduled for deletion are gone before
    // the shared engine is reset.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The layer engine is shared across tests. It is emptied so the next test's layer count starts
    // at zero, and its renderer is allowed to finish first.
    LayerEngine::getInstance().resetEverything();
    pumpUntil([] {
        auto renderer = LayerEngine::getInstance().getRenderer();
        return !renderer || !renderer->isBusy();
    });
    // The image manager finishes its work before it and the home folder go; home_ is released last
    // because the others use its library.
    images_->waitForDone();
    images_.reset();
    clock_.reset();
    home_.reset();
}

QString RevertToOriginalTest::grabs() const {
    // Screenshots go to an edits-grabs folder beside the test binary, created when missing.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/edits-grabs");
    QDir().mkpath(folder);
    return folder;
}

// Writes a 480 by 360 photo in the original colour, records its bytes, and fetches it; with modify
// false it stops there. Otherwise it saves a solid picture in the edited colour in its place, with
// one exposure layer at 0.5 as the stored edit. It returns an empty asset if the save failed or
// the library reports no adjustments.
PhotoAsset RevertToOriginalTest::modifiedPhoto(const std::string& relative, bool modify) {
    const std::string path = home_->libraryRoot() + "/" + relative;
    writePicture(path, solid(480, 360, kOriginal), true);
    originalBytes_ = readBytes(path);
    auto asset = home_->library().fetchAsset(relative);
    if (!asset || !modify) return asset.value_or(PhotoAsset());

    LayerEngine planner;
    // The planner needs a negative only to hold the layer; the picture saved is the solid edited
    // colour, not a render of this bitmap.
    planner.addNegativeWithoutFitting(Bitmap::create(96, 64));
    if (auto layer = planner.createOrReuseLayerOfType(kLayerExposure, "")) layer->setFilterValue(0.5);
    planner.useAnyChangesInCurrentEditingLayer();
    bool done = false, saved = false;
    AssetModifier::modifyAsset(home_->sharedLibrary(), *asset, solid(480, 360, kEdited),
                               planner.getAllLayersInformation(), [&](bool ok, const std::string&) {
                                   saved = ok;
                                   done = true;
                               });
    // The callback arrives through the event loop, so events are pumped until it sets done.
    pumpUntil([&] { return done; });
    editedBytes_ = readBytes(path);
    auto edited = home_->library().fetchAsset(relative);
    if (!saved || !edited || !edited->hasAdjustments()) return PhotoAsset();
    return *edited;
}

// The grid needs a CameraRollParent, so it sits inside a HostScreen, with 60 points left free
// above and below. The helper waits for the listing to finish, then for the first cell to have a
// thumbnail, which the colour checks read.
void RevertToOriginalTest::buildGrid() {
    const double W = window_->rootView()->width(), H = window_->rootView()->height();
    auto* host = window_->rootView()->addSubview(std::make_unique<HostScreen>(QRectF(0, 0, W, H)));
    auto grid = std::make_unique<CameraRollView>(QRectF(0, 60, W, H - 120), home_->sharedLibrary(), images_.get());
    grid->setParent(host);
    grid_ = host->addSubview(std::move(grid));
    grid_->startWithADefaultFolder();
    QVERIFY(pumpUntil([&] { return !grid_->isListing() && !grid_->allPhotos().empty(); }));
    clock_->advance(0.3);
    QVERIFY(pumpUntil([&] { return cellOf(0) && !cellOf(0)->getImage().isNull(); }));
}

// Assumes every cell the collection view gives is a CameraRollCell.
CameraRollCell* RevertToOriginalTest::cellOf(int index) const {
    return static_cast<CameraRollCell*>(grid_->negativeCollectionView()->cellForItem(index));
}

// Returns the centre pixel of the tile. With no cell or image yet, it returns an invalid colour,
// whose zero channels are near neither test colour.
QColor RevertToOriginalTest::tileColour(int index) const {
    CameraRollCell* cell = cellOf(index);
    if (!cell || cell->getImage().isNull()) return QColor();
    const QImage image = cell->getImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

QMessageBox* RevertToOriginalTest::question() const {
    QMessageBox* box = presenter_->questionBox();
    // Counts only a visible box, so a box that is closed but still exists reads as no question.
    return box && box->isVisible() ? box : nullptr;
}

// Picks the button by its answer property rather than its text. The short pump after the click
// lets the answer's handler run.
bool RevertToOriginalTest::answer(int wanted) {
    QMessageBox* box = question();
    if (!box) return false;
    for (QAbstractButton* b : box->buttons())
        if (b->property("answer").toInt() == wanted) {
            QTest::mouseClick(b, Qt::LeftButton);
            pumpFor(0.01);
            return true;
        }
    return false;
}

// Six rows: each of the three ways to open the menu, answered Yes and answered No.
void RevertToOriginalTest::fromTheGrid_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("yes");
    for (const char* how : {"right click", "long press", "Menu key"}) {
        QTest::newRow((std::string(how) + ", yes").c_str()) << QString::fromLatin1(how) << true;
        QTest::newRow((std::string(how) + ", no").c_str()) << QString::fromLatin1(how) << false;
    }
}

// Opens the grid's context menu on an edited photo, chooses revert, and answers the question. A
// Yes must restore the original bytes, drop the adjustments and the kept copy, and turn the tile
// back to the original colour; a No must change none of these.
void RevertToOriginalTest::fromTheGrid() {
    QFETCH(QString, how);
    QFETCH(bool, yes);
    const PhotoAsset asset = modifiedPhoto("Trips/IMG_1.jpg");
    QVERIFY(asset.hasAdjustments());
    QVERIFY(editedBytes_ != originalBytes_);
    buildGrid();
    QCOMPARE(int(grid_->allPhotos().size()), 1);
    QVERIFY2(near(tileColour(0), kEdited), qPrintable(tileColour(0).name()));

    CollectionView* collection = grid_->negativeCollectionView();
    // Centre of the first tile in window coordinates, which is what convertRectTo with nullptr
    // gives.
    const QPointF at = collection->convertRectTo(collection->frameForItem(0), nullptr).center();
    if (how == "right click") {
        mouse(*window_, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
        mouse(*window_, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
    } else if (how == "long press") {
        mouse(*window_, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        // The clock moves just past the long-press time while the button is still held, so the
        // release ends a long press rather than a tap.
        clock_->advance(CameraRollCell::longPressSeconds + 0.1);
        mouse(*window_, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    } else {
        key(*window_, Qt::Key_Down);  // the focus ring on the photograph
        clock_->advance(0.5);
        key(*window_, Qt::Key_Menu);
    }
    // The context menu, not the darkroom.
    QMenu* menu = grid_->contextMenu();
    QVERIFY(menu);
    QVERIFY(pumpUntil([&] { return menu->isVisible(); }));
    // Opening the menu must not have started a selection, as a tap on the tile would.
    QVERIFY(!grid_->isSelecting());
    // Each screenshot is taken in only one row, so the rows do not overwrite each other's files.
    if (how == "right click" && yes) {
        QVERIFY(window_->savePng(grabs() + "/grid_context_menu_window.png", 2.0));
        QVERIFY(menu->grab().save(grabs() + "/grid_context_menu.png"));
    }
    QVERIFY(clickMenuEntry(menu, CameraRollView::revertMenuText()));

    QVERIFY(pumpUntil([&] { return question() != nullptr; }));
    QCOMPARE(question()->text(), QString::fromStdString(AssetReverter::confirmationText()));
    if (how == "Menu key" && yes) {
        pumpFor(0.05);
        QVERIFY(question()->grab().save(grabs() + "/revert_question.png"));
    }
    QVERIFY(answer(yes ? Popup::Yes : Popup::No));

    const std::string path = home_->libraryRoot() + "/Trips/IMG_1.jpg";
    // After a No there is nothing to wait for, so a short pump and the library's worker are enough
    // before checking that the file, the adjustments and the tile are still the edited ones.
    if (!yes) {
        pumpFor(0.2);
        home_->library().waitForWorker();
        QVERIFY(!grid_->isReverting());
        QVERIFY(readBytes(path) == editedBytes_);
        QVERIFY(home_->library().fetchAsset("Trips/IMG_1.jpg")->hasAdjustments());
        QVERIFY(near(tileColour(0), kEdited));
        return;
    }
    QVERIFY(pumpUntil([&] { return !grid_->isReverting(); }));
    // Byte for byte the photograph that was there before the edit.
    QVERIFY(readBytes(path) == originalBytes_);
    QVERIFY(!home_->library().fetchAsset("Trips/IMG_1.jpg")->hasAdjustments());
    // The revert consumes the kept copy in the originals folder.
    QVERIFY(!fs::exists(home_->libraryRoot() + "/Trips/.halvane-originals/IMG_1.jpg"));
    // The tile shows it.
    QVERIFY2(pumpUntil([&] { return near(tileColour(0), kOriginal); }), qPrintable(tileColour(0).name()));
    if (how == "right click") QVERIFY(window_->savePng(grabs() + "/grid_after_revert.png", 2.0));
}

// A photo that was never modified: the revert entry is missing or disabled, and Open leads on as a
// tap on the tile does.
void RevertToOriginalTest::anUneditedPhotoOffersNoRevert() {
    modifiedPhoto("IMG_2.jpg", false);
    buildGrid();
    CollectionView* collection = grid_->negativeCollectionView();
    const QPointF at = collection->convertRectTo(collection->frameForItem(0), nullptr).center();
    mouse(*window_, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    mouse(*window_, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
    QMenu* menu = grid_->contextMenu();
    QVERIFY(menu);
    QVERIFY(!clickMenuEntry(menu, CameraRollView::revertMenuText()));
    // Open goes to the darkroom as a tap does.
    QVERIFY(clickMenuEntry(menu, CameraRollView::openMenuText()));
    QVERIFY(pumpUntil([&] { return grid_->isSelecting() || grid_->selectedEnlargedImage(); }));
    QVERIFY(!question());
}

// The kept original is removed while the question waits, so the Yes has nothing to restore. The
// failure must be shown with a reason, and the photo and tile must stay edited.
void RevertToOriginalTest::aRevertThatFailsIsSaidAndChangesNothing() {
    const PhotoAsset asset = modifiedPhoto("Trips/IMG_5.jpg");
    QVERIFY(asset.hasAdjustments());
    buildGrid();
    key(*window_, Qt::Key_Down);
    clock_->advance(0.5);
    key(*window_, Qt::Key_Menu);
    QVERIFY(grid_->contextMenu());
    QVERIFY(clickMenuEntry(grid_->contextMenu(), CameraRollView::revertMenuText()));
    QVERIFY(pumpUntil([&] { return question() != nullptr; }));
    // While the question waits, the kept original goes (another program).
    const std::string kept = home_->libraryRoot() + "/Trips/.halvane-originals/IMG_5.jpg";
    QVERIFY(fs::remove(kept));
    QVERIFY(answer(Popup::Yes));
    // Said, with the library's reason.
    const QString failure = QString::fromStdString(AssetReverter::failureText("")).trimmed();
    QVERIFY(pumpUntil([&] { return !grid_->isReverting() && question() && question()->text().startsWith(failure); }));
    QVERIFY(question()->text().size() > failure.size() + 2);
    // A single button: the failure notice is only acknowledged.
    QCOMPARE(question()->buttons().size(), qsizetype(1));
    // The photo is as it was.
    QVERIFY(readBytes(home_->libraryRoot() + "/Trips/IMG_5.jpg") == editedBytes_);
    QVERIFY(near(tileColour(0), kEdited));
}

// Shows a quarter-scale decode first, then waits until the full-size image has loaded, the modify
// plan is known, and the image view has rendered without being busy.
DarkroomView* RevertToOriginalTest::openDarkroom(const PhotoAsset& asset) {
    View* root = window_->rootView();
    darkroom_ = root->addSubview(std::make_unique<DarkroomView>(root->bounds()));
    darkroom_->setPhotoLibrary(home_->sharedLibrary());
    DecodeOptions small;
    small.scaleDenominator = 4;
    darkroom_->addImageToDarkroom(decodeImageFile(asset.path(), small), asset);
    darkroom_->showImage();
    clock_->advance(1.0);
    pumpUntil([&] { return !darkroom_->isLoadingFullSize() && darkroom_->knowsModifyPlan(); });
    pumpUntil([&] { return darkroom_->imageView()->pictureCount() > 0 && !darkroom_->imageView()->isBusy(); });
    return darkroom_;
}

void RevertToOriginalTest::pressExportAndWaitForTheChooser() {
    tapAt(*window_, darkroom_->exportButton()->convertRectTo(darkroom_->exportButton()->bounds(), nullptr).center());
    clock_->advance(1.0);
    QVERIFY(darkroom_->toolbar()->saveToolbar());
}

void RevertToOriginalTest::theDarkroomOffersRevertForAModifiedPhoto() {
    const PhotoAsset asset = modifiedPhoto("Trips/IMG_3.jpg");
    QVERIFY(asset.hasAdjustments());
    openDarkroom(asset);
    // The stored edit came back as its layer.
    QCOMPARE(LayerEngine::getInstance().getNumberOfLayers(), 1);
    pressExportAndWaitForTheChooser();
    SaveToolbar* chooser = darkroom_->toolbar()->saveToolbar();
    QVERIFY(chooser->modifyButton());
    QVERIFY(chooser->revertButton());
    // The panel is exactly as tall as its choices need, so the revert row is not cut off.
    QCOMPARE(chooser->height(), double(SaveToolbar::getToolbarHeightForChoices(chooser->choices())));
    // The revert row is the last one, inside the panel, below the share row.
    QVERIFY(chooser->revertButton()->center().y() > chooser->sharebutton()->center().y());
    QVERIFY(chooser->revertButton()->frame().bottom() <= chooser->height());
    QVERIFY(window_->savePng(grabs() + "/darkroom_chooser_with_revert.png", 2.0));

    // Its row pressed: the chooser goes and the question comes.
    View* row = chooser->revertButton();
    tapAt(*window_, row->convertRectTo(QRectF(0, 0, row->width() / 2, row->height()), nullptr).center());
    clock_->advance(1.0);
    // The blurred backdrop goes with the chooser, which shows the chooser has closed.
    QVERIFY(!darkroom_->blurredView());
    QVERIFY(pumpUntil([&] { return question() != nullptr; }));
    QVERIFY(answer(Popup::Yes));
    QVERIFY(pumpUntil([&] { return !darkroom_->isReverting(); }));
    const std::string path = home_->libraryRoot() + "/Trips/IMG_3.jpg";
    QVERIFY(readBytes(path) == originalBytes_);
    // The darkroom shows the photo as it is now: the original, no layers,
    // nothing left to revert.
    clock_->advance(1.0);
    QVERIFY(pumpUntil([&] { return !darkroom_->isLoadingFullSize() && darkroom_->knowsModifyPlan(); }));
    QCOMPARE(LayerEngine::getInstance().getNumberOfLayers(), 0);
    QVERIFY(darkroom_->asset() && !darkroom_->asset()->hasAdjustments());
    QVERIFY(!darkroom_->hasUnsavedWork());
    QVERIFY(!darkroom_->saveChoices().revert);
    QVERIFY(darkroom_->saveChoices().modify);
}

void RevertToOriginalTest::theChooserFollowsTheLibrarysPlan_data() {
    QTest::addColumn<QString>("photo");
    QTest::addColumn<bool>("blocked");
    QTest::addColumn<bool>("modify");
    // Columns: the photo's path, whether the originals folder is blocked, and whether modifying
    // should be possible.
    QTest::newRow("a library photo") << "Trips/IMG_4.jpg" << false << true;
    // The raw file stays; the edit is kept beside it as the library's version.
    QTest::newRow("a raw photograph") << "Trips/RAW_4.dng" << false << true;
    // The album's originals folder is taken by a file: no edit can be stored.
    QTest::newRow("a folder that cannot keep the original") << "Trips/IMG_4.jpg" << true << false;
    QTest::newRow("a raw photograph whose folder cannot keep its edit") << "Trips/RAW_4.dng" << true << false;
}

void RevertToOriginalTest::theChooserFollowsTheLibrarysPlan() {
    QFETCH(QString, photo);
    QFETCH(bool, blocked);
    QFETCH(bool, modify);
    // Raw rows are told apart by the .dng extension and written as a DNG made from a known
    // picture; other rows get a plain, unmodified photo.
    const bool raw = photo.endsWith(QStringLiteral(".dng"));
    if (raw) {
        const std::string path = home_->libraryRoot() + "/" + photo.toStdString();
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << test::makeDng(*test::knownPicture(320, 240));
    }
    const PhotoAsset asset = raw ? home_->library().fetchAsset(photo.toStdString()).value_or(PhotoAsset())
                                 : modifiedPhoto(photo.toStdString(), false);
    QVERIFY(!asset.localIdentifier().empty());
    if (blocked) {
        // A plain file takes the originals folder's path, so nothing can be created inside it.
        std::ofstream(home_->libraryRoot() + "/Trips/.halvane-originals") << "not a folder";
    }
    const ModifyPlan plan = home_->library().modifyPlan(asset);
    QCOMPARE(plan.possible, modify);
    // Raw photos keep their original in place whether or not the folder is blocked.
    QCOMPARE(plan.keepsOriginalInPlace, raw);
    openDarkroom(asset);
    pressExportAndWaitForTheChooser();
    SaveToolbar* chooser = darkroom_->toolbar()->saveToolbar();
    QCOMPARE(chooser->modifyButton() != nullptr, modify);
    QVERIFY(chooser->copyButton());
    QVERIFY(chooser->sharebutton());
    // An unedited photo has nothing to revert.
    QVERIFY(!chooser->revertButton());
    if (modify) {
        QVERIFY(!chooser->modifyUnavailableRow());
        QCOMPARE(chooser->height(), 207.0);
        // A raw photograph is still modified, and the row says how.
        QCOMPARE(chooser->modifyBodyText()->text(),
                 QString::fromStdString(raw ? localized("Keep the raw original; the edit is saved beside it")
                                            : localized("Modify the image in your photo library")));
        if (raw) QVERIFY(window_->savePng(grabs() + "/darkroom_chooser_raw.png", 2.0));
        return;
    }
    // Copy and share only, and why: the reason stands in the modify row's
    // place, with nothing there to press.
    QVERIFY(chooser->modifyUnavailableRow());
    // The row shows the library's own reason word for word, and the reason is never empty.
    QCOMPARE(chooser->modifyUnavailableText()->text(), QString::fromStdString(plan.reason));
    QVERIFY(!plan.reason.empty());
    QVERIFY(chooser->modifyUnavailableRow()->center().y() < chooser->copyButton()->center().y());
    // None of the row's parts is a MyButton, so there is nothing in it to press.
    for (View* part : chooser->modifyUnavailableRow()->subviews()) QVERIFY(!qobject_cast<MyButton*>(part));
    QVERIFY(window_->savePng(grabs() + "/darkroom_chooser_cannot_modify.png", 2.0));
    // Pressing where the modify row stands saves nothing.
    View* row = chooser->modifyUnavailableRow();
    // The tap must start no save and must leave the same chooser up, with its blurred backdrop
    // still there.
    tapAt(*window_, row->convertRectTo(row->bounds(), nullptr).center());
    clock_->advance(1.0);
    QVERIFY(!darkroom_->isSaving());
    QCOMPARE(darkroom_->toolbar()->saveToolbar(), chooser);
    QVERIFY(darkroom_->blurredView());
}

QTEST_MAIN(RevertToOriginalTest)
#include "RevertToOriginalTest.moc"
