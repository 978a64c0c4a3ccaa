/*
 * Tests QtUrlFetcher against the local HTTP server, the on-disk UrlResponseCache, and
 * PictureDownload. PictureDownload runs through ContentNetwork with a real fetcher and a cache in
 * a temporary folder. The fetcher test checks which answers count as whole, bounded and http-only.
 * The cache test checks file names, persistence across instances and the size bound. The picture
 * tests check that callbacks run on the main thread, that progress ends at 1, and that a second
 * download is served from the cache.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "content/ContentNetwork.h"
#include "content/ContentTestSupport.h"
#include "content/LocalHttpServer.h"
#include "content/PictureDownload.h"
#include "content/QtUrlFetcher.h"
#include "content/UrlResponseCache.h"
#include "platform/Dispatch.h"
#include "support/TestSupport.h"

namespace halvane {
namespace {

namespace fs = std::filesystem;
using Answer = test::LocalHttpServer::Answer;

TEST(QtUrlFetcherTest, FetchesOnlyWholeBoundedAnswersOverHttp) {
    test::LocalHttpServer server;
    // Positional fields are status, body, headers and missingBytes. hang and delaySeconds keep
    // their defaults, so every answer here is sent at once.
    server.answer("/ok", {200, "hello", {}, 0});
    // The server announces 3 + 5 = 8 bytes and sends only "hel", so the fetch must see the answer
    // cut short.
    server.answer("/cut", {200, "hel", {}, 5});
    server.answer("/big", {200, std::string(5000, 'x'), {}, 0});
    server.answer("/missing", {404, "no", {}, 0});
    server.answer("/hop", {302, "", {{"Location", "/ok"}}, 0});
    // Redirects to non-http schemes must be refused rather than followed.
    server.answer("/to-file", {302, "", {{"Location", "file:///etc/passwd"}}, 0});
    server.answer("/to-data", {301, "", {{"Location", "data:text/plain,hi"}}, 0});
    // A self-redirect never settles, so the fetcher has to give up after a bounded number of hops.
    server.answer("/loop", {302, "", {{"Location", "/loop"}}, 0});
    struct Case {
        std::string url;
        bool ok;
        std::string body;
        std::string error;
    };
    const std::string base = server.base();
    const Case cases[] = {
        {base + "/ok", true, "hello", ""},
        {base + "/hop", true, "hello", ""},
        {base + "/cut", false, "", "cut short"},
        {base + "/big", false, "", "larger than 1000 bytes"},
        {base + "/missing", false, "", "HTTP status 404"},
        {base + "/to-file", false, "", "not http or https"},
        {base + "/to-data", false, "", "not http or https"},
        {base + "/loop", false, "", "too many redirects"},
        {"file:///etc/hostname", false, "", "not an http or https address"},
        {"ftp://127.0.0.1/x", false, "", "not an http or https address"},
        {"http://", false, "", "not an http or https address"},
    };
    QtUrlFetcher fetcher;
    for (const Case& c : cases) {
        FetchRequest request;
        request.url = c.url;
        // With a 1000-byte limit, the 5000-byte "/big" answer must be refused whole rather than
        // returned truncated.
        request.maxBytes = 1000;
        FetchResult result = test::fetchAndWait(fetcher, request);
        EXPECT_EQ(result.ok, c.ok) << c.url;
        EXPECT_EQ(result.body, c.body) << c.url;
        // An empty expected error matches any error text, because finding an empty string returns
        // 0.
        EXPECT_NE(result.error.find(c.error), std::string::npos) << c.url << ": " << result.error;
        // No error message may contain the server's address.
        EXPECT_EQ(result.error.find("127.0.0.1"), std::string::npos) << result.error;
    }
    // The count is 1 for ok, 2 for hop (hop then ok), 1 each for cut, big, missing, to-file and
    // to-data, and 6 for loop, which makes 14. The three non-http addresses send nothing.
    EXPECT_EQ(server.requestCount(), 14u); // loop: the first request and five redirects
}

TEST(UrlResponseCacheTest, KeepsAnswersByAHashOfTheAddressWithinItsBounds) {
    test::TempDir folder;
    const std::string secretUrl = "https://host.test/api/?key=SECRET&q=x";
    {
        // Closing this scope destroys the cache, so the reopened instance below must read the
        // entry back from disk.
        UrlResponseCache cache(folder.path(), 100, 1000);
        cache.put(secretUrl, "answer");
        EXPECT_EQ(cache.get(secretUrl), "answer");
        EXPECT_FALSE(cache.get("https://host.test/other"));
    }
    UrlResponseCache reopened(folder.path(), 100, 1000);
    EXPECT_EQ(reopened.get(secretUrl), "answer");
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        // Only one entry exists at this point, and its file name is keyFor of the address, not the
        // address itself.
        EXPECT_EQ(entry.path().filename().string(), UrlResponseCache::keyFor(secretUrl));
        EXPECT_EQ(entry.path().string().find("SECRET"), std::string::npos);
    }
    // Five answers of 300 bytes each ('a' to 'e') make 1500 bytes. The folder must stay within
    // 1000 bytes, and the newest, "/4" of 'e's, must still be there.
    for (int i = 0; i < 5; ++i) reopened.put("https://host.test/" + std::to_string(i), std::string(300, 'a' + i));
    int64_t total = 0;
    for (const auto& entry : fs::directory_iterator(folder.path())) total += int64_t(entry.file_size());
    EXPECT_LE(total, 1000);
    EXPECT_EQ(reopened.get("https://host.test/4"), std::string(300, 'e'));
}

class PictureDownloadTest : public test::IsolatedHomeTest {
protected:
    void SetUp() override {
        IsolatedHomeTest::SetUp();
        // Each test gets a real fetcher and a cache in its own folder. TearDown clears both, so no
        // later test shares them.
        ContentNetwork::setFetcher(std::make_shared<QtUrlFetcher>());
        ContentNetwork::setCache(std::make_shared<UrlResponseCache>(cacheFolder_.path()));
    }
    void TearDown() override {
        ContentNetwork::setFetcher(nullptr);
        ContentNetwork::setCache(nullptr);
        IsolatedHomeTest::TearDown();
    }
    struct Outcome {
        bool done = false;
        bool onMain = true;
        BitmapRef picture;
        std::string error;
        std::vector<double> progress;
    };
    Outcome download(const std::string& url) {
        // The outcome is shared with both callbacks so they can write to it after this frame would
        // otherwise have copied it. onMain starts true and is ANDed on every callback.
        auto outcome = std::make_shared<Outcome>();
        PictureDownload::start(
            url, CancelToken(),
            [outcome](double f) {
                outcome->progress.push_back(f);
                outcome->onMain = outcome->onMain && Dispatch::isMainThread();
            },
            [outcome](BitmapRef picture, const std::string& error) {
                outcome->done = true;
                outcome->onMain = outcome->onMain && Dispatch::isMainThread();
                outcome->picture = picture;
                outcome->error = error;
            });
        // runMainUntil pumps the main queue, where the callbacks are expected to run. If it gives
        // up, whatever the outcome holds so far is returned.
        EXPECT_TRUE(test::runMainUntil([&] { return outcome->done; }));
        return *outcome;
    }

    test::TempDir cacheFolder_;
    // The server is a member, so it listens for the fixture's whole life and base() is valid
    // inside each test.
    test::LocalHttpServer server_;
};

TEST_F(PictureDownloadTest, APictureChosenTwiceIsDownloadedOnce) {
    server_.answer("/large.png", {200, test::pngBytes(300, 200, 120), {}, 0});
    const std::string url = server_.base() + "/large.png";
    EXPECT_FALSE(PictureDownload::isCached(url));
    Outcome first = download(url);
    ASSERT_TRUE(first.picture);
    EXPECT_EQ(first.picture->width(), 300);
    EXPECT_TRUE(first.onMain);
    ASSERT_FALSE(first.progress.empty());
    EXPECT_DOUBLE_EQ(first.progress.back(), 1.0);
    // Progress values must never go down.
    EXPECT_TRUE(std::is_sorted(first.progress.begin(), first.progress.end()));

    EXPECT_TRUE(PictureDownload::isCached(url));
    Outcome second = download(url);
    ASSERT_TRUE(second.picture);
    // A cached picture reports no progress and adds no request, so the server saw exactly one.
    EXPECT_TRUE(second.progress.empty());
    EXPECT_EQ(server_.requestCount(), 1u);
}

TEST_F(PictureDownloadTest, AFailedDownloadGivesNoPictureAndAReason) {
    server_.answer("/broken.png", {200, "not a picture", {}, 0});
    // 40 bytes of a real PNG are sent against a Content-Length of 120.
    server_.answer("/short.png", {200, test::pngBytes(50, 50, 1).substr(0, 40), {}, 80});
    // The four failures are: a 404 for an unregistered path, a body that is not an image, a
    // cut-short image, and a non-http address.
    for (const std::string& url : {server_.base() + "/absent.png", server_.base() + "/broken.png",
                                   server_.base() + "/short.png", std::string("file:///etc/hostname")}) {
        Outcome o = download(url);
        EXPECT_FALSE(o.picture) << url;
        EXPECT_FALSE(o.error.empty()) << url;
        EXPECT_TRUE(o.onMain);
    }
}

} // namespace
} // namespace halvane
