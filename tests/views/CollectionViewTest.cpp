/*
 * Qt Test suite for the collection and table views. It checks masonry and flow layout geometry by
 * calling prepare and frameForItem directly. It scrolls a 10000-item masonry grid to confirm that
 * only visible cells exist and that they are reused, and it checks that a tap selects while a drag
 * or a tap on a coasting grid does not. It also checks a table's row heights and row selection.
 * Source acts as both data source and delegate: it counts the cells its factory builds and records
 * selections. makeMasonry wires the view before calling reloadData.
 */
#include "ViewsTestSupport.h"

#include "platform/views/CollectionView.h"
#include "platform/views/CollectionViewCell.h"
#include "platform/views/CollectionViewDataSource.h"
#include "platform/views/CollectionViewDelegate.h"
#include "platform/views/CollectionViewFlowLayout.h"
#include "platform/views/CollectionViewMasonryLayout.h"
#include "platform/views/Label.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/TableView.h"
#include "platform/views/TableViewCell.h"
#include "platform/views/TableViewDataSource.h"
#include "platform/views/TableViewDelegate.h"
#include "platform/views/Window.h"

#include <QtTest>

#include <algorithm>

using namespace halvane;

namespace {

// Items of varied proportions; counts the cells it asks for and selections.
struct Source : CollectionViewDataSource, CollectionViewDelegate {
    // Reported by numberOfItems. Tests set it before makeMasonry, so reloadData sees the final
    // count.
    int count = 0;
    // Only the cell factory registered in makeMasonry increments this, so it counts cells ever
    // constructed, not how often they are dequeued.
    int made = 0;
    std::vector<int> selected;
    // Width 200 and height 100 + (i * 37) % 300, so heights run from 100 to 399; item 3 is 200 x
    // 211.
    static QSizeF sizeOf(int i) { return QSizeF(200, 100 + (i * 37) % 300); }
    int numberOfItems(CollectionView&) override { return count; }
    CollectionViewCell* cellForItem(CollectionView& view, int index) override
    {
        CollectionViewCell* cell = view.dequeueReusableCell("cell", index);
        // The tag records which item a possibly reused cell now shows, and the visibility test
        // compares it against each index.
        cell->setTag(index);
        return cell;
    }
    QSizeF sizeForItem(CollectionView&, int index) override { return sizeOf(index); }
    void didSelectItem(CollectionView&, int index) override { selected.push_back(index); }
};

// Builds a 320 x 600 masonry grid inside parent. The factory captures source by reference, so
// source must outlive the view. reloadData comes last, after the data source and delegate are
// attached.
CollectionView* makeMasonry(View* parent, Source& source, int columns)
{
    auto layout = std::make_unique<CollectionViewMasonryLayout>();
    layout->columnCount = columns;
    layout->columnSpacing = 10;
    layout->interitemSpacing = 10;
    auto* view = parent->addSubview(std::make_unique<CollectionView>(QRectF(0, 0, 320, 600), std::move(layout)));
    view->registerCell("cell", [&source] {
        ++source.made;
        return new CollectionViewCell;
    });
    view->setDataSource(&source);
    view->setCollectionDelegate(&source);
    view->reloadData();
    return view;
}

} // namespace

class CollectionViewTest : public QObject {
    Q_OBJECT
private slots:
    void masonryPutsEachItemInTheShortestColumn();
    void flowLayoutFillsRows();
    void onlyVisibleCellsExistAndAreReused();
    void tapSelectsAndDragDoesNot();
    void tableRowsAndSelection();
};

