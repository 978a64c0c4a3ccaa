// Fetches that never get an answer hold no thread, and cancelling one closes
// its connection without a delivery. Against a loopback server only.

#include <QThreadPool>
#include <QtTest>

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

#include "content/ContentNetwork.h"
#include "content/EditorialManager.h"
#include "content/LocalHttpServer.h"
#include "content/PictureDownload.h"
#include "content/QtUrlFetcher.h"
#include "content/UrlResponseCache.h"
#include "contentviews/ContentViewsSupport.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"

using namespace halvane;
using namespace halvane::contenttest;

namespace {

test::LocalHttpServer::Answer hang() {
    test::LocalHttpServer::Answer answer;
    answer.hang = true;
    return answer;
}

// Starts a fetch that is answered at once and waits for it: the network
// thread has then also done everything asked of it before.
bool fetchSettles(UrlFetcher& fetcher, const std::string& url) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    FetchRequest request;
    request.url = url;
    fetcher.start(request, CancelToken(), [done](FetchResult result) { *done = result.ok; });
    return pumpUntil([&] { return done->load(); });
}

} // namespace

class NetworkFetchTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { installProgramServices(); }

    void cleanup() {
        ContentNetwork::setFetcher(nullptr);
        ContentNetwork::setCache(nullptr);
    }

    void hangingDownloadsLeaveTheWorkersFree() {
        test::LocalHttpServer server;
        for (int n = 0; n < 12; ++n) server.answer("/hang/" + std::to_string(n) + ".png", hang());
        ContentNetwork::setFetcher(std::make_shared<QtUrlFetcher>());
        ContentNetwork::setCache(std::make_shared<UrlResponseCache>(""));

        // More downloads than any queue has threads, each waiting for ever.
        CancelToken downloads;
        auto delivered = std::make_shared<std::atomic<int>>(0);
        for (int n = 0; n < 12; ++n)
            PictureDownload::start(server.base() + "/hang/" + std::to_string(n) + ".png", downloads, {},
                                   [delivered](BitmapRef, const std::string&) { ++*delivered; });
        QVERIFY(pumpUntil([&] { return server.hanging() >= 6; }));

        // Work on every queue still runs while they wait.
        auto ran = std::make_shared<std::atomic<int>>(0);
        for (WorkQueue queue : {WorkQueue::Library, WorkQueue::Render, WorkQueue::Camera})
            for (int n = 0; n < 4; ++n) Dispatch::async(queue, [ran] { ++*ran; });
        QVERIFY(pumpUntil([&] { return ran->load() == 12; }, 5.0));
        // And none of it, nor any fetch, sits on Qt's own pool.
        QCOMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
        QCOMPARE(delivered->load(), 0);

        downloads.cancel();
        QVERIFY(pumpUntil([&] { return server.hanging() == 0; }));
        QVERIFY(server.closedByClient() >= 6);
        // The downloads that waited for a connection were never sent.
        const size_t asked = server.requestCount();
        server.answer("/ok", {200, "fine", {}, 0});
        QtUrlFetcher fetcher;
        QVERIFY(fetchSettles(fetcher, server.base() + "/ok"));
        QCOMPARE(server.requestCount(), asked + 1);
        QCOMPARE(server.hanging(), size_t(0));
        QCOMPARE(delivered->load(), 0);
    }

    void cancellingAbortsTheReplyAndNothingIsDelivered() {
        test::LocalHttpServer server;
        server.answer("/hang", hang());
        server.answer("/ok", {200, "fine", {}, 0});
        QtUrlFetcher fetcher;
        CancelToken cancel;
        auto delivered = std::make_shared<std::atomic<int>>(0);
        FetchRequest request;
        request.url = server.base() + "/hang";
        fetcher.start(request, cancel, [delivered](FetchResult) { ++*delivered; });
        QVERIFY(pumpUntil([&] { return server.hanging() == 1; }));

        cancel.cancel();
        QVERIFY(pumpUntil([&] { return server.closedByClient() == 1; }));
        QCOMPARE(server.hanging(), size_t(0));
        // A later fetch on the same network thread has come back: the
        // cancelled one had its chance to deliver, and did not.
        QVERIFY(fetchSettles(fetcher, server.base() + "/ok"));
        QCOMPARE(delivered->load(), 0);

        // A fetch started with a cancelled token asks nothing.
        const size_t asked = server.requestCount();
        fetcher.start(request, cancel, [delivered](FetchResult) { ++*delivered; });
        QVERIFY(fetchSettles(fetcher, server.base() + "/ok"));
        QCOMPARE(server.requestCount(), asked + 1);
        QCOMPARE(delivered->load(), 0);
    }

    void aCancelledPictureDownloadNeverCallsBack() {
        test::LocalHttpServer server;
        server.answer("/hang.png", hang());
        ContentNetwork::setFetcher(std::make_shared<QtUrlFetcher>());
        ContentNetwork::setCache(std::make_shared<UrlResponseCache>(""));
        CancelToken cancel;
        int calls = 0;
        PictureDownload::start(
            server.base() + "/hang.png", cancel, [&](double) { ++calls; },
            [&](BitmapRef, const std::string&) { ++calls; });
        QVERIFY(pumpUntil([&] { return server.hanging() == 1; }));
        cancel.cancel();
        QVERIFY(pumpUntil([&] { return server.closedByClient() == 1; }));
        server.answer("/ok", {200, "fine", {}, 0});
        QtUrlFetcher fetcher;
        QVERIFY(fetchSettles(fetcher, server.base() + "/ok"));
        pumpFor(0.05); // main-queue deliveries already posted would have run
        QCOMPARE(calls, 0);
    }

    void anArticleStoreThatGoesStopsItsPictureDownloads() {
        TempHome home;
        QTemporaryDir resources;
        test::LocalHttpServer server;
        server.answer("/main.png", hang());
        auto article = std::make_shared<Editorial>();
        article->setEditorialId(7);
        article->setTitle("waiting");
        article->setMainEditorialImagePath(server.base() + "/main.png");
        QFile shipped(resources.filePath("editorials.xml"));
        QVERIFY(shipped.open(QIODevice::WriteOnly));
        shipped.write(QByteArray::fromStdString(EditorialManager::textForEditorials({article})));
        shipped.close();
        Paths::setResourceFolder(resources.path().toStdString());

        NotificationCenter center;
        int posted = 0;
        center.addObserver(this, "newEditorialHasFullData", [&](const Notification&) { ++posted; });
        auto manager = EditorialManager::create(
            {std::make_shared<QtUrlFetcher>(), std::make_shared<UrlResponseCache>(""), &center});
        manager->loadIncludedEditorialFromApp();
        QVERIFY(pumpUntil([&] { return server.hanging() == 1; }));
        QCOMPARE(manager->pendingPreparations(), 1);

        manager.reset();
        QVERIFY(pumpUntil([&] { return server.closedByClient() == 1; }));
        pumpFor(0.05);
        QCOMPARE(posted, 0);
        center.removeObserver(this);
        Paths::setResourceFolder("");
    }
};

QTEST_MAIN(NetworkFetchTest)
#include "NetworkFetchTest.moc"
