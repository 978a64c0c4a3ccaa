// The main screen's grid over a window resize: the photograph at the top of
// its sight stays there (by photograph, not by pixels), and the screen lays
// out for the new width.

#include <QtTest>

#include <memory>

#include "PhotoBrowserSupport.h"
#include "ResizeTestSupport.h"
#include "foundation/Util.h"
#include "platform/qt/QtDispatch.h"
#include "platform/views/CollectionView.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/Window.h"
#include "shell/CameraRollCell.h"
#include "shell/CameraRollView.h"
#include "shell/MainView.h"

using namespace halvane;
using namespace halvane::test;

class GridResizeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QtDispatchBackend::install(); }
    void init();
    void cleanup();
    void theTopPhotographStaysOverAResize_data();
    void theTopPhotographStaysOverAResize();
    void grabGrid();

private:
    void build();
    void resizeTo(QSize size);
    CollectionView* collection() const { return grid_->negativeCollectionView(); }
    // Scrolls the grid so that the photograph's top lies a third into it.
    void scrollToPhoto(int index);

    std::unique_ptr<TemporaryLibrary> lib_;
    std::unique_ptr<ManualAnimationClock> clock_;
    std::unique_ptr<Window> window_;
    MainView* main_ = nullptr;
    CameraRollView* grid_ = nullptr;
};

void GridResizeTest::init() {
    lib_ = std::make_unique<TemporaryLibrary>();
    clock_ = std::make_unique<ManualAnimationClock>();
    const QSize sizes[] = {{400, 300}, {300, 400}, {400, 400}, {300, 600}, {600, 300}};
    for (int n = 0; n < 40; ++n)
        lib_->addPhoto("p" + std::to_string(n) + ".jpg", n, sizes[n % 5].width(), sizes[n % 5].height(), 100L * n);
}

void GridResizeTest::cleanup() {
    window_.reset();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    useScreenSize(Window::defaultSize);
    clock_.reset();
    lib_.reset();
}

void GridResizeTest::build() {
    useScreenSize(Window::defaultSize);
    window_ = std::make_unique<Window>();
    connect(window_.get(), &Window::pointSizeChanging, this, [](QSize, QSize now) { useScreenSize(now); });
    window_->show();
    main_ = window_->rootView()->addSubview(
        std::make_unique<MainView>(window_->rootView()->bounds(), lib_->sharedLibrary(), &lib_->images()));
    grid_ = main_->cameraRollView();
    QVERIFY(grid_);
    QVERIFY(waitUntil([&] { return !grid_->isListing() && collection()->numberOfItems() == 40; }));
    clock_->advance(0.5);
}

void GridResizeTest::resizeTo(QSize size) {
    window_->resize(size);
    QVERIFY(waitUntil([&] { return window_->size() == size; }, 5.0));
    clock_->advance(Window::relayoutDelaySeconds + 0.01);
    QCOMPARE(window_->pointSize(), size);
}

void GridResizeTest::scrollToPhoto(int index) {
    const QRectF frame = collection()->frameForItem(index);
    collection()->setContentOffset(QPointF(0, frame.top() + frame.height() / 3));
    clock_->advance(0.1);
}

void GridResizeTest::theTopPhotographStaysOverAResize_data() {
    QTest::addColumn<int>("photo");
    QTest::newRow("near the 4th") << 3;
    QTest::newRow("near the 20th") << 19;
    // Last: the screens before it left their top panel pushed up.
    QTest::newRow("at the very top") << -1;
}

void GridResizeTest::theTopPhotographStaysOverAResize() {
    QFETCH(int, photo);
    build();
    if (photo >= 0) scrollToPhoto(photo);
    // The highest photograph in sight (of the columns, not always the one scrolled to).
    const auto before = grid_->topPhoto();
    QCOMPARE(before.first < 0, photo < 0);
    if (photo >= 0) QVERIFY(std::abs(before.first - photo) <= 3);

    for (QSize size : {QSize(1200, 1000), QSize(360, 640), QSize(414, 896)}) {
        resizeTo(size);
        QCOMPARE(grid_->width(), double(size.width()));
        const auto after = grid_->topPhoto();
        QVERIFY2(after.first == before.first,
                 qPrintable(QString("%1x%2: photo %3 at the top, not %4")
                                .arg(size.width()).arg(size.height()).arg(after.first).arg(before.first)));
        if (photo < 0) QCOMPARE(collection()->contentOffset().y(), 0.0);
        else QVERIFY(std::abs(after.second - before.second) < 1e-6);
        // The top panel follows the grid: all in sight at the very top. Its
        // picture keeps the portrait proportion, within 45 % of the height.
        if (photo < 0) QCOMPARE(main_->top()->frame().top(), 0.0);
        QCOMPARE(main_->top()->height(), std::min(size.width() / 1.455, 0.45 * size.height()) + 60);
        // Three columns over the new width.
        QCOMPARE(collection()->frameForItem(0).width(), size.width() / 3.0);
    }
}

void GridResizeTest::grabGrid() {
    build();
    for (QSize size : {QSize(1200, 1000), QSize(360, 640)}) {
        resizeTo(size);
        QVERIFY(waitUntil([&] {
            QCoreApplication::processEvents();
            return !collection()->indexesForVisibleItems().empty();
        }));
        clock_->advance(0.5);
        // The thumbnails come from the library queue.
        QVERIFY(waitUntil([&] {
            for (int index : collection()->indexesForVisibleItems()) {
                auto* cell = static_cast<CameraRollCell*>(collection()->cellForItem(index));
                if (!cell || cell->getImage().isNull()) return false;
            }
            return true;
        }));
        QVERIFY(window_->savePng(resizeGrabFolder() + QString("/grid-%1x%2.png").arg(size.width()).arg(size.height()), 1.0));
    }
}

QTEST_MAIN(GridResizeTest)
#include "GridResizeTest.moc"
