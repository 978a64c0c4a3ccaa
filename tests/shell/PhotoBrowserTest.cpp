// The photo grid on a temporary library of generated photographs: order and
// masonry columns, cell reuse with cancelled requests, live changes, album
// choice with counts, the hand-over to the darkroom, the keyboard, broken
// files and a library that goes away.
#include <QBuffer>
#include <QDir>
#include <QtTest>
#include <filesystem>

#include "PhotoBrowserSupport.h"
#include "foundation/Util.h"
#include "platform/photos/LibraryAuthorization.h"
#include "platform/NotificationCenter.h"
#include "platform/qt/QtDispatch.h"
#include "platform/views/CollectionView.h"
#include "platform/views/CollectionViewMasonryLayout.h"
#include "platform/views/Label.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/TableView.h"
#include "platform/views/TableViewCell.h"
#include "platform/views/Window.h"
#include "shell/CameraRollFolderView.h"
#include "shell/CameraRollParent.h"
#include "shell/CameraRollView.h"
#include "widgets/Popup.h"
#include "widgets/WidgetStyle.h"

using namespace halvane;
using namespace halvane::test;

namespace {

// Stands where the main screen will: records the grid's calls and passes an
// album choice on as the main screen does.
class HostScreen : public View, public CameraRollParent {
public:
    // Implements the CameraRollParent calls by recording them, so tests can assert on what the
    // grid asked its parent to do.
    explicit HostScreen(const QRectF& frame) : View(frame) { setBackgroundColor(WidgetStyle::almostWhite()); }
    // Set by build after the grid exists. Album choices reach the grid only while this is set.
    CameraRollView* grid = nullptr;
    int darkroomOpened = 0;
    // Every y passed to showTopAtPosition, in call order.
    std::vector<double> tops;
    // Stays null until the grid calls startDevelopImage, which lets tests tell whether the image
    // has been handed over yet.
    BitmapRef developed;
    std::optional<PhotoAsset> developedAsset;
    std::optional<PhotoAlbum> chosenAlbum;
    void showTopAtPosition(double y) override { tops.push_back(y); }
    void showDarkroomWithoutImage() override { ++darkroomOpened; }
    void startDevelopImage(const BitmapRef& image, const std::optional<PhotoAsset>& asset) override {
        developed = image;
        developedAsset = asset;
    }
    // Records the album and then forwards it, so a choice made in the album list changes the grid
    // as well.
    void changeFolderInCameraRoll(const std::vector<PhotoAsset>& fetch, const PhotoAlbum& album) override {
        chosenAlbum = album;
        if (grid) grid->changeFolderInCameraRoll(fetch, album);
    }
};

// Samples the pixel at the integer centre. A 200 x 150 thumbnail gives (100, 75).
QColor centreColour(const QImage& image) { return image.pixelColor(image.width() / 2, image.height() / 2); }

// Takes the text after the last '/', skips its first character and reads the leading digits.
// "Trips/p12.jpg" gives 12; a name with no digit there gives 0.
int photoNumber(const PhotoAsset& asset) {
    const std::string id = asset.localIdentifier();
    const auto slash = id.rfind('/');
    const std::string name = slash == std::string::npos ? id : id.substr(slash + 1);
    return std::atoi(name.c_str() + 1); // "p<n>.jpg"
}

} // namespace

class PhotoBrowserTest : public QObject {
    Q_OBJECT
private slots:
    // Installed once for the whole test case, while the library and clock are rebuilt for each
    // test.
    void initTestCase() { QtDispatchBackend::install(); }
    void init();
    void cleanup();

    void listsTheLibraryNewestFirstInThreeMasonryColumns();
    void scrollingReusesCellsAndCancelsTheirRequests();
    void aPhotoAddedAppearsAndARemovedOneGoes();
    void changingTheAlbumChangesTheGridAndTheListCountsAlbums();
    void theAlbumListTakesTheKeysWhileItIsUp();
    void aTapHandsThePhotographToTheParentForTheDarkroom();
    void arrowsMoveTheFocusRingAndEnterOpens();
    void wheelAndPageKeysScroll();
    void brokenFilesShowEmptyTilesAndTheGridGoesOn();
    void aVanishedLibraryFolderGivesTheDeclinedState();
    void declinedAccessShowsTheTextAndTheButton();
    void grabsTheGridAndTheAlbumList();

private:
    void build();
    QRectF itemInWindow(int index) const;
    bool visibleCellsShowTheirPhotos() const;

