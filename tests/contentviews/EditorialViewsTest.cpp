/*
 * Tests the article list, the open article and the bottom toolbar on a 414x896 window. They cover
 * the list following the store in display order and the card geometry. Opening a card must log its
 * analytics event, hide the toolbar, record the highest seen id and animate from the card to full
 * screen; closing it must work from the button or Escape. The reader's layout of text and pictures
 * is checked, including that unknown objects are skipped. Posts and Events record notifications
 * and analytics events for as long as they live. loadShippedStore fills a fresh manager and waits
 * for its preparations before showList lays out the list.
 */
#include <QApplication>
#include <QWheelEvent>
#include <QtTest>

#include <any>
#include <memory>

#include "content/ContentNetwork.h"
#include "content/EditorialCell.h"
#include "content/EditorialManager.h"
#include "content/EditorialParser.h"
#include "content/EditorialSelectorView.h"
#include "content/EditorialToolbar.h"
#include "content/EditorialView.h"
#include "content/UrlResponseCache.h"
#include "contentviews/ContentViewsSupport.h"
#include "foundation/MyAnalytics.h"
#include "foundation/Settings.h"
#include "foundation/Util.h"
#include "platform/NotificationCenter.h"
#include "platform/views/CollectionView.h"
#include "platform/views/ImageView.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/TextView.h"
#include "platform/views/Window.h"
#include "widgets/MyButton.h"

using namespace halvane;
using namespace halvane::contenttest;

namespace {

// Every "showOrHideMainToolbar", "showNormalStartPage" and "showSettings" posted.
struct Posts {
    // Registers on the default centre with itself as owner; the destructor removes it, so no post
    // reaches a destroyed recorder.
    Posts() {
        for (const char* name : {"showOrHideMainToolbar", "showNormalStartPage", "showSettings"})
            NotificationCenter::defaultCenter().addObserver(this, name, [this](const Notification& n) {
                names.push_back(n.name);
                // The pointer form of any_cast returns null when the object is not a bool, so only
                // posts that carry a bool are added to toolbar.
                if (const bool* shown = std::any_cast<bool>(&n.object)) toolbar.push_back(*shown);
            });
    }
    ~Posts() { NotificationCenter::defaultCenter().removeObserver(this); }
    std::vector<std::string> names;
    std::vector<bool> toolbar;
};

struct Events {
    Events() {
        // Replaces the analytics listener. The destructor sets it back to an empty function, so
        // two Events alive at once would disturb each other.
        MyAnalytics::setListenerForTesting([this](const std::string& e) { names.push_back(e); });
    }
    ~Events() { MyAnalytics::setListenerForTesting({}); }
    std::vector<std::string> names;
};

// Encodes raw bytes as base64, the same way text objects carry their HTML.
std::string base64(const std::string& text) { return QByteArray::fromStdString(text).toBase64().toStdString(); }

} // namespace

class EditorialViewsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempHome> home;
    // Reset in cleanup before home, so the store is gone before its temporary folder is removed.
    std::shared_ptr<EditorialManager> manager;
    std::shared_ptr<FakeFetcher> fetcher;

    // The shipped articles, ready, in a store of the test's own.
    void loadShippedStore() {
        fetcher = std::make_shared<FakeFetcher>();
        EditorialManager::Options options;
        options.fetcher = fetcher;
        options.cache = std::make_shared<UrlResponseCache>("");
        manager = EditorialManager::create(options);
        manager->loadIncludedEditorialFromApp();
        // A failing QVERIFY returns from this helper only; the calling test carries on but is
        // still marked as failed.
        QVERIFY(pumpUntil([&] { return manager->pendingPreparations() == 0; }));
    }

    // The list in a window, the articles there.
    EditorialSelectorView* showList(Window& window) {
        auto* list = window.rootView()->addSubview(
            std::make_unique<EditorialSelectorView>(window.rootView()->bounds(), manager.get()));
        // Both the list and its grid are laid out so cells and item frames exist before the test
        // queries them.
        list->layoutIfNeeded();
        list->editorialCollectionView()->layoutIfNeeded();
        return list;
    }

