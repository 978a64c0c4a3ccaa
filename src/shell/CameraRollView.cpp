/*
 * Shows the photo library's pictures in a masonry grid of CameraRollCells and takes a chosen one
 * into the darkroom. Albums are listed on the library work queue and answered on the main thread;
 * the fullest one fills m_allPhotos, and later library changes list the current album again. Each
 * visible cell asks the image manager for a thumbnail, kept in a cache bounded by memory, and
 * choosing a photo requests a screen-sized picture, flies it into place and hands it to the
 * CameraRollParent. m_alive guards every late callback, m_listing lets a newer listing replace an
 * older one, and m_selecting keeps two selections from overlapping. A focus ring, moved by the
 * arrow keys, stands in for the pointer.
 */
#include "shell/CameraRollView.h"
#include "foundation/NotificationNames.h"

#include <QDir>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <filesystem>
#include <algorithm>
#include <cmath>

#include "darkroom/DarkroomToolbarView.h"
#include "darkroom/FilmToolbar.h"
#include "foundation/Util.h"
#include "layers/LayerEngine.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/photos/LibraryAuthorization.h"
#include "platform/qt/QtDispatch.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/views/CollectionView.h"
#include "platform/views/CollectionViewMasonryLayout.h"
#include "platform/views/ImageView.h"
#include "platform/views/TextView.h"
#include "platform/views/Window.h"
#include "print/save/AssetReverter.h"
#include "shell/CameraRollCell.h"
#include "shell/CameraRollParent.h"
#include "widgets/MyButton.h"
#include "widgets/Popup.h"
#include "widgets/ScreenOperations.h"
#include "widgets/WidgetImages.h"
#include "widgets/WidgetStyle.h"