    std::unique_ptr<TemporaryLibrary> lib_;
    std::unique_ptr<ManualAnimationClock> clock_;
    std::unique_ptr<Window> window_;
    // host_ and grid_ are owned by the window's view tree. They are valid only while window_ lives
    // and the next build has not replaced them.
    HostScreen* host_ = nullptr;
    // Mutable so the const check can record why it failed, for use in failure messages.
    mutable QString lastMismatch_;
    CameraRollView* grid_ = nullptr;
};

// The window is not built here. Each test first adds its photos and then calls build.
void PhotoBrowserTest::init() {
    lib_ = std::make_unique<TemporaryLibrary>();
    clock_ = std::make_unique<ManualAnimationClock>();
}

// Destroying the window and flushing deferred deletes comes before dropping the library, and the
// dark-mode flag is reset for the next test.
void PhotoBrowserTest::cleanup() {
    window_.reset();
    // Views taken off the screen go before the image manager they used.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    clock_.reset();
    lib_.reset();
    Util::setDarkMode(false);
}

// A main screen's worth: the grid where the main screen puts it.
void PhotoBrowserTest::build() {
    // A 414 x 896 host with the grid inset 60 from the top and 120 shorter, which makes the grid
    // 776 tall.
    window_ = std::make_unique<Window>();
    window_->show();
    const double W = 414, H = 896;
    host_ = window_->rootView()->addSubview(std::make_unique<HostScreen>(QRectF(0, 0, W, H)));
    auto grid = std::make_unique<CameraRollView>(QRectF(0, 60, W, H - 120), lib_->sharedLibrary(), &lib_->images());
    grid->setParent(host_);
    // Starts fully transparent. The first test expects alpha 1.0 after build, so starting the grid
    // brings it into view.
    grid->setAlpha(0);
    grid_ = host_->addSubview(std::move(grid));
    host_->grid = grid_;
    grid_->startWithADefaultFolder();
    QVERIFY(waitUntil([&] { return !grid_->isListing(); }));
    // Advances the clock 0.3 s after listing ends, so animations started by the listing have run
    // before the test checks anything.
    clock_->advance(0.3);
}

// Converts the item's frame from collection coordinates to window coordinates, since a null target
// means the window. Tap helpers need window coordinates.
QRectF PhotoBrowserTest::itemInWindow(int index) const {
    CollectionView* c = grid_->negativeCollectionView();
    return c->convertRectTo(c->frameForItem(index), nullptr);
}

// Index i of the visible items must match allPhotos()[i]. Its cell must hold an image whose centre
// pixel is within tolerance of that photograph's colour. The first failure is recorded and ends
// the check.
bool PhotoBrowserTest::visibleCellsShowTheirPhotos() const {
    CollectionView* c = grid_->negativeCollectionView();
    for (int index : c->indexesForVisibleItems()) {
        auto* cell = static_cast<CameraRollCell*>(c->cellForItem(index));
        if (!cell || cell->getImage().isNull()) {
            lastMismatch_ = QStringLiteral("item %1 has no picture").arg(index);
            return false;
        }
        const QColor shown = centreColour(cell->getImage());
        const QColor wanted = colourOfPhoto(photoNumber(grid_->allPhotos()[index]));
        if (!sameColour(shown, wanted)) {
            lastMismatch_ = QStringLiteral("item %1 shows %2 for %3").arg(index).arg(shown.name(), wanted.name());
            return false;
        }
    }
    return true;
}