private slots:
    void initTestCase() { installProgramServices(); }
    void init() { home = std::make_unique<TempHome>(); }
    void cleanup() {
        manager.reset();
        home.reset();
    }

    void listShowsTheShippedArticlesInDisplayOrder() {
        loadShippedStore();
        // The expected order comes from the same sorting the manager uses, not from id order.
        const auto shipped = EditorialManager::sortedForDisplay(
            EditorialParser::parseInitialAppEditorials().getAllParsedEditorials());
        QVERIFY(shipped.size() >= 6);

        ManualAnimationClock clock;
        Window window;
        auto* list = showList(window);
        const auto& shown = list->editorialArray();
        QCOMPARE(shown.size(), shipped.size());
        for (size_t i = 0; i < shipped.size(); ++i) {
            QCOMPARE(shown[i]->getEditorialId(), shipped[i]->getEditorialId());
            QCOMPARE(shown[i]->getTitle(), shipped[i]->getTitle());
        }
        CollectionView* grid = list->editorialCollectionView();
        QCOMPARE(grid->numberOfItems(), int(shipped.size()));
        // Square cards (W - 45) centred, 22.5 from the top without a safe inset, 22.5 apart.
        const double side = 414 - 45;
        QCOMPARE(grid->frameForItem(0), QRectF(22.5, 22.5, side, side));
        QCOMPARE(grid->frameForItem(1).top(), 22.5 + side + 22.5);
        auto* cell = qobject_cast<EditorialCell*>(grid->cellForItem(0));
        QVERIFY(cell);
        QCOMPARE(cell->titleLabel()->text().toStdString(), shipped[0]->getTitle());
        QVERIFY(!cell->imageView()->image().isNull());
        // The last card can be scrolled clear of the toolbar.
        QCOMPARE(grid->contentSize().height(),
                 22.5 + shipped.size() * side + (shipped.size() - 1) * 22.5 + 22.5 + EditorialToolbar::getHeight());
    }

    void listFollowsTheStore() {
        fetcher = std::make_shared<FakeFetcher>();
        EditorialManager::Options options;
        options.fetcher = fetcher;
        options.cache = std::make_shared<UrlResponseCache>("");
        manager = EditorialManager::create(options);
        ManualAnimationClock clock;
        Window window;
        auto* list = showList(window);
        // Read before loading, so the list must start empty and refill when the store changes.
        QCOMPARE(list->editorialCollectionView()->numberOfItems(), 0); // an empty store: an empty list
        manager->loadIncludedEditorialFromApp();
        QVERIFY(pumpUntil([&] { return manager->pendingPreparations() == 0; }));
        QCOMPARE(list->editorialCollectionView()->numberOfItems(),
                 int(manager->getAllEditorialsThatContainsAllData().size()));
        QVERIFY(list->editorialCollectionView()->numberOfItems() > 0);
    }

    void openingAnArticleLogsItsEventAndGrowsFromItsCard_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("event");
        QTest::newRow("0") << 0 << "SHOW_EDITORIAL_00";
        QTest::newRow("1") << 1 << "SHOW_EDITORIAL_01";
        QTest::newRow("2") << 2 << "SHOW_EDITORIAL_02";
        // Article 5 is opened but no event is expected; the test checks that nothing is logged.
        QTest::newRow("5") << 5 << "";
    }
    void openingAnArticleLogsItsEventAndGrowsFromItsCard() {
        QFETCH(int, id);
        QFETCH(QString, event);
        loadShippedStore();
        ManualAnimationClock clock;
        Window window;
        auto* list = showList(window);
        CollectionView* grid = list->editorialCollectionView();
        int index = -1;
        for (size_t i = 0; i < list->editorialArray().size(); ++i)
            if (list->editorialArray()[i]->getEditorialId() == id) index = int(i);
        QVERIFY(index >= 0);
        // Bring the card into sight, partly scrolled.
        const QRectF card = grid->frameForItem(index);
        // Scrolls so the card's top is 200 points below the top of the grid, or not at all for
        // cards near the top. For example, a card at 414 gives an offset of 214 and an on-screen
        // top of 200.
        grid->setContentOffset(QPointF(0, std::max(0.0, card.top() - 200.0)));
        grid->layoutIfNeeded();
        const double cardTopOnScreen = card.top() - grid->contentOffset().y();

        Events events;
        Posts posts;
        // Taps 150 points into the card, at the window's horizontal centre.
        tapAt(window, QPointF(207, cardTopOnScreen + 150));
        EditorialView* article = list->openEditorialView();
        QVERIFY(article);
        QCOMPARE(article->currentEditorial()->getEditorialId(), id);
        if (event.isEmpty())
            QVERIFY(events.names.empty());
        else
            QCOMPARE(events.names, std::vector<std::string>{event.toStdString()});
        // Exactly one toolbar post, asking for the toolbar to be hidden.
        QCOMPARE(posts.toolbar, std::vector<bool>{false});
        // Each test starts from a fresh home, so the stored highest id comes from this opening
        // alone.
        QCOMPARE(Settings::getInstance().getHighestSeenEditorialId(), id);

        // It starts with its picture exactly over the card and grows to the full screen.
        const QRectF picture = article->mainImageView()->convertRectTo(article->mainImageView()->bounds(), nullptr);
        QCOMPARE(picture.top(), cardTopOnScreen);
        QCOMPARE(picture.left(), card.left());
        QCOMPARE(article->blocks().front()->alpha(), 0.0);
        clock.advance(EditorialSelectorView::openSeconds);
        // (207, 448) is the centre of the 414x896 window, so the article has grown to full screen.
        QCOMPARE(article->presentedCenter(), QPointF(207, 448));
        clock.advance(0.25);
        QCOMPARE(article->blocks().front()->presentedAlpha(), 1.0);

        // The top close button: back to the card, the toolbar back.
        QPointer<EditorialView> guard(article);
        const QPointF back = article->backButton()->center();
        tapAt(window, back);
        QCOMPARE(posts.toolbar, (std::vector<bool>{false, true}));
        QCOMPARE(article->blocks().front()->alpha(), 0.0);
        clock.advance(EditorialView::closeSeconds);
        // On closing, the article returns to its card, offset by the card's position in the list.
        QCOMPARE(article->presentedCenter().y(), 448 + article->cellYPos());
        // Deletion happens through the event loop, so events are run for up to two seconds first.
        pumpUntil([&] { return guard.isNull(); }, 2.0);
        QVERIFY(guard.isNull());
    }

    void escapeClosesTheOpenArticle() {
        loadShippedStore();
        ManualAnimationClock clock;
        Window window;
        auto* list = showList(window);
        Posts posts;
        tapAt(window, QPointF(207, 200));
        QPointer<EditorialView> article(list->openEditorialView());
        QVERIFY(article);
        clock.advance(0.45);
        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(posts.toolbar, (std::vector<bool>{false, true}));
        clock.advance(EditorialView::closeSeconds);
        QVERIFY(pumpUntil([&] { return article.isNull(); }, 2.0));
        // With no article open, Escape posts nothing, so the count stays at two.
        QTest::keyClick(&window, Qt::Key_Escape); // nothing open: nothing happens
        QCOMPARE(posts.toolbar.size(), size_t(2));
    }

    void readerLaysOutTextAndPicturesAndSkipsOtherObjects() {
        ManualAnimationClock clock;
        Window window;
        auto editorial = std::make_shared<Editorial>();
        editorial->setEditorialId(7);
        editorial->setTitle("A test article");
        editorial->setTitleColor("#ffffff");
        // Four objects: text, a picture with roundcorner "NO", a video, and a picture without the
        // key.
        editorial->setEditorialObjects({
            {{"type", "text"}, {"text", base64("<p>First paragraph with <b>bold</b> words.</p><p>Second.</p>")}},
            {{"type", "image"}, {"url", "editorial_0_a.jpg"}, {"roundcorner", "NO"}},
            {{"type", "video"}, {"url", "movie.mp4"}},
            {{"type", "image"}, {"url", "editorial_0_b.jpg"}},
        });
        auto* article = window.rootView()->addSubview(
            std::make_unique<EditorialView>(window.rootView()->bounds(), editorial, 0.0));
        const double w = 414;
        const double m = EditorialView::margin();
        QCOMPARE(m, 22.5);
        // With no inset the margin is 22.5, and the main picture is a 369-point square.
        QCOMPARE(article->mainImageView()->frame(), QRectF(22.5, m, w - 45, w - 45));
        QCOMPARE(article->titleView()->frame().top(), m + 22.5);
        // The title is inset 45 on each side, 22.5 further in than the picture.
        QCOMPARE(article->titleView()->frame().width(), w - 90);

        const auto& blocks = article->blocks();
        // The video object gets no block, so three remain.
        QCOMPARE(blocks.size(), size_t(3)); // the video is skipped
        auto* text = qobject_cast<TextView*>(blocks[0]);
        QVERIFY(text);
        QVERIFY(text->text().contains("First paragraph with bold words."));
        // The first block begins right under the picture, with no spacing.
        QCOMPARE(text->frame().top(), article->mainImageView()->frame().bottom());
        QCOMPARE(text->frame().width(), w - 45);
        QVERIFY(text->frame().height() > 40);
        auto* square = qobject_cast<ImageView*>(blocks[1]);
        auto* rounded = qobject_cast<ImageView*>(blocks[2]);
        QVERIFY(square && rounded);
        QCOMPARE(square->frame().top(), text->frame().bottom() + EditorialView::blockSpacing);
        QCOMPARE(rounded->frame().top(), square->frame().bottom() + EditorialView::blockSpacing);
        QVERIFY(!square->image().isNull());
        const QSizeF pictureSize = square->image().deviceIndependentSize();
        QCOMPARE(square->frame().width(), w - 45);
        // The height follows the picture's aspect ratio at the full block width.
        QVERIFY(qAbs(square->frame().height() - (w - 45) * pictureSize.height() / pictureSize.width()) < 1e-6);
        // roundcorner "NO" gives square corners without clipping; the object without the key gets
        // a 22.5 radius and clipping.
        QCOMPARE(square->cornerRadius(), 0.0);
        QVERIFY(!square->clipsToBounds());
        QCOMPARE(rounded->cornerRadius(), 22.5);
        QVERIFY(rounded->clipsToBounds());

        const double cursor = rounded->frame().bottom() + EditorialView::blockSpacing;
        QCOMPARE(article->bottomBackButton()->center(), QPointF(w / 2, cursor + m));
        // The content ends 45 points below the bottom button's centre.
        QCOMPARE(article->scroll()->contentSize(), QSizeF(w, cursor + m + 45));

        // The wheel over the text scrolls the article.
        article->showRestOfEditorialInformation();
        clock.advance(0.25);
        {
            const QPointF over = text->convertPointTo(text->bounds().center(), nullptr);
            // A delta of -120, one standard wheel step, should scroll the content down and raise
            // the offset.
            QWheelEvent wheel(over, window.viewport()->mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(window.viewport(), &wheel);
            // Sixty frames let the scroll animation run before the offset is checked.
            clock.advanceFrames(60);
            QVERIFY(article->scroll()->contentOffset().y() > 10);
            article->scroll()->setContentOffset(QPointF(0, 0));
        }
        // Scrolling past 100 points hides the top close button; the bottom one stays.
        article->scroll()->setContentOffset(QPointF(0, 150));
        clock.advance(0.25);
        QCOMPARE(article->backButton()->presentedAlpha(), 0.0);
        QCOMPARE(article->bottomBackButton()->presentedAlpha(), 1.0);
        article->scroll()->setContentOffset(QPointF(0, 50));
        clock.advance(0.25);
        QCOMPARE(article->backButton()->presentedAlpha(), 1.0);
    }

    void missingPictureGivesAnEmptyBlock() {
        ManualAnimationClock clock;
        Window window;
        auto editorial = std::make_shared<Editorial>();
        // A relative path that climbs out of the folder and a missing file both give empty blocks
        // of zero height, yet both still count as blocks.
        editorial->setEditorialObjects({{{"type", "image"}, {"url", "../../etc/passwd"}},
                                        {{"type", "image"}, {"url", "no_such_picture.jpg"}}});
        auto* article = window.rootView()->addSubview(
            std::make_unique<EditorialView>(window.rootView()->bounds(), editorial, 0.0));
        QCOMPARE(article->blocks().size(), size_t(2));
        for (View* block : article->blocks()) {
            QVERIFY(qobject_cast<ImageView*>(block)->image().isNull());
            QCOMPARE(block->height(), 0.0);
        }
    }

    void toolbarButtonsPostTheirNotifications() {
        ManualAnimationClock clock;
        Window window;
        const double h = EditorialToolbar::getHeight();
        // The bar is 60 points high with no inset.
        QCOMPARE(h, 60.0);
        auto* bar = window.rootView()->addSubview(std::make_unique<EditorialToolbar>(QRectF(0, 896 - h, 414, h)));
        // The centre button's centre is 19.2 points down in bar coordinates, so the button rises
        // above the bar.
        QCOMPARE(bar->centerButton()->center(), QPointF(207, 0.3 * 64));
        Posts posts;
        // Just above the bar, on the part of the round button that stands out.
        tapAt(window, QPointF(207, 896 - h - 10));
        QCOMPARE(posts.names, std::vector<std::string>{"showNormalStartPage"});
        // Translated from bar coordinates into window coordinates before tapping.
        const QRectF settings = bar->settingsButton()->frame().translated(0, 896 - h);
        QCOMPARE(settings.right(), 414.0);
        tapAt(window, settings.center());
        QCOMPARE(posts.names, (std::vector<std::string>{"showNormalStartPage", "showSettings"}));
        // Beside the buttons, above the bar: nothing.
        tapAt(window, QPointF(60, 896 - h - 10));
        QCOMPARE(posts.names.size(), size_t(2));
    }

    void toolbarIsTallerWithASafeInset() {
        Settings::getInstance().setInsetHeight(34.0);
        // With a 34-point inset the bar grows to 79 and the margin becomes 34. The inset is reset
        // at the end, and a fresh TempHome also sets it back to zero after a failure.
        QCOMPARE(EditorialToolbar::getHeight(), 79.0);
        QCOMPARE(EditorialView::margin(), 34.0);
        Settings::getInstance().setInsetHeight(0.0);
    }
};

QTEST_MAIN(EditorialViewsTest)
#include "EditorialViewsTest.moc"
