// The stock-image page while its thumbnails never come: the window keeps
// answering, and leaving the page (or closing it) stops the downloads.
// Against a loopback server only.

#include <QThreadPool>
#include <QtTest>

#include <nlohmann/json.hpp>

#include <memory>

#include "content/ContentNetwork.h"
#include "content/LocalHttpServer.h"
#include "content/PixabayCell.h"
#include "content/PixabayParser.h"
#include "content/PixabayView.h"
#include "content/QtUrlFetcher.h"
#include "content/UrlResponseCache.h"
#include "contentviews/ContentViewsSupport.h"
#include "platform/Dispatch.h"
#include "platform/views/CollectionView.h"
#include "platform/views/Window.h"

using namespace halvane;
using namespace halvane::contenttest;

namespace {

constexpr int kHits = 12;

std::string thumbPath(int n) { return "/thumb/" + std::to_string(n) + ".png"; }

// A stock-image service on the loopback server whose answer comes at once
// and whose thumbnails never do.
void serveHangingThumbnails(test::LocalHttpServer& server) {
    nlohmann::json hits = nlohmann::json::array();
    for (int n = 0; n < kHits; ++n) {
        hits.push_back({{"id", 500 + n},
                        {"previewURL", server.base() + thumbPath(n)},
                        {"webformatURL", server.base() + thumbPath(n)},
                        {"largeImageURL", server.base() + "/large/" + std::to_string(n) + ".png"},
                        {"webformatWidth", 640},
                        {"webformatHeight", 427}});
        test::LocalHttpServer::Answer hang;
        hang.hang = true;
        server.answer(thumbPath(n), hang);
    }
    server.answer("/api/", {200, nlohmann::json{{"hits", hits}}.dump(), {{"Content-Type", "application/json"}}, 0});
}

size_t thumbnailRequests(const test::LocalHttpServer& server) {
    size_t n = 0;
    for (const std::string& target : server.requests()) n += target.rfind("/thumb/", 0) == 0 ? 1 : 0;
    return n;
}

// A task posted to the main queue now runs; the limit is far below the
// server's hang, so a blocked main thread fails it.
bool mainQueueAnswers() {
    auto ran = std::make_shared<bool>(false);
    Dispatch::main([ran] { *ran = true; });
    return pumpUntil([&] { return *ran; }, 5.0);
}

// The same through the library queue (where pictures are decoded) and back.
bool libraryQueueAnswers() {
    auto ran = std::make_shared<bool>(false);
    Dispatch::async(WorkQueue::Library, [ran] { Dispatch::main([ran] { *ran = true; }); });
    return pumpUntil([&] { return *ran; }, 5.0);
}

} // namespace

class StockPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempHome> home;
    std::unique_ptr<test::LocalHttpServer> server;

private slots:
    void initTestCase() { installProgramServices(); }

    void init() {
        home = std::make_unique<TempHome>();
        server = std::make_unique<test::LocalHttpServer>();
        serveHangingThumbnails(*server);
        auto fetcher = std::make_shared<QtUrlFetcher>();
        PixabayParser::Environment environment;
        environment.configuration.pixabayHost = server->base();
        environment.configuration.pixabayKey = "12345678-0123456789abcdef012345678";
        environment.fetcher = fetcher;
        PixabayParser::setDefaultEnvironment(environment);
        ContentNetwork::setFetcher(fetcher);
        ContentNetwork::setCache(std::make_shared<UrlResponseCache>(""));
    }

    void cleanup() {
        PixabayParser::setDefaultEnvironment({});
        ContentNetwork::setFetcher(nullptr);
        ContentNetwork::setCache(nullptr);
        server.reset();
        home.reset();
    }

    void theWindowAnswersWhileThumbnailsHangAndLeavingStopsThem() {
        Window window;
        auto* page = window.rootView()->addSubview(std::make_unique<PixabayView>(window.rootView()->bounds()));
        page->initGraphics();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        page->parseInitialEditorialImages();
        QVERIFY(pumpUntil([&] { return page->pixabayObjects().size() == size_t(kHits); }));
        CollectionView* grid = page->mediaCollectionView();
        grid->layoutIfNeeded();
        QVERIFY(!grid->indexesForVisibleItems().empty());
        QVERIFY(pumpUntil([&] { return server->hanging() >= 1; }));

        // The page paints and the main queue runs while every thumbnail waits.
        for (int round = 0; round < 3; ++round) {
            QVERIFY(!window.grab().isNull());
            grid->setContentOffset(QPointF(0, 40.0 * (round + 1)));
            QVERIFY(mainQueueAnswers());
            QVERIFY(libraryQueueAnswers());
        }
        QCOMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
        for (int i : grid->indexesForVisibleItems()) {
            auto* cell = qobject_cast<PixabayCell*>(grid->cellForItem(i));
            QVERIFY(cell && cell->getImage().isNull());
        }

        // Leaving closes every waiting connection; none that waited for a
        // connection is sent afterwards.
        const size_t held = server->hanging();
        page->leave();
        QVERIFY(pumpUntil([&] { return server->hanging() == 0; }));
        QVERIFY(server->closedByClient() >= held);
        const size_t asked = thumbnailRequests(*server);
        pumpFor(0.3);
        QCOMPARE(thumbnailRequests(*server), asked);
        QCOMPARE(server->hanging(), size_t(0));
        QVERIFY(mainQueueAnswers());

        // Back on the page, the thumbnails in sight are asked for again;
        // closing the page stops them too.
        page->parseInitialEditorialImages();
        QVERIFY(pumpUntil([&] { return server->hanging() >= 1; }));
        QVERIFY(thumbnailRequests(*server) > asked);
        const size_t closedBefore = server->closedByClient();
        const size_t heldAgain = server->hanging();
        page->takeFromSuperview().reset();
        QVERIFY(pumpUntil([&] { return server->hanging() == 0; }));
        QVERIFY(server->closedByClient() >= closedBefore + heldAgain);
        QVERIFY(mainQueueAnswers());
    }
};

QTEST_MAIN(StockPageTest)
#include "StockPageTest.moc"