// File times of 0, 100, ... 500 s make p5 the newest, so the expected order is 5, 4, ... 0.
void PhotoBrowserTest::listsTheLibraryNewestFirstInThreeMasonryColumns() {
    const QSize sizes[] = {{400, 300}, {300, 400}, {400, 400}, {300, 600}, {600, 300}, {400, 300}};
    for (int n = 0; n < 6; ++n)
        lib_->addPhoto("p" + std::to_string(n) + ".jpg", n, sizes[n].width(), sizes[n].height(), 100L * n);
    build();

    QCOMPARE(grid_->alpha(), 1.0);
    QCOMPARE(grid_->currentAssetCollection()->localizedTitle(), std::string("All Photos"));
    QCOMPARE(int(grid_->allPhotos().size()), 6);
    for (int i = 0; i < 6; ++i) QCOMPARE(photoNumber(grid_->allPhotos()[i]), 5 - i);

    CollectionView* c = grid_->negativeCollectionView();
    const auto& layout = static_cast<const CollectionViewMasonryLayout&>(c->collectionLayout());
    // Each column is 138 wide, and item heights keep the aspect ratio. A 400 x 300 photo is 103.5
    // tall.
    const double column = 414.0 / 3;
    const double top = 414 / 1.455 - Util::adjustForiPhoneX();
    double bottoms[3] = {top, top, top};
    for (int i = 0; i < 6; ++i) {
        // Item i is photo 5 - i, so its size is read from the reversed index.
        const QSize s = sizes[5 - i];
        const QRectF f = c->frameForItem(i);
        QVERIFY2(qAbs(f.width() - column) < 0.5, qPrintable(QString::number(f.width())));
        QVERIFY(qAbs(f.height() - column * s.height() / s.width()) < 0.5);
        // Each photograph goes to the shortest column, the leftmost of equals.
        const int expected = int(std::min_element(bottoms, bottoms + 3) - bottoms);
        QCOMPARE(layout.columnOfItem(i), expected);
        QVERIFY(qAbs(f.x() - expected * column) < 0.5);
        QVERIFY2(qAbs(f.y() - bottoms[expected]) < 0.5,
                 qPrintable(QStringLiteral("%1: %2 vs %3").arg(i).arg(f.y()).arg(bottoms[expected])));
        bottoms[expected] += f.height();
    }
    QVERIFY(waitUntil([&] { return visibleCellsShowTheirPhotos(); }));
    // Thumbnails are asked for at 200 x 200 and fit it.
    auto* cell = static_cast<CameraRollCell*>(c->cellForItem(1));
    QVERIFY(cell->getImage().width() <= 200 && cell->getImage().height() <= 200);
    // Either the grid reported a top position to its parent, or it has not scrolled at all.
    QVERIFY(!host_->tops.empty() || c->contentOffset().y() == 0);
}

void PhotoBrowserTest::scrollingReusesCellsAndCancelsTheirRequests() {
    // Widths alternate between 96 and 64 at a height of 64, so neighbouring items have different
    // heights.
    for (int n = 0; n < 240; ++n) lib_->addPhoto("p" + std::to_string(n) + ".jpg", n, n % 2 ? 96 : 64, 64, 10L * n);
    build();
    CollectionView* c = grid_->negativeCollectionView();
    const int firstCells = c->cellCount();
    QVERIFY(firstCells > 0);
    // Fast wheel scrolling while nothing has been decoded yet.
    for (int k = 0; k < 40; ++k) {
        wheelAt(*window_, QPointF(207, 600), -480);
        clock_->advance(1.0 / 60);
    }
    clock_->advance(2.0);
    QVERIFY(c->contentOffset().y() > 2000);
    // Fewer than three times the initial cell count after scrolling past 2000 means cells were
    // reused rather than created for each item.
    QVERIFY2(c->cellCount() < 3 * firstCells, qPrintable(QString::number(c->cellCount())));
    QVERIFY(grid_->thumbnailRequestsCancelled() > 0);
    // Some requests were cancelled as cells were reused, but not every request that was started.
    QVERIFY(grid_->thumbnailRequestsStarted() > grid_->thumbnailRequestsCancelled());
    // Whatever is in sight ends with its own photograph, never a stale one.
    QVERIFY(waitUntil([&] { return visibleCellsShowTheirPhotos(); }));
    QVERIFY(!host_->tops.empty());
    const double shownAt = c->contentOffset().y();
    // The last top reported to the host is the offset the grid ended at.
    QCOMPARE(host_->tops.back(), shownAt);
    // Coming back shows the kept thumbnails at once, without asking again.
    lib_->images().waitForDone();
    waitUntil([] { return false; }, 0.05);
    c->setContentOffset(QPointF(0, 0));
    const int started = grid_->thumbnailRequestsStarted();
    // Checked with no event pumping at all. Cached thumbnails must appear during setContentOffset
    // itself, and the started count must not grow.
    c->setContentOffset(QPointF(0, shownAt));
    QVERIFY2(visibleCellsShowTheirPhotos(), qPrintable(lastMismatch_));
    QCOMPARE(grid_->thumbnailRequestsStarted(), started);
}

void PhotoBrowserTest::aPhotoAddedAppearsAndARemovedOneGoes() {
    for (int n = 1; n <= 3; ++n) lib_->addPhoto("p" + std::to_string(n) + ".jpg", n, 300, 200, 100L * n);
    build();
    QCOMPARE(int(grid_->allPhotos().size()), 3);
    QVERIFY(grid_->isObservingLibrary());
    lib_->library().waitForWorker();
    // Pumps events for 0.2 s after the library worker finishes, so the library is settled before
    // files change.
    waitUntil([] { return false; }, 0.2);

    // A time of 1000 s makes p9 newer than the others, so it must become item 0.
    lib_->addPhoto("p9.jpg", 9, 200, 300, 1000);
    QVERIFY(waitUntil([&] { return grid_->allPhotos().size() == 4; }));
    QCOMPARE(photoNumber(grid_->allPhotos()[0]), 9);
    QVERIFY(waitUntil([&] { return visibleCellsShowTheirPhotos(); }));

    // Removes the file on disk only. The grid must learn of it through the library's observation.
    std::filesystem::remove(lib_->at("p2.jpg"));
    QVERIFY(waitUntil([&] { return grid_->allPhotos().size() == 3; }));
    for (const PhotoAsset& asset : grid_->allPhotos()) QVERIFY(photoNumber(asset) != 2);
    QVERIFY(waitUntil([&] { return visibleCellsShowTheirPhotos(); }));
}