namespace halvane {

namespace {

// Only the Authorized status counts; every other status leads to the declined-access text instead
// of the grid.
bool authorized() { return LibraryAuthorization::authorizationStatus() == AuthorizationStatus::Authorized; }

} // namespace

// A null library or image manager means the shared ones, resolved at each use by library() and
// images(). Nothing is listed here: startWithADefaultFolder has to be called to fill the grid.
CameraRollView::CameraRollView(const QRectF& frame, std::shared_ptr<PhotoLibrary> library, ImageManager* images)
    : View(frame), m_library(library), m_images(images) {
    // Thumbnail costs are counted in kibibytes (see the insert in requestThumbnail), so the limit
    // is divided by 1024 the same way.
    m_thumbnails.setMaxCost(thumbnailMemoryLimit / 1024);
    setBackgroundColor(Qt::transparent);

    auto layout = std::make_unique<CollectionViewMasonryLayout>();
    layout->columnCount = columns;
    // The cells inset their pictures by 5 points, which makes the gaps.
    layout->columnSpacing = 0;
    layout->interitemSpacing = 0;
    // Room for the main screen's top picture.
    layout->sectionInset = QMarginsF(0, topPictureHeight(width(), Util::getScreenHeight()) - Util::adjustForiPhoneX(), 0, 0);

    auto collection = std::make_unique<CollectionView>(bounds(), std::move(layout));
    collection->setBackgroundColor(Qt::transparent);
    // The factory makes CameraRollCells, which is what lets cellForItem and the other methods
    // static_cast dequeued cells to that type.
    collection->registerCell(QString::fromLatin1(reuseIdentifier), [] { return new CameraRollCell(); });
    collection->setDataSource(this);
    collection->setCollectionDelegate(this);
    m_collection = addSubview(std::move(collection));

    auto ring = std::make_unique<View>();
    ring->setBorderWidth(2.5);
    ring->setBorderColor(WidgetStyle::almostBlack());
    ring->setCornerRadius(CameraRollCell::imageCornerRadius + 2);
    ring->setUserInteractionEnabled(false);
    ring->setHidden(true);
    // The ring lives inside the collection so it scrolls with the items; it stays hidden until the
    // first arrow key shows it.
    m_focusRing = m_collection->addSubview(std::move(ring));
}

// m_alive is cancelled first so that any callback arriving during teardown returns at once. Then
// the listing, the change observer, the selection request and every visible cell's thumbnail
// request are let go, and the data source and delegate are cleared so the collection cannot call
// back into this half-destroyed view.
CameraRollView::~CameraRollView() {
    m_alive.cancel();
    if (m_contextMenu) m_contextMenu->deleteLater();
    m_listing.cancel();
    if (m_observing) library().unregisterChangeObserver(this);
    if (m_selectRequest) images().cancelImageRequest(m_selectRequest);
    for (int index : m_collection->indexesForVisibleItems())
        if (auto* cell = static_cast<CameraRollCell*>(m_collection->cellForItem(index))) cancelThumbnail(cell);
    m_collection->setDataSource(nullptr);
    m_collection->setCollectionDelegate(nullptr);
}

// Deliberately never deleted.
ImageManager& CameraRollView::sharedImageManager() {
    // Lives as long as the process: requests may still be finishing at exit.
    static ImageManager* manager = new ImageManager(PhotoLibrary::shared());
    return *manager;
}

PhotoLibrary& CameraRollView::library() const { return m_library ? *m_library : PhotoLibrary::shared(); }

ImageManager& CameraRollView::images() const { return m_images ? *m_images : sharedImageManager(); }

// Null when the parent has gone (m_parent is a QPointer) or does not implement CameraRollParent;
// every caller checks.
CameraRollParent* CameraRollView::parentScreen() const { return dynamic_cast<CameraRollParent*>(m_parent.data()); }

void CameraRollView::layoutSubviews() {
    m_collection->setFrame(bounds());
}

double CameraRollView::topPictureHeight(double screenWidth, double screenHeight) {
    // The top picture is the smaller of a width-based height and 45% of the screen height.
    return std::min(screenWidth / 1.455, 0.45 * screenHeight);
}

// Returns the topmost photo under the content offset and how far into it the offset lies, as a
// fraction of its height: offset 500 over a frame from 450 to 650 gives 0.25. {-1, 0} at the very
// top or when no visible item reaches below the offset.
std::pair<int, double> CameraRollView::topPhoto() const {
    const double top = m_collection->contentOffset().y();
    if (top <= 0) return {-1, 0.0};
    int best = -1;
    double bestY = 0;
    for (int index : m_collection->indexesForVisibleItems()) {
        const QRectF frame = m_collection->frameForItem(index);
        // Items wholly above the offset are not in sight.
        if (frame.bottom() <= top) continue;
        // The highest in sight; of two side by side, the left one.
        if (best < 0 || frame.top() < bestY - 0.5 || (std::abs(frame.top() - bestY) <= 0.5 && index < best)) {
            best = index;
            bestY = frame.top();
        }
    }
    if (best < 0) return {-1, 0.0};
    const QRectF frame = m_collection->frameForItem(best);
    return {best, frame.height() > 0 ? (top - frame.top()) / frame.height() : 0.0};
}

// Anchors the scroll position before the layout changes, because a new width changes both the
// inset and every tile's height.
void CameraRollView::resized(QSizeF) {
    // The grid keeps the photograph it showed at the top, not its pixel offset.
    const auto [photo, into] = topPhoto();
    static_cast<CollectionViewMasonryLayout&>(m_collection->collectionLayout()).sectionInset =
        QMarginsF(0, topPictureHeight(width(), Util::getScreenHeight()) - Util::adjustForiPhoneX(), 0, 0);
    m_collection->setFrame(bounds());
    m_collection->layoutIfNeeded();
    if (photo >= 0 && photo < m_collection->numberOfItems()) {
        const QRectF frame = m_collection->frameForItem(photo);
        const double most = std::max(0.0, m_collection->maximumContentOffset().y());
        // The same photo and fraction are put back at the top, clamped to the new scroll range.
        m_collection->setContentOffset(QPointF(0, std::clamp(frame.top() + into * frame.height(), 0.0, most)));
    } else {
        m_collection->setContentOffset(QPointF(0, 0));
    }
    // Item frames moved, so a visible ring has to follow its photo.
    if (!m_focusRing->isHidden()) placeFocusRing();
}

// ---------------------------------------------------------------- albums

void CameraRollView::startWithADefaultFolder() {
    // Without access the grid is replaced by the explanation and nothing is listed.
    if (!authorized()) {
        showDeclinedAccess();
        return;
    }
    hideDeclinedAccess();
    struct Candidate {
        PhotoAlbum album;
        std::vector<PhotoAsset> fetch;
    };
    // Listing reads every picture's header the first time: on the library
    // queue, the grid showing what it has until the answer comes.
    CancelToken listing = startListing();
    // The job holds the library by shared_ptr and the view by QPointer only, so the view may be
    // destroyed while the library is read; the token is checked first because a newer listing may
    // already have replaced this one.
    Dispatch::async(WorkQueue::Library, [self = QPointer<CameraRollView>(this), library = sharedLibrary(), listing] {
        if (listing.isCancelled()) return;
        std::vector<Candidate> candidates;
        // Only smart albums are candidates for the default folder.
        for (PhotoAlbum& album : library->fetchSmartAlbums()) {
            const bool everything = album.subtype() == PhotoAlbum::Subtype::AllPhotos;
            std::vector<PhotoAsset> fetch = library->fetchAssets(album);
            // Empty albums are never offered.
            if (!fetch.empty()) candidates.push_back({std::move(album), std::move(fetch)});
            // "All Photos" holds every picture of the library: no smart album can
            // hold more, so the others need not be listed (10,000 photographs a
            // listing).
            if (everything && !candidates.empty()) break;
        }
        // Fullest first; the stable sort keeps the library's own order between albums with equal
        // counts.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b) { return a.fetch.size() > b.fetch.size(); });
        // Back on the main thread, where self is checked again because the view may be gone by
        // now.
        Dispatch::main(listing, [self, candidates = std::move(candidates)]() mutable {
            if (!self) return;
            self->m_listingPending = false;
            // Followed even while empty, so the first photograph put into the folder
            // shows up.
            self->observeLibrary();
            // No pictures at all: the grid is emptied and no album is current, so the next library
            // change starts a fresh default listing.
            if (candidates.empty()) {
                self->m_currentAssetCollection.reset();
                self->m_allPhotos.clear();
                self->reloadGrid();
                return;
            }
            self->showImagesFromFetchResult(std::move(candidates.front().fetch), candidates.front().album);
            // The grid is faded fully in once it has something to show.
            ScreenOperations::fadeView(self, 1.0);
        });
    });
}

// Cancelling the previous token makes any listing still running drop its answer, because each job
// checks the token it captured; the fresh token marks this listing, and m_listingPending stays set
// until one answer arrives.
CancelToken CameraRollView::startListing() {
    m_listing.cancel();
    m_listing = CancelToken();
    m_listingPending = true;
    return m_listing;
}

// Background jobs need shared ownership of the library, while main-thread code uses the reference
// from library().
std::shared_ptr<PhotoLibrary> CameraRollView::sharedLibrary() const {
    return m_library ? m_library : PhotoLibrary::sharedLibrary();
}

// Replaces the photos and the current album together; reloadGrid keeps the scroll position unless
// the new list is too short for it.
void CameraRollView::showImagesFromFetchResult(std::vector<PhotoAsset> fetch, const PhotoAlbum& album) {
    m_allPhotos = std::move(fetch);
    m_currentAssetCollection = album;
    reloadGrid();
}

// startListing cancels any listing in flight; nothing new is started, so pending is cleared
// straight away. The new album starts at its top.
void CameraRollView::changeFolderInCameraRoll(std::vector<PhotoAsset> fetch, const PhotoAlbum& album) {
    startListing();  // the user's choice wins over a listing still running
    m_listingPending = false;
    showImagesFromFetchResult(std::move(fetch), album);
    m_collection->setContentOffset(QPointF(0, 0));
}

// Registers once; the destructor unregisters only when m_observing is set.
void CameraRollView::observeLibrary() {
    if (m_observing) return;
    library().registerChangeObserver(this);
    m_observing = true;
}

// After a reload the list may be shorter: the offset is pulled back into range and the focus moves
// to the last photo, or to -1 for an empty grid, which placeFocusRing then hides.
void CameraRollView::reloadGrid() {
    m_collection->reloadData();
    const QPointF maximum = m_collection->maximumContentOffset();
    if (m_collection->contentOffset().y() > maximum.y())
        m_collection->setContentOffset(QPointF(0, std::max(0.0, maximum.y())));
    if (m_focusedIndex >= int(m_allPhotos.size())) m_focusedIndex = int(m_allPhotos.size()) - 1;
    placeFocusRing();
}

// Coalesces requests: any number of calls within one pass of the event loop lead to a single
// relisting, run once the current events are done. m_alive drops it if the view is destroyed
// first.
void CameraRollView::refetchSoon() {
    if (m_refetchPending) return;
    m_refetchPending = true;
    CancelToken alive = m_alive;
    QTimer::singleShot(0, this, [this, alive] {
        if (alive.isCancelled()) return;
        m_refetchPending = false;
        photoLibraryDidChange({});
    });
}

// The change details are not used; the whole current album is listed again, or a default one
// chosen if none is current.
void CameraRollView::photoLibraryDidChange(const PhotoLibraryChange&) {
    if (!authorized()) {
        showDeclinedAccess();
        return;
    }
    if (isShowingDeclinedAccess()) hideDeclinedAccess();
    if (!m_currentAssetCollection) {
        startWithADefaultFolder();
        return;
    }
    CancelToken listing = startListing();
    Dispatch::async(WorkQueue::Library, [self = QPointer<CameraRollView>(this), library = sharedLibrary(), listing,
                                         album = *m_currentAssetCollection] {
        if (listing.isCancelled()) return;
        std::vector<PhotoAsset> fetch = library->fetchAssets(album);
        Dispatch::main(listing, [self, album, fetch = std::move(fetch)]() mutable {
            if (!self) return;
            self->m_listingPending = false;
            // An ordinary album that lists empty is taken as a removed folder; an empty smart
            // album is still shown as it is.
            if (fetch.empty() && album.kind() != PhotoAlbum::Kind::SmartAlbum) {
                // The album's folder went away: back to the fullest album.
                self->startWithADefaultFolder();
                return;
            }
            self->showImagesFromFetchResult(std::move(fetch), album);
        });
    });
}

// ---------------------------------------------------------------- cells

int CameraRollView::numberOfItems(CollectionView&) { return int(m_allPhotos.size()); }

// The masonry layout sizes tiles from each photo's pixel size, so only its proportions matter; an
// out-of-range index gets a square.
QSizeF CameraRollView::sizeForItem(CollectionView&, int index) {
    if (index < 0 || index >= int(m_allPhotos.size())) return QSizeF(1, 1);
    const PhotoAsset& asset = m_allPhotos[std::size_t(index)];
    // A picture whose size cannot be read gets a square tile.
    if (asset.pixelWidth() <= 0 || asset.pixelHeight() <= 0) return QSizeF(1, 1);
    return QSizeF(asset.pixelWidth(), asset.pixelHeight());
}

// A reused cell may still have a request for its previous photo; it is cancelled before this
// cell's request starts.
CollectionViewCell* CameraRollView::cellForItem(CollectionView& view, int index) {
    auto* cell = static_cast<CameraRollCell*>(view.dequeueReusableCell(QString::fromLatin1(reuseIdentifier), index));
    cancelThumbnail(cell);
    cell->setBackgroundColor(Qt::transparent);
    requestThumbnail(cell, index);
    return cell;
}

// The key changes when the picture is edited or its file changes size, so a stale thumbnail is not
// reused: identifier, modification ticks and byte count, joined by '|'.
QString CameraRollView::thumbnailKey(const PhotoAsset& asset) {
    return QString::fromStdString(asset.localIdentifier()) + QLatin1Char('|') +
           QString::number(asset.modificationDate().time_since_epoch().count()) + QLatin1Char('|') +
           QString::number(asset.fileSize());
}

// A cell's tag holds its pending request id, 0 meaning none; the counters record started and
// cancelled requests.
void CameraRollView::cancelThumbnail(CameraRollCell* cell) {
    if (!cell || cell->tag() == 0) return;
    images().cancelImageRequest(cell->tag());
    cell->setTag(0);
    ++m_requestsCancelled;
}

// A cache hit fills the cell at once and leaves its tag at 0, so there is nothing to cancel later.
void CameraRollView::requestThumbnail(CameraRollCell* cell, int index) {
    const PhotoAsset& asset = m_allPhotos[std::size_t(index)];
    const QString key = thumbnailKey(asset);
    if (const QImage* kept = m_thumbnails.object(key)) {
        cell->setImage(*kept);
        return;
    }
    ImageRequestOptions options;
    options.deliveryMode = ImageRequestOptions::DeliveryMode::Opportunistic;
    options.networkAccessAllowed = true;
    // The id is only known once requestImage returns, yet the callback may run before that; it is
    // shared so the callback can see it, and while it is still 0 the stale-cell check is skipped.
    auto requestId = std::make_shared<ImageRequestId>(0);
    QPointer<CameraRollCell> target(cell);
    CancelToken alive = m_alive;
    const ImageRequestId id = images().requestImage(
        asset, thumbnailSize, thumbnailSize, ImageContentMode::AspectFit, options,
        [this, target, requestId, key, alive, path = asset.path()](BitmapRef image, const ImageResultInfo& info) {
            if (alive.isCancelled() || !target) return;
            // The cell shows another photograph by now.
            if (*requestId != 0 && target->tag() != *requestId) return;
            // Only the final, non-degraded result ends the request; after a degraded one the
            // request is still pending and cancellable.
            if (!info.degraded) target->setTag(0);
            if (!image) {
                // A degraded delivery without an image is ignored: the final one is still to come.
                if (info.degraded) return;
                target->showEmptyTile();
                // Gone before the library said so: list the album again.
                std::error_code error;
                // A missing file schedules a relisting so the photo drops out of the grid.
                if (!std::filesystem::exists(path, error)) refetchSoon();
                return;
            }
            QImage picture = WidgetImages::toQImage(image);
            // Only final pictures are cached, each costing its size in KiB and at least 1, so tiny
            // images still count against the limit.
            if (!info.degraded)
                m_thumbnails.insert(key, new QImage(picture), std::max<qsizetype>(1, picture.sizeInBytes() / 1024));
            target->setImage(picture);
        });
    *requestId = id;
    cell->setTag(id);
    ++m_requestsStarted;
}

// ---------------------------------------------------------------- scrolling

void CameraRollView::scrollViewDidScroll(ScrollView& view) {
    // The parent's top panel tracks every scroll position of the grid.
    if (auto* parent = parentScreen()) parent->showTopAtPosition(view.contentOffset().y());
}

void CameraRollView::scrollViewWillBeginDragging(ScrollView& view) {
    // Remembers the vertical offset, as a whole number, where a drag began.
    m_contentOffsetStartY = int(view.contentOffset().y());
}

// ---------------------------------------------------------------- selection

void CameraRollView::didSelectItem(CollectionView&, int index) {
    // A right click or a long press asks for the menu rather than opening.
    auto* cell = static_cast<CameraRollCell*>(m_collection->cellForItem(index));
    // A context request on the cell turns this selection into opening the menu at the point the
    // cell recorded.
    if (cell && cell->takeContextRequest()) {
        showContextMenu(index, cell->contextPoint());
        return;
    }
    selectItem(index);
}

// ---------------------------------------------------------------- context menu

QString CameraRollView::openMenuText() { return QString::fromStdString(localized("Open in the darkroom")); }

QString CameraRollView::revertMenuText() { return QString::fromStdString(localized("Revert to original")); }

// Ignored while a photo is being opened. Without a point (the keyboard's Menu key) the menu opens
// at the centre of the item, converted to window coordinates. Any earlier menu is closed first, so
// only one is open at a time.
void CameraRollView::showContextMenu(int index, std::optional<QPointF> atWindowPoint) {
    if (m_selecting || index < 0 || index >= int(m_allPhotos.size())) return;
    Window* host = window();
    if (!host) return;
    if (m_contextMenu) m_contextMenu->close();
    const PhotoAsset asset = m_allPhotos[std::size_t(index)];
    const QPointF at = atWindowPoint
                           ? *atWindowPoint
                           : m_collection->convertRectTo(m_collection->frameForItem(index), nullptr).center();

    auto* menu = new QMenu(host);
    // The menu deletes itself once closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* open = menu->addAction(openMenuText());
    QAction* revert = menu->addAction(revertMenuText());
    // Offered for a photo that carries an edit; shown greyed otherwise, so
    // the choice can be found.
    revert->setEnabled(AssetReverter::canRevert(asset) && !m_reverting);
    // The actions run once the menu has gone, with the photograph as it was
    // when the menu opened (the grid may be listed anew meanwhile).
    const std::string id = asset.localIdentifier();
    // The photo is looked up again by identifier when the action runs, since indexes may have
    // moved; if it has gone, the action does nothing. The queued call waits until the menu has
    // closed.
    connect(open, &QAction::triggered, this, [this, id] {
        QMetaObject::invokeMethod(this, [this, id] {
            for (int i = 0; i < int(m_allPhotos.size()); ++i)
                if (m_allPhotos[std::size_t(i)].localIdentifier() == id) {
                    selectItem(i);
                    return;
                }
        }, Qt::QueuedConnection);
    });
    connect(revert, &QAction::triggered, this, [this, id] {
        QMetaObject::invokeMethod(this, [this, id] {
            for (int i = 0; i < int(m_allPhotos.size()); ++i)
                if (m_allPhotos[std::size_t(i)].localIdentifier() == id) {
                    askToRevertToOriginal(i);
                    return;
                }
        }, Qt::QueuedConnection);
    });
    m_contextMenu = menu;
    // The window point is mapped through the host's viewport to screen coordinates.
    menu->popup(host->viewport()->mapToGlobal(at.toPoint()));
}

// Checks again that the photo can be reverted, then asks through the popup notification; self is a
// QPointer because the answer may come after the view is gone.
void CameraRollView::askToRevertToOriginal(int index) {
    if (m_reverting || index < 0 || index >= int(m_allPhotos.size())) return;
    const PhotoAsset asset = m_allPhotos[std::size_t(index)];
    if (!AssetReverter::canRevert(asset)) return;
    QPointer<CameraRollView> self(this);
    NotificationCenter::defaultCenter().post(
        notification::showPopupAndReturnAnswer,
        Popup::create(AssetReverter::confirmationText(), Popup::TypeYesNo, this, [self, asset](int answer) {
            if (self && answer == Popup::Yes) self->revertToOriginal(asset);
        }));
}

// m_reverting stops a second revert from starting and greys the menu item until the outcome
// arrives; m_alive is passed along so the reverter can tell whether this view still exists.
void CameraRollView::revertToOriginal(const PhotoAsset& asset) {
    if (m_reverting) return;
    m_reverting = true;
    AssetReverter::revertAsset(sharedLibrary(), asset, m_alive, [this](const RevertOutcome& outcome) {
        m_reverting = false;
        if (!outcome.reverted) {
            NotificationCenter::defaultCenter().post(notification::showPopupAndReturnAnswer,
                                                     Popup::create(AssetReverter::failureText(outcome.error),
                                                                   Popup::TypeOk));
            return;
        }
        // Listed again at once: the tile shows the original without waiting
        // for the folder watcher.
        photoLibraryDidChange({});
    });
}

// Only one selection at a time: m_selecting stays set until the picture lands, the request fails,
// or restoreViewAfterSelectedImageHasBeenSelected runs. The focus follows the chosen photo.
void CameraRollView::selectItem(int index) {
    if (m_selecting || index < 0 || index >= int(m_allPhotos.size())) return;
    m_selecting = true;
    m_focusedIndex = index;
    auto* cell = static_cast<CameraRollCell*>(m_collection->cellForItem(index));
    m_selectedCell = cell;
    // Something for the darkroom to show at once.
    if (cell && !cell->getImage().isNull())
        LayerEngine::getInstance().addNegativeToLayerEngine(WidgetImages::toBitmap(cell->getImage()));

    const PhotoAsset asset = m_allPhotos[std::size_t(index)];
    const double inset = Util::adjustForiPhoneX();
    // The picture must fit the screen minus the top inset and the toolbar, with 10 points' margin
    // at each; pixel sizes are at least 1 so a photo of unknown size still yields a box.
    const Util::Size box{Util::getScreenWidth(),
                         Util::getScreenHeight() - (inset + 10) - (DarkroomToolbarView::getToolbarHeight() + 10)};
    const Util::Size fitted = Util::getSizeThatFitsInCGSize(
        {double(std::max(1, asset.pixelWidth())), double(std::max(1, asset.pixelHeight()))}, box);
    double scale = 1.0;
    // The request is in device pixels: a fitted size of 300 by 400 points on a ratio-2 screen asks
    // for 600 by 800.
    if (scene() && !scene()->views().isEmpty()) scale = scene()->views().first()->devicePixelRatioF();

    ImageRequestOptions options;
    options.deliveryMode = ImageRequestOptions::DeliveryMode::HighQualityFormat;
    options.version = ImageRequestOptions::Version::Current;
    options.networkAccessAllowed = true;
    CancelToken alive = m_alive;
    m_selectRequest = images().requestImage(
        asset, int(std::ceil(fitted.width * scale)), int(std::ceil(fitted.height * scale)),
        ImageContentMode::AspectFit, options,
        [this, alive, index, asset](BitmapRef image, const ImageResultInfo& info) {
            // Degraded deliveries are skipped; only the final picture opens the darkroom or
            // reports a failure.
            if (alive.isCancelled() || info.degraded) return;
            m_selectRequest = 0;
            if (!image) {
                // The thumbnail already went to the engine; another tap may try again.
                Log::message("Photo grid: cannot open " + asset.localIdentifier() + ": " + info.error);
                // Clearing m_selecting lets another tap try again.
                m_selecting = false;
                // Said, not swallowed: a picture too large or damaged to open.
                NotificationCenter::defaultCenter().post(
                    notification::showPopupAndReturnAnswer,
                    Popup::create(localized("The picture could not be opened.") + "\n\n" + info.error, Popup::TypeOk));
                return;
            }
            flyToDarkroom(index, asset, image);
        });
}

// Works out the same fitted size as selectItem, so the picture flies to the size the darkroom
// shows it at.
void CameraRollView::flyToDarkroom(int index, const PhotoAsset& asset, const BitmapRef& picture) {
    m_fullNegativeImage = picture;
    const double inset = Util::adjustForiPhoneX();
    const double screenHeight = Util::getScreenHeight();
    const Util::Size box{Util::getScreenWidth(),
                         screenHeight - (inset + 10) - (DarkroomToolbarView::getToolbarHeight() + 10)};
    const Util::Size fitted = Util::getSizeThatFitsInCGSize(
        {double(std::max(1, asset.pixelWidth())), double(std::max(1, asset.pixelHeight()))}, box);

    QRectF from;
    CameraRollCell* cell = m_selectedCell;
    // The flight starts from the cell's image when that cell still shows this photo; otherwise,
    // because it was reused or scrolled away, from the item's frame inset like a cell's image.
    if (cell && cell->index() == index) {
        from = cell->convertRectTo(cell->getImageFrame(), this);
    } else {
        const double i = CameraRollCell::imageInset;
        from = m_collection->convertRectTo(m_collection->frameForItem(index).adjusted(i, i, -i, -i), this);
    }
    // The starting rectangle is kept in m_selectedCellFrame.
    m_selectedCellFrame = from;

    auto flying = std::make_unique<ImageView>(from);
    flying->setImage(WidgetImages::toQImage(picture));
    flying->setContentMode(ImageView::ContentMode::ScaleToFill);
    flying->setUserInteractionEnabled(false);
    // Any picture from an earlier flight is removed, so one flying image at most is on screen.
    if (m_selectedEnlargedImage) m_selectedEnlargedImage->removeFromSuperview();
    m_selectedEnlargedImage = addSubview(std::move(flying));

    // The landing height is the screen's middle, raised by half the fixed top band and half the
    // picture, then shifted by 2 × inset − 1 on inset screens and by 49 points elsewhere.
    double y = screenHeight / 2 - (inset + 24 + 60 + FilmToolbar::getFilmToolbarHeight()) / 2 - fitted.height / 2;
    if (inset > 0)
        y = y - 2 * inset + 1;
    else
        y = y - 45 - 4;

    // The empty darkroom is opened before the animation so it is ready beneath the grid.
    if (auto* parent = parentScreen()) parent->showDarkroomWithoutImage();
    ImageView* image = m_selectedEnlargedImage;
    const QRectF to((width() - fitted.width) / 2, y, fitted.width, fitted.height);
    CancelToken alive = m_alive;
    // The grid fades out as the picture flies and stays invisible after it lands;
    // restoreViewAfterSelectedImageHasBeenSelected brings it back.
    View::animate(flySeconds, [&] {
        image->setFrame(to);
        m_collection->setAlpha(0);
    }, [this, alive, asset](bool) {
        if (alive.isCancelled()) return;
        m_selecting = false;
        if (auto* parent = parentScreen()) parent->startDevelopImage(m_fullNegativeImage, asset);
    });
}

// Undoes the flight: grid visible again, flying picture removed, selection allowed.
void CameraRollView::restoreViewAfterSelectedImageHasBeenSelected() {
    m_collection->setAlpha(1);
    if (m_selectedEnlargedImage) m_selectedEnlargedImage->removeFromSuperview();
    m_selectedEnlargedImage = nullptr;
    m_selecting = false;
}

// ---------------------------------------------------------------- no access

QString CameraRollView::declinedAccessText(const QString& folder) {
    // The home folder as "~", so the path stays short enough to read.
    QString shown = folder;
    // With home "/home/user", "/home/user/Pictures" shows as "~/Pictures", while "/home/user2" is
    // left alone because the prefix must end at a '/'. A home of "/" is skipped, as every path
    // would start with it.
    const QString home = QDir::homePath();
    if (!home.isEmpty() && home != QLatin1String("/") &&
        (shown == home || shown.startsWith(home + QLatin1Char('/'))))
        shown = QLatin1Char('~') + shown.mid(home.size());
    return QString::fromStdString(localized("Halvane cannot reach your photo folder\n%1\nIt was moved, renamed or unplugged."))
        .arg(shown);
}

// A Restricted status means the folder cannot be reached, so that text names it; any other status
// asks for permission.
void CameraRollView::showDeclinedAccess() {
    const QString folder = QString::fromStdString(LibraryAuthorization::libraryRoot());
    const QString text = LibraryAuthorization::authorizationStatus() == AuthorizationStatus::Restricted
                             ? declinedAccessText(folder)
                             : QString::fromStdString(localized(
                                   "Press Settings below and\nallow Halvane to use\nyour photo library."));
    m_collection->setHidden(true);
    m_focusRing->setHidden(true);
    // Already shown: only the text is updated, so repeated calls never stack a second text or
    // button.
    if (m_declinedText) {
        m_declinedText->setText(text);
        return;
    }
    const double W = width();
    const double top = topPictureHeight(W, Util::getScreenHeight()) - Util::adjustForiPhoneX();
    // The message is centred between the bottom of the top picture and the bottom of the view.
    const double centreY = (top + height()) / 2;
    auto textView = std::make_unique<TextView>(QRectF(0, 0, W, 135));
    textView->setCenter(QPointF(W / 2, centreY));
    textView->setFont(WidgetStyle::fontWithName("HelveticaNeue-Thin", 20));
    textView->setTextColor(WidgetStyle::almostBlack());
    textView->setAlignment(Qt::AlignHCenter);
    textView->setSelectable(false);
    textView->setEditable(false);
    textView->setUserInteractionEnabled(false);
    textView->setShowsVerticalScrollIndicator(false);
    textView->setBackgroundColor(Qt::transparent);
    textView->setText(text);
    m_declinedText = addSubview(std::move(textView));

    auto button = std::make_unique<MyButton>(QRectF(0, 0, W / 2, 45));
    // The button's centre sits 45 points below the bottom edge of the 135-point text.
    button->setCenter(QPointF(W / 2, centreY + 135.0 / 2 + 45));
    button->setTypeOfButton(136);
    button->setFont(WidgetStyle::fontWithName("HelveticaNeue-Thin", 20),
                    QString::fromStdString(localized("Settings")).toUpper());
    button->setTextAlignment(Qt::AlignCenter);
    button->setTextColor(WidgetStyle::almostWhite());
    button->setBackgroundColor(WidgetStyle::almostBlack());
    button->setCornerRadius(22.5);
    button->setMethodToRunWhenReleased([this](MyButton*) { showAppsSettings(); }, this);
    m_declinedButton = addSubview(std::move(button));
    // The view is made fully opaque so the message shows even if the grid had been faded out.
    setAlpha(1);
}

// Removes the message and button and shows the grid again; calling it with nothing shown is
// harmless.
void CameraRollView::hideDeclinedAccess() {
    if (m_declinedText) m_declinedText->removeFromSuperview();
    if (m_declinedButton) m_declinedButton->removeFromSuperview();
    m_declinedText = nullptr;
    m_declinedButton = nullptr;
    m_collection->setHidden(false);
}

void CameraRollView::showAppsSettings() {
    // The desktop's "settings" for this is the access question itself.
    LibraryAuthorization::reset();
    CancelToken alive = m_alive;
    LibraryAuthorization::requestAuthorization([this, alive](AuthorizationStatus status) {
        if (alive.isCancelled()) return;
        if (status != AuthorizationStatus::Authorized) {
            showDeclinedAccess();
            return;
        }
        // A grant may come with a different root folder, which the library is pointed at before
        // listing.
        library().setRoot(LibraryAuthorization::libraryRoot());
        // The old folder's photographs must not show while the new one is listed.
        m_currentAssetCollection.reset();
        m_allPhotos.clear();
        reloadGrid();
        startWithADefaultFolder();
    });
}

// ---------------------------------------------------------------- keyboard

bool CameraRollView::keyPressed(QKeyEvent* event) {
    // The keypad flag is masked out so the number pad's arrows and Enter act like the main keys.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Shift+F10 is the Menu key of keyboards without one.
    if (mods == Qt::ShiftModifier && event->key() == Qt::Key_F10) return keyboardActive() && handleKey(Qt::Key_Menu);
    return mods == Qt::NoModifier && keyboardActive() && handleKey(event->key());
}

// Keys are also refused while the declined-access message is up or the grid is hidden.
bool CameraRollView::keyboardActive() const {
    // Not while a chosen photograph flies or the grid is faded for the darkroom.
    return !m_selecting && !isShowingDeclinedAccess() && !m_collection->isHidden() && m_collection->alpha() > 0.01;
}

// Returns true when the key was used. Page keys go to the collection first, a page being the view
// height less 90 points and at least 45: 600 points high gives 510.
bool CameraRollView::handleKey(int key) {
    const int count = int(m_allPhotos.size());
    const double page = std::max(45.0, height() - 90.0);
    const double y = m_collection->contentOffset().y();
    if (m_collection->scrollVerticallyForKey(key, page)) return true;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // An empty grid still takes arrows, so they do nothing elsewhere either.
        if (count == 0) return true;
        if (m_focusedIndex < 0 || m_focusedIndex >= count || m_focusRing->isHidden()) {
            // The first arrow shows the ring on the first photograph in sight.
            const std::vector<int> visible = m_collection->indexesForVisibleItems();
            // The first visible item whose top is at or below the offset; failing that, the first
            // visible item, or 0.
            int first = visible.empty() ? 0 : visible.front();
            for (int index : visible)
                if (m_collection->frameForItem(index).top() >= y) {
                    first = index;
                    break;
                }
            setFocusedIndex(first);
            return true;
        }
        if (key == Qt::Key_Left) setFocusedIndex(itemBeside(m_focusedIndex, -1));
        if (key == Qt::Key_Right) setFocusedIndex(itemBeside(m_focusedIndex, +1));
        if (key == Qt::Key_Up) setFocusedIndex(itemAbove(m_focusedIndex, -1));
        if (key == Qt::Key_Down) setFocusedIndex(itemAbove(m_focusedIndex, +1));
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Without a shown ring Enter is left unhandled, so it can reach other handlers.
        if (m_focusedIndex < 0 || m_focusedIndex >= count || m_focusRing->isHidden()) return false;
        selectItem(m_focusedIndex);
        return true;
    case Qt::Key_Menu:
        if (m_focusedIndex < 0 || m_focusedIndex >= count || m_focusRing->isHidden()) return false;
        showContextMenu(m_focusedIndex);
        return true;
    default:
        return false;
    }
}