void CollectionViewTest::masonryPutsEachItemInTheShortestColumn()
{
    CollectionViewMasonryLayout layout;
    layout.columnCount = 3;
    layout.columnSpacing = 10;
    layout.interitemSpacing = 10;
    layout.sectionInset = QMarginsF(0, 50, 0, 5);
    // Column width (320 - 20) / 3 = 100; items keep their proportions.
    const std::vector<QSizeF> sizes {{100, 100}, {50, 100}, {200, 100}, {100, 100}, {100, 30}, {10, 10}};
    // Each size is scaled to the 100-point column width: {50, 100} becomes 100 x 200 and {10, 10}
    // becomes 100 x 100. Item 1 lands in column 1 rather than the equally short column 2, so ties
    // go to the leftmost column.
    layout.prepare(int(sizes.size()), QSizeF(320, 600), [&](int i) { return sizes[std::size_t(i)]; });
    const std::vector<QRectF> expected {
        {0, 50, 100, 100},   // column 0, bottoms 160 / 50 / 50
        {110, 50, 100, 200}, // column 1, bottoms 160 / 260 / 50
        {220, 50, 100, 50},  // column 2, bottoms 160 / 260 / 110
        {220, 110, 100, 100}, // shortest is column 2 again: 160 / 260 / 220
        {0, 160, 100, 30},   // column 0: 200 / 260 / 220
        {0, 200, 100, 100},  // column 0 still the shortest
    };
    for (std::size_t i = 0; i < expected.size(); ++i)
        QCOMPARE(layout.frameForItem(int(i)), expected[i]);
    QCOMPARE(layout.columnOfItem(3), 2);
    // Column 0 ends deepest, at 200 + 100 = 300 (column 1 at 250, column 2 at 210), and the
    // 5-point bottom inset is added.
    QCOMPARE(layout.contentSize(), QSizeF(320, 300 + 5));
    std::vector<int> hits;
    // The band y 245..255 meets item 1 (50..250 in column 1) and item 5 (200..300 in column 0),
    // while item 3 ends at 210. Hits come back in index order.
    layout.itemsInRect(QRectF(0, 245, 320, 10), hits);
    QCOMPARE(hits, (std::vector<int> {1, 5}));
    // Column 2 spans x 220..320, and item 3 spans y 110..210.
    QCOMPARE(layout.itemAt(QPointF(250, 130)), 3);
    QCOMPARE(layout.itemAt(QPointF(105, 100)), -1); // in the gap
}

void CollectionViewTest::flowLayoutFillsRows()
{
    CollectionViewFlowLayout layout;
    layout.itemSize = QSizeF(90, 50);
    layout.minimumInteritemSpacing = 10;
    layout.minimumLineSpacing = 20;
    layout.sectionInset = QMarginsF(10, 10, 10, 10);
    // No size callback is passed; the fixed itemSize gives every frame.
    layout.prepare(4, QSizeF(320, 500), {});
    // Three fit in 300: the full row is spread to the edges, the last is not.
    QCOMPARE(layout.frameForItem(0), QRectF(10, 10, 90, 50));
    // The row is 300 wide; three 90-point items leave 30, split over two gaps of 15, giving x 10,
    // 115 and 220. A fourth item would need 390.
    QCOMPARE(layout.frameForItem(1), QRectF(115, 10, 90, 50));
    QCOMPARE(layout.frameForItem(2), QRectF(220, 10, 90, 50));
    // The next row starts at 10 + 50 + 20 line spacing = 80 and stays left-aligned. Content ends
    // at 80 + 50 + 10 inset = 140.
    QCOMPARE(layout.frameForItem(3), QRectF(10, 80, 90, 50));
    QCOMPARE(layout.contentSize(), QSizeF(320, 140));
    layout.scrollDirection = CollectionViewFlowLayout::Direction::Horizontal;
    layout.prepare(4, QSizeF(320, 150), {});
    // 130 points of height fit two 50-point items, and the 30 left over becomes the gap, so item 1
    // starts at 10 + 50 + 30 = 90.
    QCOMPARE(layout.frameForItem(1), QRectF(10, 90, 90, 50)); // spread to the bottom inset
    // The second column starts at 10 + 90 + 20 line spacing = 120.
    QCOMPARE(layout.frameForItem(2), QRectF(120, 10, 90, 50));
}