void PhotoBrowserTest::changingTheAlbumChangesTheGridAndTheListCountsAlbums() {
    lib_->addPhoto("p0.jpg", 0, 300, 200, 10);
    lib_->addPhoto("Trips/p1.jpg", 1, 300, 200, 20);
    lib_->addPhoto("Trips/p2.jpg", 2, 200, 300, 30);
    // Home photos get times 30, 40 and 50 s, so p5 is the newest in Home.
    for (int n = 3; n <= 5; ++n) lib_->addPhoto("Home/p" + std::to_string(n) + ".jpg", n, 300, 300, 10L * n);
    build();
    QCOMPARE(int(grid_->allPhotos().size()), 6);

    auto* list = host_->addSubview(
        std::make_unique<CameraRollFolderView>(host_->bounds(), lib_->sharedLibrary(), &lib_->images()));

    QVERIFY(waitUntil([&] { return !list->isListing(); }));
    list->setParent(host_);
    std::vector<std::string> titles;
    for (const PhotoAlbum& album : list->sectionFetchResults()) titles.push_back(album.localizedTitle());
    // Fullest first; the empty "Halvane" album is left out.
    QCOMPARE(titles, (std::vector<std::string>{"All Photos", "Recently Added", "Home", "Trips"}));
    // Rows are All Photos 6, Recently Added 6, Home 3 and Trips 2.
    QCOMPARE(list->counts(), (std::vector<int>{6, 6, 3, 2}));

    // Collects every subview tagged as a count label. Running the checks over three reloads makes
    // sure reused cells keep exactly one count label each.
    auto countLabels = [&](int row) {
        std::vector<Label*> labels;
        for (View* v : list->tableView()->cellForRow(row)->subviews())
            if (v->tag() == CameraRollFolderView::countLabelTag) labels.push_back(qobject_cast<Label*>(v));
        return labels;
    };
    for (int reload = 0; reload < 3; ++reload) {
        for (int row = 0; row < 4; ++row) {
            const auto labels = countLabels(row);
            QCOMPARE(int(labels.size()), 1);
            QCOMPARE(labels[0]->text(), QString::number(list->counts()[row]));
            QCOMPARE(list->tableView()->cellForRow(row)->textLabel()->text(),
                     QString::fromStdString(titles[std::size_t(row)]));
        }
        list->tableView()->reloadData();
    }
    // Each row shows its album's newest photograph as a square.
    QVERIFY(waitUntil([&] {
        for (int row = 0; row < 4; ++row)
            if (list->tableView()->cellForRow(row)->imageView()->image().isNull()) return false;
        return true;
    }));
    // Row 2 is Home, whose newest photograph is p5.
    const QImage homeSquare = list->tableView()->cellForRow(2)->imageView()->image();
    QCOMPARE(homeSquare.width(), homeSquare.height());
    QVERIFY(sameColour(centreColour(homeSquare), colourOfPhoto(5)));

    // Choosing "Trips" by a tap on its row.
    const QRectF row = list->tableView()->convertRectTo(list->tableView()->frameForItem(3), nullptr);
    tapAt(*window_, row.center());
    QVERIFY(host_->chosenAlbum);
    QCOMPARE(host_->chosenAlbum->localizedTitle(), std::string("Trips"));
    QCOMPARE(grid_->currentAssetCollection()->localizedTitle(), std::string("Trips"));
    QCOMPARE(grid_->negativeCollectionView()->numberOfItems(), 2);
    QCOMPARE(photoNumber(grid_->allPhotos()[0]), 2);
    QVERIFY(waitUntil([&] { return visibleCellsShowTheirPhotos(); }));

    // The back button slides the list away and removes it.
    QPointer<CameraRollFolderView> guard(list);
    tapAt(*window_, list->backButton()->convertRectTo(list->backButton()->bounds(), nullptr).center());
    clock_->advance(0.3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!guard || !guard->superview());
}