// Out-of-range indexes are clamped: -3 becomes 0 and count + 5 becomes count − 1. The ring is
// shown and the item scrolled into view.
void CameraRollView::setFocusedIndex(int index) {
    const int count = int(m_allPhotos.size());
    if (count == 0) {
        m_focusedIndex = -1;
        placeFocusRing();
        return;
    }
    m_focusedIndex = std::clamp(index, 0, count - 1);
    m_focusRing->setHidden(false);
    placeFocusRing();
    m_collection->scrollRectToVisible(m_collection->frameForItem(m_focusedIndex), true);
}

// The ring is drawn 1.5 points inside the item frame and raised above the cells, which are added
// after it.
void CameraRollView::placeFocusRing() {
    if (m_focusedIndex < 0 || m_focusedIndex >= int(m_allPhotos.size())) {
        m_focusRing->setHidden(true);
        return;
    }
    m_focusRing->setBorderColor(WidgetStyle::almostBlack());
    m_focusRing->setFrame(m_collection->frameForItem(m_focusedIndex).adjusted(1.5, 1.5, -1.5, -1.5));
    m_collection->bringSubviewToFront(m_focusRing);
}

// The next item up (-1) or down (+1) in the same column: the masonry fills
// columns in index order, so it is the nearest index of that column.
int CameraRollView::itemAbove(int index, int direction) const {
    const auto& layout = static_cast<const CollectionViewMasonryLayout&>(m_collection->collectionLayout());
    const int column = layout.columnOfItem(index);
    // At the top or bottom of a column the index comes back unchanged.
    for (int i = index + direction; i >= 0 && i < int(m_allPhotos.size()); i += direction)
        if (layout.columnOfItem(i) == column) return i;
    return index;
}

// The item of the neighbouring column whose middle is nearest in height.
int CameraRollView::itemBeside(int index, int direction) const {
    const auto& layout = static_cast<const CollectionViewMasonryLayout&>(m_collection->collectionLayout());
    const int column = layout.columnOfItem(index) + direction;
    // At the first or last column the focus stays where it is.
    if (column < 0 || column >= columns) return index;
    const double middle = m_collection->frameForItem(index).center().y();
    int best = index;
    double bestDistance = 0;
    // Items of similar height lie at similar indices; a window is enough.
    const int from = std::max(0, index - 4 * columns - 40);
    const int to = std::min(int(m_allPhotos.size()), index + 4 * columns + 40);
    for (int i = from; i < to; ++i) {
        if (layout.columnOfItem(i) != column) continue;
        const double distance = std::abs(m_collection->frameForItem(i).center().y() - middle);
        // The first item of the column in the window is taken, then any nearer one; if the column
        // has none there, the index comes back unchanged.
        if (best == index || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace halvane