void CollectionViewTest::onlyVisibleCellsExistAndAreReused()
{
    ManualAnimationClock clock;
    Window window;
    Source source;
    source.count = 10000;
    CollectionView* view = makeMasonry(window.rootView(), source, 3);
    // The last reachable offset is the content height minus the 600-point view height.
    const double end = view->contentSize().height() - view->height();
    QVERIFY(end > 100000);
    int most = 0;
    // 237 and 20 share no factor, so the full check below runs on every 20th step (y = 0, 4740,
    // 9480 and so on) and on the final step.
    for (double y = 0; y <= end; y += 237) {
        view->setContentOffset(QPointF(0, y));
        const std::vector<int> visible = view->indexesForVisibleItems();
        most = std::max(most, int(visible.size()));
        if (int(y) % 20 == 0 || y + 237 > end) {
            // Exactly the items that meet the bounds, each in its own place.
            std::vector<int> expected;
            // A brute-force pass over all 10000 frames gives the reference set in ascending order.
            for (int i = 0; i < source.count; ++i)
                if (view->frameForItem(i).intersects(view->bounds()))
                    expected.push_back(i);
            QCOMPARE(visible, expected);
            for (int i : visible) {
                CollectionViewCell* cell = view->cellForItem(i);
                QVERIFY(cell && !cell->isHidden());
                QCOMPARE(cell->tag(), i);
                QCOMPARE(cell->frame(), view->frameForItem(i));
            }
        }
    }
    QVERIFY(most > 5);
    // Cells ever built must not exceed the peak number visible plus six, which holds only if cells
    // that scroll out are reused.
    QVERIFY2(source.made <= most + 6, qPrintable(QString("%1 cells for %2 in sight").arg(source.made).arg(most)));
    // Each constructed cell is still held by the view, once in its cell count and once among its
    // subviews.
    QCOMPARE(view->cellCount(), source.made);
    QVERIFY(int(view->subviews().size()) == source.made);
}

void CollectionViewTest::tapSelectsAndDragDoesNot()
{
    ManualAnimationClock clock;
    Window window;
    Source source;
    source.count = 100;
    CollectionView* view = makeMasonry(window.rootView(), source, 2);
    const QRectF item3 = view->frameForItem(3);
    // A still tap on item 3's centre selects it.
    test::tap(window, item3.center());
    QCOMPARE(source.selected, std::vector<int> {3});
    // A slow 100-point upward drag in 10 steps, with a pause before release. Nothing new is
    // selected, and the offset lands at 100 less 10 points of touch slop.
    test::drag(window, clock, item3.center(), item3.center() - QPointF(0, 100), 10, 0.5, 0.2);
    QCOMPARE(source.selected, std::vector<int> {3});
    QCOMPARE(view->contentOffset(), QPointF(0, 90));
    // A tap on a still-moving grid stops it and selects nothing.
    test::drag(window, clock, QPointF(100, 500), QPointF(100, 300), 4, 0.04);
    clock.advanceFrames(2);
    QVERIFY(view->isDecelerating());
    test::tap(window, QPointF(100, 300));
    QCOMPARE(source.selected, std::vector<int> {3});
    QVERIFY(!view->isDecelerating());
}

namespace {
// Fifty rows. A height of 0 for every row but the first makes the table use its rowHeight, as the
// frame checks below show.
struct Rows : TableViewDataSource, TableViewDelegate {
    std::vector<int> selected;
    int numberOfRows(TableView&) override { return 50; }
    TableViewCell* cellForRow(TableView& view, int row) override
    {
        TableViewCell* cell = view.dequeueReusableCell("row", row);
        cell->textLabel()->setText(QString("Row %1").arg(row));
        return cell;
    }
    double heightForRow(TableView&, int row) override { return row == 0 ? 150 : 0; }
    void didSelectRow(TableView&, int row) override { selected.push_back(row); }
};
} // namespace

void CollectionViewTest::tableRowsAndSelection()
{
    ManualAnimationClock clock;
    Window window;
    Rows rows;
    auto* table = window.rootView()->addSubview(std::make_unique<TableView>(QRectF(0, 100, 414, 500)));
    table->setRowHeight(100);
    table->registerCell("row", [] { return new TableViewCell; });
    table->setTableDataSource(&rows);
    table->setTableDelegate(&rows);
    table->reloadData();
    // Row 0 fills 0..150 and row 1 fills 150..250, so row 2 starts at 250 with the 100-point row
    // height.
    QCOMPARE(table->frameForItem(2), QRectF(0, 250, 414, 100));
    QCOMPARE(table->contentSize(), QSizeF(414, 150 + 49 * 100));
    // In 500 points of height, rows 0..4 show: row 4 spans 450..550, and row 5 starts at 550.
    QCOMPARE(table->indexesForVisibleItems(), (std::vector<int> {0, 1, 2, 3, 4}));
    // The table sits at window y 100, so window y 360 is 260 inside it, within row 2.
    test::tap(window, QPointF(200, 100 + 260));
    QCOMPARE(rows.selected, std::vector<int> {2});
    QCOMPARE(table->cellForRow(2)->textLabel()->text(), QString("Row 2"));
}

QTEST_MAIN(CollectionViewTest)
#include "CollectionViewTest.moc"