void PhotoBrowserTest::theAlbumListTakesTheKeysWhileItIsUp() {
    lib_->addPhoto("p0.jpg", 0, 300, 200, 10);
    lib_->addPhoto("Trips/p1.jpg", 1, 300, 200, 20);
    for (int n = 2; n <= 4; ++n) lib_->addPhoto("Home/p" + std::to_string(n) + ".jpg", n, 300, 300, 10L * n);
    build();
    auto* list = host_->addSubview(
        std::make_unique<CameraRollFolderView>(host_->bounds(), lib_->sharedLibrary(), &lib_->images()));
    QVERIFY(waitUntil([&] { return !list->isListing(); }));
    list->setParent(host_);
    QCOMPARE(list->highlightedRow(), -1);
    struct Step {
        int key;
        int row;
    } steps[] = {{Qt::Key_Down, 0}, {Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Down, 3},
                 {Qt::Key_Down, 3}, {Qt::Key_Up, 2}};
    for (const Step& s : steps) {
        pressKey(*window_, s.key);
        QCOMPARE(list->highlightedRow(), s.row);
        // Only the highlighted row carries the highlight colour; every other row is transparent.
        for (int row = 0; row < 4; ++row)
            QCOMPARE(list->tableView()->cellForRow(row)->backgroundColor(),
                     row == s.row ? CameraRollFolderView::highlightColor() : QColor(Qt::transparent));
    }
    // The grid below kept still.
    QCOMPARE(grid_->focusedIndex(), -1);
    QVERIFY(grid_->focusRing()->isHidden());
    // Return chooses the highlighted row, Home, which has three photos.
    pressKey(*window_, Qt::Key_Return);
    QVERIFY(host_->chosenAlbum);
    QCOMPARE(host_->chosenAlbum->localizedTitle(), std::string("Home"));
    QCOMPARE(grid_->negativeCollectionView()->numberOfItems(), 3);
    QPointer<CameraRollFolderView> guard(list);
    pressKey(*window_, Qt::Key_Escape);
    clock_->advance(0.3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!guard || !guard->superview());
    // With the list gone the arrows reach the grid again.
    pressKey(*window_, Qt::Key_Down);
    // The first Down on the grid focuses item 0 rather than moving an existing focus.
    QCOMPARE(grid_->focusedIndex(), 0);
}

void PhotoBrowserTest::aTapHandsThePhotographToTheParentForTheDarkroom() {
    lib_->addPhoto("p0.jpg", 0, 600, 400, 10);
    lib_->addPhoto("p1.jpg", 1, 300, 400, 20);
    lib_->addPhoto("p2.jpg", 2, 400, 400, 30);
    build();
    QVERIFY(waitUntil([&] { return visibleCellsShowTheirPhotos(); }));
    // Item 1 is p1, 300 x 400, because p2 is newest and takes item 0.
    tapAt(*window_, itemInWindow(1).center());
    QVERIFY(waitUntil([&] { return host_->darkroomOpened == 1; }));
    QVERIFY(grid_->selectedEnlargedImage());
    QCOMPARE(grid_->selectedCell(), grid_->negativeCollectionView()->cellForItem(1));
    // The picture starts exactly over the cell's picture.
    const QRectF start = grid_->selectedEnlargedImage()->presentedFrame();
    QVERIFY(qAbs(start.x() - grid_->selectedCellFrame().x()) < 0.5);
    QVERIFY(qAbs(start.width() - grid_->selectedCellFrame().width()) < 0.5);
    // Right after the tap the darkroom has been opened, but the developed image has not been
    // handed over.
    QVERIFY(!host_->developed);

    clock_->advance(0.3);
    QVERIFY(host_->developed);
    QCOMPARE(photoNumber(*host_->developedAsset), 1);
    // The bytes at pixel (10, 10) are read as red, green and blue and matched against
    // colourOfPhoto(1).
    QVERIFY(sameColour(QColor(host_->developed->pixel(10, 10)[0], host_->developed->pixel(10, 10)[1],
                              host_->developed->pixel(10, 10)[2]),
                       colourOfPhoto(1)));
    QCOMPARE(grid_->negativeCollectionView()->alpha(), 0.0);
    // It lands centred, at the darkroom's size for a 3:4 photograph.
    const QRectF end = grid_->selectedEnlargedImage()->frame();
    // 207 is half of the 414-wide host.
    QVERIFY(qAbs(end.center().x() - 207) < 0.5);
    QVERIFY(qAbs(end.width() / end.height() - 0.75) < 0.01);

    // Restoring brings the grid back to full alpha and drops the enlarged picture.
    grid_->restoreViewAfterSelectedImageHasBeenSelected();
    QCOMPARE(grid_->negativeCollectionView()->alpha(), 1.0);
    QVERIFY(!grid_->selectedEnlargedImage());
}

