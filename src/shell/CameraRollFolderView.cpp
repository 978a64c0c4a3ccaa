/*
 * Lists the library's albums for the photo grid to switch to. The constructor builds a table and a
 * back button, then starts gatherAlbums, which reads every smart album and user album on the
 * library queue, drops empty ones, sorts by size and fills four parallel vectors (albums, their
 * asset lists, counts and newest assets) on the main queue. cellForRow shows each row with a
 * cropped thumbnail request, the title and a count label. Selecting a row by click or keyboard
 * hands the stored asset list to the parent; Escape and back slide the view away. The cell tag
 * holds the open thumbnail request, so reuse and destruction can cancel it.
 */
#include "shell/CameraRollFolderView.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <algorithm>

#include "foundation/Util.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/qt/QtDispatch.h"
#include "platform/views/ImageView.h"
#include "platform/views/Label.h"
#include "platform/views/TableView.h"
#include "platform/views/TableViewCell.h"
#include "shell/CameraRollParent.h"
#include "shell/CameraRollView.h"
#include "widgets/MyButton.h"
#include "widgets/WidgetImages.h"
#include "widgets/WidgetStyle.h"

namespace halvane {

CameraRollFolderView::CameraRollFolderView(const QRectF& frame, std::shared_ptr<PhotoLibrary> library, ImageManager* images)
    : View(frame), m_library(library), m_images(images) {
    const double W = width();
    const double H = height();
    const double inset = Util::adjustForiPhoneX();
    setBackgroundColor(WidgetStyle::almostWhite());

    // The table stops 90 points above the bottom inset, which leaves room for the back button
    // centred 30 points above it.
    auto table = std::make_unique<TableView>(QRectF(0, inset, W, H - inset - 90));
    table->setBackgroundColor(Qt::transparent);
    table->setRowHeight(rowHeight);
    table->registerCell(QString::fromLatin1(reuseIdentifier), [] { return new TableViewCell(); });
    table->setTableDataSource(this);
    table->setTableDelegate(this);
    m_table = addSubview(std::move(table));
    // Shows an empty list until the background reading delivers albums.
    m_table->reloadData();
    gatherAlbums();

    auto back = MyButton::initWithImage("toolbar_back");
    back->setTypeOfButton(2);
    back->setTintColor(WidgetStyle::almostBlack());
    back->setCenter(QPointF(W / 2, H - inset - 30));
    back->setMethodToRunWhenReleased([this](MyButton*) { removeUs(); }, this);
    m_backButton = addSubview(std::move(back));
}

CameraRollFolderView::~CameraRollFolderView() {
    // m_listing stops a listing still running; m_alive silences thumbnail callbacks that arrive
    // after this.
    m_alive.cancel();
    m_listing.cancel();
    for (int row = 0; row < m_table->numberOfRows(); ++row)
        if (TableViewCell* cell = m_table->cellForRow(row); cell && cell->tag() != 0) images().cancelImageRequest(cell->tag());
    // The table is detached so it cannot call back into a view being destroyed.
    m_table->setTableDataSource(nullptr);
    m_table->setTableDelegate(nullptr);
}

PhotoLibrary& CameraRollFolderView::library() const { return m_library ? *m_library : PhotoLibrary::shared(); }

ImageManager& CameraRollFolderView::images() const {
    return m_images ? *m_images : CameraRollView::sharedImageManager();
}

void CameraRollFolderView::gatherAlbums() {
    struct Entry {
        PhotoAlbum album;
        std::vector<PhotoAsset> fetch;
    };
    // Every album is listed on the library queue; the list fills when it comes.
    std::shared_ptr<PhotoLibrary> library = m_library ? m_library : PhotoLibrary::sharedLibrary();
    // The library is captured as a shared pointer so the background job can keep using it.
    m_listingPending = true;
    Dispatch::async(WorkQueue::Library, [self = QPointer<CameraRollFolderView>(this), library, alive = m_listing] {
        if (alive.isCancelled()) return;
        std::vector<PhotoAlbum> candidates = library->fetchSmartAlbums();
        // User albums; a folder of albums is not an album itself. (The folder
        // library has no synced albums.)
        for (PhotoAlbum& album : library->fetchTopLevelUserCollections())
            if (album.isAlbum()) candidates.push_back(std::move(album));
        std::vector<Entry> entries;
        for (PhotoAlbum& album : candidates) {
            std::vector<PhotoAsset> fetch = library->fetchAssets(album);
            if (!fetch.empty()) entries.push_back({std::move(album), std::move(fetch)});
        }
        // The stable sort puts the biggest albums first; equal sizes keep smart albums ahead of
        // user albums, in fetch order.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.fetch.size() > b.fetch.size(); });
        Dispatch::main(alive, [self, entries = std::move(entries)]() mutable {
            if (!self) return;
            // Non-empty lists only reach this point, so front() always has an asset.
            self->m_listingPending = false;
            for (Entry& e : entries) {
                self->m_counts.push_back(int(e.fetch.size()));
                self->m_newest.push_back(e.fetch.front());
                self->m_albums.push_back(std::move(e.album));
                self->m_fetches.push_back(std::move(e.fetch));
            }
            self->m_table->reloadData();
            // A highlight chosen before the list arrived is applied again now that rows exist.
            if (self->m_highlightedRow >= 0) self->setHighlightedRow(self->m_highlightedRow);
        });
    });
}

int CameraRollFolderView::numberOfRows(TableView&) { return int(m_albums.size()); }

QImage CameraRollFolderView::centredSquare(const QImage& picture, int side) {
    if (picture.isNull() || side <= 0) return {};
    const QImage scaled =
        picture.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // Crops the middle of the scaled picture: 400 by 200 with side 160 scales to 320 by 160, and
    // the copy starts at x 80, y 0.
    return scaled.copy((scaled.width() - side) / 2, (scaled.height() - side) / 2, side, side);
}

TableViewCell* CameraRollFolderView::cellForRow(TableView& view, int row) {
    TableViewCell* cell = view.dequeueReusableCell(QString::fromLatin1(reuseIdentifier), row);
    cell->setBackgroundColor(row == m_highlightedRow ? highlightColor() : QColor(Qt::transparent));
    // A reused cell may still wait for another row's thumbnail, so that request is cancelled
    // first.
    if (cell->tag() != 0) {
        images().cancelImageRequest(cell->tag());
        cell->setTag(0);
    }
    // The old picture is cleared so the previous row's thumbnail never shows while the new one
    // loads.
    cell->imageView()->setImage(QImage());
    cell->imageView()->setContentMode(ImageView::ContentMode::AspectFill);
    cell->imageView()->setClipsToBounds(true);

    ImageRequestOptions options;
    options.deliveryMode = ImageRequestOptions::DeliveryMode::FastFormat;
    options.networkAccessAllowed = true;
    QPointer<TableViewCell> target(cell);
    // The id is stored only after requestImage returns, so a result delivered during the call sees
    // 0 and skips the tag check.
    auto requestId = std::make_shared<ImageRequestId>(0);
    CancelToken alive = m_alive;
    double scale = 1.0;
    // The scale is the first window's pixel ratio, or 1 while the view is not shown.
    if (scene() && !scene()->views().isEmpty()) scale = scene()->views().first()->devicePixelRatioF();
    const ImageRequestId id = images().requestImage(
        m_newest[std::size_t(row)], 1000, 1000, ImageContentMode::AspectFill, options,
        [target, requestId, alive, scale](BitmapRef image, const ImageResultInfo& info) {
            if (alive.isCancelled() || !target) return;
            // A tag that no longer matches means the cell went to another row, so the result is
            // dropped.
            if (*requestId != 0 && target->tag() != *requestId) return;
            // Clearing the tag on the final result keeps a finished request from being cancelled
            // later.
            if (!info.degraded) target->setTag(0);
            if (!image) return;
            // An 80-point square of the whole picture, sharp at the window's scale.
            QImage square = centredSquare(WidgetImages::toQImage(image), int(80 * scale));
            square.setDevicePixelRatio(scale);
            target->imageView()->setImage(square);
            target->setNeedsLayout();
        });
    *requestId = id;
    cell->setTag(id);

    Label* title = cell->textLabel();
    title->setText(QString::fromStdString(m_albums[std::size_t(row)].localizedTitle()));
    title->setTextColor(WidgetStyle::almostBlack());

    // One count label per cell, however often it is reused.
    const std::vector<View*> children = cell->subviews();
    // Labels from earlier uses carry countLabelTag, so they are removed before a new one is added.
    for (View* old : children)
        if (old->tag() == countLabelTag) old->removeFromSuperview();
    const double listWidth = view.width();
    auto count = std::make_unique<Label>(QRectF(0, 0, listWidth - 60, 100));
    // The label is centred and 60 points narrower than the list, so the right-aligned count ends
    // 30 points before the right edge.
    count->setCenter(QPointF(listWidth / 2, 46));
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    count->setFont(WidgetStyle::fontWithName("HelveticaNeue-Light", 16));
    count->setTextColor(WidgetStyle::almostBlack());
    count->setText(QString::number(m_counts[std::size_t(row)]));
    count->setTag(countLabelTag);
    count->setUserInteractionEnabled(false);
    cell->addSubview(std::move(count));
    return cell;
}

void CameraRollFolderView::didSelectRow(TableView&, int row) { selectRow(row); }

QColor CameraRollFolderView::highlightColor() {
    QColor c = WidgetStyle::almostBlack();
    c.setAlphaF(0.08);
    return c;
}

void CameraRollFolderView::setHighlightedRow(int row) {
    // With no albums yet the call does nothing, so key presses before the list arrives leave the
    // highlight at -1.
    if (m_albums.empty()) return;
    // Clamped into range: with 5 albums, 7 becomes 4 and -1 becomes 0.
    m_highlightedRow = std::clamp(row, 0, int(m_albums.size()) - 1);
    m_table->scrollRectToVisible(m_table->frameForItem(m_highlightedRow), true);
    // Only visible cells are recoloured; cellForRow colours the others when they appear.
    for (int index : m_table->indexesForVisibleItems())
        if (TableViewCell* cell = m_table->cellForRow(index))
            cell->setBackgroundColor(index == m_highlightedRow ? highlightColor() : QColor(Qt::transparent));
}

void CameraRollFolderView::selectRow(int row) {
    if (m_removing || row < 0 || row >= int(m_albums.size())) return;
    // A copy, since the handler may change or remove this view.
    const PhotoAlbum album = m_albums[std::size_t(row)];
    // The listing made for this list: no second reading of the album here.
    std::vector<PhotoAsset> fetch = m_fetches[std::size_t(row)];
    // Nothing happens unless the parent is a CameraRollParent.
    if (auto* parent = dynamic_cast<CameraRollParent*>(m_parent.data()))
        parent->changeFolderInCameraRoll(fetch, album);
}

void CameraRollFolderView::removeUs() {
    if (m_removing) return;
    m_removing = true;
    QPointer<CameraRollFolderView> self(this);
    // Moving the centre to 1.5 heights puts the top edge at y = height, below the view's own
    // bottom.
    View::animate(slideSeconds, [this] { setCenter(QPointF(center().x(), 1.5 * height())); },
                  [self](bool) {
                      if (self) self->removeFromSuperview();
                  });
}

bool CameraRollFolderView::keyPressed(QKeyEvent* event) {
    // While sliding away, every key is swallowed and nothing else runs.
    if (m_removing) return true;
    switch (event->key()) {
    case Qt::Key_Escape:
        removeUs();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Backtab:
        // From -1 (no highlight) Up starts at row 0; from row 0 it clamps back to 0.
        setHighlightedRow(m_highlightedRow < 0 ? 0 : m_highlightedRow - 1);
        return true;
    case Qt::Key_Down:
    case Qt::Key_Tab:
        setHighlightedRow(m_highlightedRow + 1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_highlightedRow >= 0) selectRow(m_highlightedRow);
        return true;
    default:
        return false;
    }
}

} // namespace halvane