void PhotoBrowserTest::arrowsMoveTheFocusRingAndEnterOpens() {
    for (int n = 0; n < 9; ++n) lib_->addPhoto("p" + std::to_string(n) + ".jpg", n, 300, 300, 10L * n);
    build();
    QVERIFY(grid_->focusRing()->isHidden());
    struct Step {
        int key;
        int focused;
    } steps[] = {{Qt::Key_Down, 0}, {Qt::Key_Right, 1}, {Qt::Key_Down, 4}, {Qt::Key_Left, 3},
                 {Qt::Key_Left, 3 - 0 - 0}, {Qt::Key_Up, 0}, {Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Right, 2}};
    steps[4].focused = 3; // the left edge stops it
    for (const Step& s : steps) {
        pressKey(*window_, s.key);
        clock_->advance(0.5);
        QCOMPARE(grid_->focusedIndex(), s.focused);
        QVERIFY(!grid_->focusRing()->isHidden());
        const QRectF ring = grid_->focusRing()->frame();
        QVERIFY(ring.intersects(grid_->negativeCollectionView()->frameForItem(s.focused)));
    }
    // Return opens the focused item, 2, so the developed asset must be allPhotos()[2].
    pressKey(*window_, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return host_->darkroomOpened == 1; }));
    clock_->advance(0.3);
    QVERIFY(host_->developedAsset);
    QCOMPARE(host_->developedAsset->localIdentifier(), grid_->allPhotos()[2].localIdentifier());
    // With the grid faded for the darkroom the keys are left alone.
    pressKey(*window_, Qt::Key_Left);
    QCOMPARE(grid_->focusedIndex(), 2);
}

void PhotoBrowserTest::wheelAndPageKeysScroll() {
    for (int n = 0; n < 90; ++n) lib_->addPhoto("p" + std::to_string(n) + ".jpg", n, 64, 64, 10L * n);
    build();
    CollectionView* c = grid_->negativeCollectionView();
    const double maxY = c->maximumContentOffset().y();
    QVERIFY(maxY > 1000);
    wheelAt(*window_, QPointF(207, 600), -120);
    clock_->advance(1.0);
    const double afterWheel = c->contentOffset().y();
    QVERIFY(afterWheel > 0);
    pressKey(*window_, Qt::Key_PageDown);
    clock_->advance(1.0);
    // A page step is the grid height minus 90. With a grid 776 tall that is a 686 step.
    QVERIFY(qAbs(c->contentOffset().y() - (afterWheel + grid_->height() - 90)) < 1);
    pressKey(*window_, Qt::Key_End);
    clock_->advance(1.0);
    // End lands exactly on the maximum offset, and Home exactly on 0.
    QCOMPARE(c->contentOffset().y(), maxY);
    pressKey(*window_, Qt::Key_PageUp);
    clock_->advance(1.0);
    QVERIFY(qAbs(c->contentOffset().y() - (maxY - grid_->height() + 90)) < 1);
    pressKey(*window_, Qt::Key_Home);
    clock_->advance(1.0);
    QCOMPARE(c->contentOffset().y(), 0.0);
    // Arrows bring the focused photograph into sight.
    for (int i = 0; i < 12; ++i) pressKey(*window_, Qt::Key_Down);
    clock_->advance(1.0);
    const QRectF focused = c->frameForItem(grid_->focusedIndex());
    QVERIFY(grid_->focusedIndex() > 20);
    // Needs focus past index 20 after twelve presses, with that item's frame inside the
    // collection's visible bounds, so the grid scrolled to it.
    QVERIFY(c->bounds().contains(focused));
}

void PhotoBrowserTest::brokenFilesShowEmptyTilesAndTheGridGoesOn() {
    lib_->addPhoto("p1.jpg", 1, 300, 200, 10);
    // The empty file, the repeated-byte file and the 300-byte cut file must all be left out of the
    // listing.
    lib_->addBytes("empty.jpg", "", 20);
    lib_->addBytes("garbage.jpg", std::string(3000, '\x5a'), 30);
    lib_->addPhoto("whole.jpg", 7, 300, 200, 40);
    {
        QFile whole(QString::fromStdString(lib_->at("whole.jpg")));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        // Copies only the first 300 bytes of a real JPEG. whole.jpg then serves only as the source
        // and is removed.
        lib_->addBytes("cut.jpg", whole.read(300).toStdString(), 50);
    }
    std::filesystem::remove(lib_->at("whole.jpg"));
    lib_->addPhoto("p3.jpg", 3, 200, 300, 60);
    lib_->addPhoto("p4.jpg", 4, 200, 300, 70);
    build();
    // A photograph that vanishes before its thumbnail is read.
    std::filesystem::remove(lib_->at("p4.jpg"));

    // Files that cannot be read are not listed at all and stop nothing.
    std::vector<std::string> listed;
    for (const PhotoAsset& a : grid_->allPhotos()) listed.push_back(a.localIdentifier());
    // Identifiers are paths relative to the root, newest first: p4 at 70 s, p3 at 60 s, p1 at 10
    // s.
    QCOMPARE(listed, (std::vector<std::string>{"p4.jpg", "p3.jpg", "p1.jpg"}));

    // The vanished one shows a neutral tile, then leaves the grid; the others
    // show their pictures.
    CollectionView* c = grid_->negativeCollectionView();
    // p4 was removed after build, so it leaves once the grid notices the file is gone.
    QVERIFY(waitUntil([&] {
        for (const PhotoAsset& a : grid_->allPhotos())
            if (a.localIdentifier() == "p4.jpg") return false;
        return true;
    }));
    QCOMPARE(c->numberOfItems(), 2);
    QVERIFY2(waitUntil([&] { return visibleCellsShowTheirPhotos(); }), qPrintable(lastMismatch_));

    // A picture whose headers read but whose data stops short is listed and
    // shows the neutral tile.
    {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImage picture(120, 90, QImage::Format_RGB32);
        picture.fill(Qt::red);
        picture.save(&buffer, "JPEG", 90);
        const int sos = int(jpeg.indexOf(QByteArray("\xff\xda", 2)));
        QVERIFY(sos > 0);
        // The two bytes after the marker are read as a big-endian length. The kept prefix ends
        // where that segment ends: a marker at 600 with length 12 keeps 614 bytes.
        const int length = (uchar(jpeg[sos + 2]) << 8) | uchar(jpeg[sos + 3]);
        lib_->addBytes("damaged.jpg", jpeg.left(sos + 2 + length).toStdString(), 80);
    }
    // A time of 80 s makes damaged.jpg the newest, so it becomes item 0.
    QVERIFY(waitUntil([&] { return c->numberOfItems() == 3; }));
    QCOMPARE(grid_->allPhotos()[0].localIdentifier(), std::string("damaged.jpg"));
    QVERIFY(waitUntil([&] {
        auto* cell = static_cast<CameraRollCell*>(c->cellForItem(0));
        return cell && cell->isShowingEmptyTile();
    }));
    auto* damaged = static_cast<CameraRollCell*>(c->cellForItem(0));
    QVERIFY(damaged->getImage().isNull());
    QCOMPARE(damaged->imageView()->backgroundColor(), CameraRollCell::emptyTileColor());
    // The empty tile's image frame is inset 5 on each side of the cell.
    QCOMPARE(damaged->getImageFrame(), QRectF(damaged->bounds()).adjusted(5, 5, -5, -5));
    QVERIFY(!grid_->isShowingDeclinedAccess());

    // Tapping it says why it does not open, and opens nothing.
    std::vector<std::string> said;
    // The int's address serves only as the observer's identity, so it can be removed after the
    // tap.
    int observer = 0;
    NotificationCenter::defaultCenter().addObserver(&observer, "showPopupAndReturnAnswer", [&](const Notification& n) {
        said.push_back(std::any_cast<PopupRef>(n.object)->text());
    });
    tapAt(*window_, itemInWindow(0).center());
    QVERIFY(waitUntil([&] { return !said.empty(); }));
    NotificationCenter::defaultCenter().removeObserver(&observer);
    // rfind with position 0 is a prefix check on the popup text.
    QVERIFY(said.front().rfind("The picture could not be opened.", 0) == 0);
    QCOMPARE(host_->darkroomOpened, 0);
}

void PhotoBrowserTest::aVanishedLibraryFolderGivesTheDeclinedState() {
    for (int n = 0; n < 3; ++n) lib_->addPhoto("p" + std::to_string(n) + ".jpg", n, 300, 200, 10L * n);
    build();
    lib_->library().waitForWorker();
    waitUntil([] { return false; }, 0.2);
    // The whole library root is removed after the library has settled, not just some files in it.
    std::filesystem::remove_all(lib_->root());
    QVERIFY(waitUntil([&] { return grid_->isShowingDeclinedAccess(); }));
    QVERIFY(grid_->negativeCollectionView()->isHidden());
    // The folder is named, the home folder shortened to "~".
    QVERIFY(grid_->declinedText()->text().contains(QStringLiteral("\n~/Pictures\n")));
    QVERIFY(grid_->declinedText()->text().contains("moved, renamed or unplugged"));
    QCOMPARE(grid_->declinedButton()->getText(), QStringLiteral("SETTINGS"));
    // Unlike the other grabs, this one must succeed. The folder defaults to the temporary folder
    // when the variable is unset.
    QVERIFY(window_->savePng(qEnvironmentVariable("HALVANE_GRAB_DIR", QDir::tempPath()) + "/photo_grid_folder_gone.png", 2.0));

    // The button asks for a folder again; another one with photographs.
    const std::string other = lib_->home().path().toStdString() + "/Other";
    lib_->addPhoto(other + "/p7.jpg", 7, 300, 200, 10);
    // The answer is set before the tap, so the button's request receives the Other folder.
    TemporaryLibrary::answerLibrary(int(LibraryAccessAnswer::Choice::ChooseFolder), other);
    tapAt(*window_, grid_->declinedButton()->convertRectTo(grid_->declinedButton()->bounds(), nullptr).center());
    QVERIFY(waitUntil([&] { return !grid_->isShowingDeclinedAccess(); }));
    // The vanished folder's photographs never come back, not even while listing.
    QVERIFY(grid_->allPhotos().size() <= 1);
    QVERIFY(waitUntil([&] { return grid_->allPhotos().size() == 1; }));
    QCOMPARE(photoNumber(grid_->allPhotos()[0]), 7);
}

void PhotoBrowserTest::declinedAccessShowsTheTextAndTheButton() {
    lib_->addPhoto("p0.jpg", 0, 300, 200, 10);
    // Clearing the access granted by the TemporaryLibrary constructor and declining before build
    // means the grid starts in the declined state.
    LibraryAuthorization::reset();
    TemporaryLibrary::answerLibrary(int(LibraryAccessAnswer::Choice::DontAllow));
    bool answered = false;
    LibraryAuthorization::requestAuthorization([&](AuthorizationStatus) { answered = true; });
    QVERIFY(waitUntil([&] { return answered; }));
    build();
    QVERIFY(grid_->isShowingDeclinedAccess());
    QCOMPARE(grid_->declinedText()->text(),
             QStringLiteral("Press Settings below and\nallow Halvane to use\nyour photo library."));
    QCOMPARE(grid_->declinedButton()->getText(), QStringLiteral("SETTINGS"));
    // A declined grid neither watches the library nor lists any items.
    QVERIFY(!grid_->isObservingLibrary());
    QCOMPARE(grid_->negativeCollectionView()->numberOfItems(), 0);
}

void PhotoBrowserTest::grabsTheGridAndTheAlbumList() {
    const QString out = qEnvironmentVariable("HALVANE_GRAB_DIR", QDir::tempPath());
    const QSize sizes[] = {{400, 300}, {300, 400}, {400, 400}, {300, 600}, {600, 300}, {400, 300}, {300, 450}};
    for (int n = 0; n < 21; ++n) {
        const QSize s = sizes[n % 7];
        // Every third photo goes into Trips, so the album list has more than one folder to show.
        lib_->addPhoto((n % 3 == 0 ? "Trips/p" : "p") + std::to_string(n) + ".jpg", n, s.width(), s.height(), 10L * n);
    }
    for (bool dark : {false, true}) {
        Util::setDarkMode(dark);
        // The grid is built once in light mode and once in dark mode. Resetting the window between
        // builds leaves host_ and grid_ stale until the next build.
        build();
        QVERIFY(waitUntil([&] { return visibleCellsShowTheirPhotos(); }));
        pressKey(*window_, Qt::Key_Down);
        pressKey(*window_, Qt::Key_Right);
        clock_->advance(1.0);
        QVERIFY(window_->savePng(out + (dark ? "/photo_grid_dark.png" : "/photo_grid_light.png"), 2.0));
        window_.reset();
    }
    Util::setDarkMode(false);
    build();
    auto* list = host_->addSubview(
        std::make_unique<CameraRollFolderView>(host_->bounds(), lib_->sharedLibrary(), &lib_->images()));
    QVERIFY(waitUntil([&] { return !list->isListing(); }));
    // Waits until every row's album square has loaded, so the grab shows thumbnails rather than
    // empty rows.
    QVERIFY(waitUntil([&] {
        for (int row = 0; row < list->tableView()->numberOfRows(); ++row)
            if (list->tableView()->cellForRow(row)->imageView()->image().isNull()) return false;
        return true;
    }));
    QVERIFY(window_->savePng(out + "/album_list.png", 2.0));
}

QTEST_MAIN(PhotoBrowserTest)
#include "PhotoBrowserTest.moc"
