/*
 * Tests PixabayParser against the local HTTP server and against a fake fetcher. The cases cover
 * the request target and its key order, field reading, the per-day cache files in the documents
 * folder, failure kinds, masking of the key in logs and file names, disabled setups, host
 * validation, limits on parsing answers, and background loading onto the main queue. Each fixture
 * parser takes the server's base as host, a fixed key, and a clock pinned at noon of a chosen day
 * offset. await blocks the test thread until the completion fires.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <future>

#include "content/ContentTestSupport.h"
#include "content/LocalHttpServer.h"
#include "content/PixabayParser.h"
#include "content/QtUrlFetcher.h"
#include "platform/Base64.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "support/TestSupport.h"

namespace halvane {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

// This key is searched for verbatim in log lines and file names below.
const std::string kKey = "12345678-0123456789abcdef012345678";

// Two hits. Tests expect exactly two, and a cache file must hold this string byte for byte.
const std::string kAnswer = R"({"total":2,"totalHits":2,"hits":[
  {"id":195893,"previewURL":"https://cdn.test/p1.jpg","webformatURL":"https://cdn.test/w1.jpg",
   "largeImageURL":"https://cdn.test/l1.jpg","webformatWidth":640,"webformatHeight":426},
  {"id":73424,"previewURL":"https://cdn.test/p2.jpg","webformatURL":"https://cdn.test/w2.jpg",
   "largeImageURL":"https://cdn.test/l2.jpg","webformatWidth":427,"webformatHeight":640}]})";

// Noon local time on a fixed day, so a day later is always the next date.
Clock::time_point noon(int dayOffset) {
    std::tm tm{};
    // tm_isdst = -1 lets mktime decide daylight saving itself, so the hour stays at noon. mktime
    // also normalizes a day past the end of the month.
    tm.tm_year = 2024 - 1900, tm.tm_mon = 4, tm.tm_mday = 10 + dayOffset, tm.tm_hour = 12, tm.tm_isdst = -1;
    return Clock::from_time_t(std::mktime(&tm));
}

struct Parsed {
    bool ok = false;
    std::vector<Pixabay> hits;
    PixabayParser::Failure failure = PixabayParser::Failure::None;
};

// Runs a request and waits for its outcome, which comes on the library queue.
Parsed await(const std::function<void(PixabayParser::Completion)>& request) {
    // The promise is shared so the copied completion can fulfil it from whatever queue runs it.
    auto promise = std::make_shared<std::promise<Parsed>>();
    std::future<Parsed> future = promise->get_future();
    request([promise](bool ok, std::vector<Pixabay> hits, PixabayParser::Failure failure) {
        promise->set_value({ok, std::move(hits), failure});
    });
    // On timeout a default Parsed is returned, with ok false, no hits and Failure::None.
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the request never completed";
        return {};
    }
    return future.get();
}
Parsed editors(const PixabayParser& p, int page) {
    // The by-reference captures are used only while await runs, which is before this function
    // returns.
    return await([&](PixabayParser::Completion done) { p.parsePixabayEditorialWithPage(page, CancelToken(), done); });
}
Parsed query(const PixabayParser& p, const std::string& term, int page) {
    return await([&](PixabayParser::Completion done) { p.parsePixabayQuery(term, page, CancelToken(), done); });
}
Parsed address(const PixabayParser& p, const std::string& queryPart) {
    return await([&](PixabayParser::Completion done) { p.parsePixabayURL(queryPart, CancelToken(), done); });
}

std::vector<std::string> keysOf(const std::string& target) {
    std::vector<std::string> keys;
    // With no '?', npos + 1 wraps to 0 and the whole string is taken as the query.
    std::string query = target.substr(target.find('?') + 1);
    size_t start = 0;
    // The "<=" makes a trailing '&' or an empty query yield one empty key. "a=1&b" yields "a" and
    // "b" and then stops at start 6 > 5.
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        std::string pair = query.substr(start, end - start);
        keys.push_back(pair.substr(0, pair.find('=')));
        start = end + 1;
    }
    return keys;
}

class PixabayParserTest : public test::IsolatedHomeTest {
protected:
    void SetUp() override {
        IsolatedHomeTest::SetUp();
        // Every parser request goes to "/api/", whatever its query, so all cases share this
        // answer.
        server_.answer("/api/", {200, kAnswer, {{"Content-Type", "application/json"}}, 0});
    }
    PixabayParser parser(int day = 0, std::shared_ptr<UrlFetcher> fetcher = std::make_shared<QtUrlFetcher>()) {
        PixabayParser::Environment environment;
        environment.configuration.pixabayHost = server_.base();
        environment.configuration.pixabayKey = kKey;
        environment.fetcher = std::move(fetcher);
        environment.clock = [day] { return noon(day); };
        return PixabayParser(environment);
    }
    std::vector<std::string> documentFiles() {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(documents()))
            names.push_back(fs::relative(entry.path(), documents()).string());
        return names;
    }

    test::LocalHttpServer server_;
};

TEST_F(PixabayParserTest, RequestsCarryExactlyTheKeysInOrder) {
    const std::string prefix = "/api/?key=" + kKey + "&safesearch=true&image_type=photo&per_page=100&";
    struct Case {
        int day;
        std::function<Parsed(PixabayParser&)> request;
        std::string expected;
    };
    const Case cases[] = {
        {0, [](PixabayParser& p) { return editors(p, 0); }, "editors_choice=true&page=1"},
        {1, [](PixabayParser& p) { return editors(p, 1); }, "editors_choice=true&page=1"},
        {0, [](PixabayParser& p) { return editors(p, 3); }, "editors_choice=true&page=3"},
        {0, [](PixabayParser& p) { return query(p, PixabayParser::encodeQueryTerm("red car"), 2); },
         "q=red%20car&page=2"},
        {0, [](PixabayParser& p) { return query(p, PixabayParser::encodeQueryTerm("Ölands kust"), -5); },
         "q=%C3%96lands%20kust&page=1"},
        // A term that was not encoded cannot add keys of its own.
        {0, [](PixabayParser& p) { return query(p, "a&key=evil#x", 1); }, "q=a%26key%3Devil%23x&page=1"},
    };
    for (const Case& c : cases) {
        // The count is taken before each case because the server lives for the whole test.
        const size_t before = server_.requestCount();
        PixabayParser p = parser(c.day);
        const Parsed parsed = c.request(p);
        ASSERT_TRUE(parsed.ok) << c.expected;
        ASSERT_EQ(server_.requestCount(), before + 1) << c.expected;
        const std::string target = server_.requests().back();
        EXPECT_EQ(target, prefix + c.expected);
        std::vector<std::string> keys = keysOf(target);
        std::vector<std::string> expectedKeys = {"key", "safesearch", "image_type", "per_page"};
        // The expected keys are the four fixed ones followed by the case's own keys in order.
        for (const std::string& k : keysOf("?" + c.expected)) expectedKeys.push_back(k);
        EXPECT_EQ(keys, expectedKeys);
        ASSERT_EQ(parsed.hits.size(), 2u);
    }
}

TEST_F(PixabayParserTest, ReadsEveryFieldOfAHit) {
    // The temporary parser lives until the end of the full expression, which includes the whole
    // wait in await.
    const Parsed parsed = editors(parser(), 1);
    ASSERT_TRUE(parsed.ok);
    ASSERT_EQ(parsed.hits.size(), 2u);
    EXPECT_EQ(parsed.hits[0], (Pixabay{"195893", "https://cdn.test/p1.jpg", "https://cdn.test/w1.jpg",
                                                 "https://cdn.test/l1.jpg", 640, 426}));
    EXPECT_EQ(parsed.hits[1].webformatHeight, 640);
}

TEST_F(PixabayParserTest, TheDayCacheAnswersTheSameTermUntilTheNextDay) {
    const std::string term = PixabayParser::encodeQueryTerm("lighthouse");
    const Parsed first = query(parser(0), term, 1);
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(server_.requestCount(), 1u);
    // The name joins the clock's day with an encoding of the query part and ".txt".
    const std::string cacheName = PixabayParser::cacheFileNameFor("q=lighthouse&page=1", noon(0));
    EXPECT_EQ(cacheName, "2024-05-10" + std::string("cT1saWdodGhvdXNlJnBhZ2U9MQ") + ".txt");
    // The raw answer is stored, not a re-serialized form.
    EXPECT_EQ(test::readFile(documents() + "/" + cacheName), kAnswer);

    const Parsed sameDay = query(parser(0), term, 1);
    ASSERT_TRUE(sameDay.ok);
    EXPECT_EQ(server_.requestCount(), 1u);
    EXPECT_EQ(sameDay.hits, first.hits);

    // A clock one day later misses the cache and asks the server again.
    ASSERT_TRUE(query(parser(1), term, 1).ok);
    EXPECT_EQ(server_.requestCount(), 2u);
}

TEST_F(PixabayParserTest, AnUnreadableCacheFileIsAskedForAgain) {
    const std::string name = PixabayParser::cacheFileNameFor("editors_choice=true&page=1", noon(0));
    // A truncated JSON file in the cache slot must be ignored, fetched again and overwritten.
    test::writeFile(documents() + "/" + name, "{\"hits\": [");
    ASSERT_TRUE(editors(parser(0), 1).ok);
    EXPECT_EQ(server_.requestCount(), 1u);
    EXPECT_EQ(test::readFile(documents() + "/" + name), kAnswer);
}

TEST_F(PixabayParserTest, AQueryWhoseBase64HoldsASlashStillShowsItsResults) {
    // Only a raw "?" (or DEL) in the query makes a "/" in its Base64; terms
    // encoded by encodeQueryTerm never do.
    std::string query;
    // The search tries candidates until one's Base64 contains '/', a character a file name cannot
    // hold.
    for (int i = 0; i < 100 && query.empty(); ++i) {
        std::string candidate = "q=film" + std::string(size_t(i), 'x') + "?&page=1";
        if (base64Encode(candidate).find('/') != std::string::npos) query = candidate;
    }
    ASSERT_FALSE(query.empty());
    for (int attempt = 1; attempt <= 2; ++attempt) {
        LogCapture log;
        const Parsed parsed = address(parser(0), query);
        ASSERT_TRUE(parsed.ok);
        EXPECT_EQ(parsed.hits.size(), 2u);
        EXPECT_TRUE(log.contains("Whoops, couldn't save: "));
        // The save failure leaves no cache file, so the second attempt reaches the server again.
        // Results are still returned both times.
        EXPECT_EQ(server_.requestCount(), size_t(attempt)); // nothing was kept, so it asks again
    }
    EXPECT_TRUE(documentFiles().empty());
    // Every byte value, behind 0, 1 or 2 prefix characters, lands in each of the three byte
    // positions of a Base64 group.
    for (int c = 0; c < 256; ++c)
        for (const char* prefix : {"", "a", "ab"}) {
            const std::string term = prefix + std::string(1, char(c)) + "?/";
            EXPECT_EQ(base64Encode("q=" + PixabayParser::encodeQueryTerm(term) + "&page=1").find('/'), std::string::npos);
        }
}

TEST_F(PixabayParserTest, BadAnswersFailWithNoHitsALogLineAndNoCacheFile) {
    struct Case {
        const char* path;
        test::LocalHttpServer::Answer answer;
        const char* logged;
    };
    const Case cases[] = {
        {"/malformed/", {200, "{\"hits\": [ {\"id\": 1,", {}, 0}, "is not JSON"},
        {"/html/", {200, "<html>Service unavailable</html>", {}, 0}, "is not JSON"},
        {"/truncated/", {200, kAnswer.substr(0, 100), {}, 200}, "No answer"},
        {"/huge/", {200, "{\"hits\":[], \"pad\":\"" + std::string(11 * 1024 * 1024, 'x') + "\"}", {}, 0}, "No answer"},
        {"/error/", {500, kAnswer, {}, 0}, "No answer"},
        {"/redirected/", {302, "", {{"Location", "ftp://elsewhere.example/api/"}}, 0}, "No answer"},
        {"/deep/", {200, std::string(100000, '[') + std::string(100000, ']'), {}, 0}, "is not JSON"},
    };
    for (const Case& c : cases) {
        // The Case path is not used for routing. Every answer goes to "/api/", and path only names
        // the term and the messages.
        server_.answer("/api/", c.answer);
        // Skipping the leading '/' gives terms such as "casemalformed/", so no two cases share a
        // term.
        const std::string term = std::string("case") + (c.path + 1);
        const size_t before = server_.requestCount();
        LogCapture log;
        const Parsed parsed = query(parser(0), PixabayParser::encodeQueryTerm(term), 1);
        EXPECT_FALSE(parsed.ok) << c.path;
        // Each bad answer costs exactly one request. The ftp redirect is not followed.
        EXPECT_EQ(server_.requestCount(), before + 1) << c.path;
        EXPECT_TRUE(parsed.hits.empty());
        // The service answered, with something unusable.
        EXPECT_EQ(parsed.failure, PixabayParser::Failure::BadAnswer) << c.path;
        EXPECT_TRUE(log.contains(c.logged)) << c.path;
    }
    // No failed answer leaves a cache file.
    EXPECT_TRUE(documentFiles().empty());
}

TEST_F(PixabayParserTest, AServiceNothingAnswersForIsUnreachable) {
    // A loopback port nothing listens on: the connection is refused.
    PixabayParser::Environment environment;
    environment.configuration.pixabayHost = "http://127.0.0.1:9";
    environment.configuration.pixabayKey = kKey;
    environment.fetcher = std::make_shared<QtUrlFetcher>();
    environment.clock = [] { return noon(0); };
    const Parsed parsed = query(PixabayParser(environment), "fog", 1);
    EXPECT_FALSE(parsed.ok);
    EXPECT_EQ(parsed.failure, PixabayParser::Failure::Unreachable);
    EXPECT_TRUE(parsed.hits.empty());
}

TEST_F(PixabayParserTest, TheKeyIsNeverLoggedNorInAFileName) {
    LogCapture log;
    const std::string echo = "{\"error\": \"bad key " + kKey + "\", ";
    struct Step {
        test::LocalHttpServer::Answer answer;
        std::string term;
    };
    const Step steps[] = {{{200, kAnswer, {}, 0}, "cats"},
                          {{200, echo, {}, 0}, "dogs"},          // malformed, echoing the key
                          {{403, "[ERROR 400] " + kKey, {}, 0}, "owls"},
                          {{200, kAnswer, {}, 0}, ""}};
    for (const Step& step : steps) {
        server_.answer("/api/", step.answer);
        if (step.term.empty()) editors(parser(0), 2);
        else query(parser(0), PixabayParser::encodeQueryTerm(step.term), 1);
    }
    ASSERT_EQ(server_.requestCount(), 4u);
    // The logged request shows the key as "***" while the rest of the address stays readable.
    EXPECT_TRUE(log.contains(server_.base() + "/api/?key=***&safesearch=true&image_type=photo&per_page=100&q=cats&page=1"));
    for (const std::string& line : log.lines()) EXPECT_EQ(line.find(kKey), std::string::npos) << line;
    const std::vector<std::string> files = documentFiles();
    // Only the two usable answers, cats and editors' page 2, are cached. The malformed and the 403
    // answers are not.
    EXPECT_EQ(files.size(), 2u);
    for (const std::string& name : files) EXPECT_EQ(name.find(kKey), std::string::npos) << name;
}

TEST_F(PixabayParserTest, WithoutAKeyOrHostNoRequestIsMade) {
    for (const auto& [host, key] : std::vector<std::pair<std::string, std::string>>{
             {server_.base(), ""}, {"", kKey}, {server_.base(), "key with space"}}) {
        PixabayParser::Environment environment;
        environment.configuration.pixabayHost = host;
        environment.configuration.pixabayKey = key;
        environment.fetcher = std::make_shared<QtUrlFetcher>();
        PixabayParser p(environment);
        LogCapture log;
        EXPECT_FALSE(p.isEnabled());
        const Parsed parsed = editors(p, 1);
        EXPECT_FALSE(parsed.ok);
        EXPECT_EQ(parsed.failure, PixabayParser::Failure::Disabled);
        EXPECT_TRUE(log.contains("The free image search is off"));
    }
    // None of the three disabled parsers reached the server.
    EXPECT_EQ(server_.requestCount(), 0u);
    EXPECT_NE(ContentConfiguration::pixabayDisabledMessage().find("pixabay_key="), std::string::npos);
}

TEST(PixabayAnswerTest, AnAnswerOfHugelyManyHitsKeepsOnePage) {
    // A hostile answer: far more hits than a page holds, before and after other keys.
    std::string body = R"({"total":1,"hits":[)";
    // The first element is written without a leading comma.
    for (int n = 0; n < 50000; ++n) body += n ? R"(,{"id":)" + std::to_string(n) + "}" : R"({"id":0})";
    body += R"(],"totalHits":50000})";
    auto hits = PixabayParser::parseAnswer(body);
    ASSERT_TRUE(hits);
    ASSERT_EQ(hits->size(), PixabayParser::kMaxHitsPerPage);
    EXPECT_EQ(hits->front().imageId, "0");
    // The kept hits are the first page in order, ids 0 through kMaxHitsPerPage - 1.
    EXPECT_EQ(hits->back().imageId, std::to_string(PixabayParser::kMaxHitsPerPage - 1));
}

TEST(PixabayAnswerTest, FieldsOfTheWrongTypeReadAsEmpty) {
    struct Case {
        std::string body;
        std::vector<Pixabay> hits;
    };
    const Case cases[] = {
        {"[1, 2, 3]", {}},
        {"\"text\"", {}},
        {"{\"hits\": {\"id\": 1}}", {}},
        {"{\"total\": 3}", {}},
        {"{\"hits\": [1, \"x\", null, {}]}", {Pixabay{}}},
        {"{\"hits\": [{\"id\": \"abc\", \"previewURL\": 5, \"webformatURL\": [\"u\"], \"largeImageURL\": "
         "\"https://x/l.jpg\", \"webformatWidth\": \"640\", \"webformatHeight\": -20}]}",
         {Pixabay{"abc", "", "", "https://x/l.jpg", 0, 0}}},
        {"{\"hits\": [{\"id\": 12.5, \"webformatWidth\": 640.9, \"webformatHeight\": 1e40}]}",
         {Pixabay{"12.5", "", "", "", 640, 2147483647}}},
        {"{\"hits\": [{\"id\": true, \"webformatWidth\": 99999999999, \"webformatHeight\": 426}]}",
         {Pixabay{"", "", "", "", 2147483647, 426}}},
    };
    for (const Case& c : cases) {
        std::optional<std::vector<Pixabay>> hits = PixabayParser::parseAnswer(c.body);
        ASSERT_TRUE(hits) << c.body;
        EXPECT_EQ(*hits, c.hits) << c.body;
    }
    // These are an empty body, unclosed and broken syntax, a partial literal, invalid UTF-8, and
    // 65 levels of nesting. Each must fail with an error message.
    for (const std::string& bad : std::vector<std::string>{"", "{", "{\"hits\": [}", "nul", "{\"a\": \"\xff\xfe\"}",
                                  std::string(65, '[') + std::string(65, ']')}) {
        std::string error;
        EXPECT_FALSE(PixabayParser::parseAnswer(bad, &error)) << bad;
        EXPECT_FALSE(error.empty());
    }
    // 64 levels of nesting are accepted, so the limit sits between 64 and 65.
    EXPECT_TRUE(PixabayParser::parseAnswer(std::string(64, '[') + std::string(64, ']')));
}

TEST(PixabayConfigurationTest, OnlyHttpsOrLoopbackHttpHosts) {
    const std::pair<const char*, const char*> cases[] = {
        {"pixabay.com", "https://pixabay.com"},
        {"https://pixabay.com/", "https://pixabay.com"},
        {"https://images.example.org:8443", "https://images.example.org:8443"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://localhost:9", "http://localhost:9"},
        {"http://pixabay.com", ""},
        {"ftp://pixabay.com", ""},
        {"https://user:pw@pixabay.com", ""},
        {"https://pixabay.com/other/path", ""},
        {"https://pixabay.com/?a=b", ""},
        {"", ""},
    };
    for (const auto& [host, base] : cases) {
        ContentConfiguration c;
        c.pixabayHost = host;
        c.pixabayKey = "k";
        EXPECT_EQ(c.pixabayBaseAddress(), base) << host;
        // With a key present, the parser is enabled exactly when a base address results.
        EXPECT_EQ(c.isPixabayEnabled(), std::string(base) != "") << host;
    }
}

class PixabayBackgroundTest : public test::IsolatedHomeTest {
protected:
    void TearDown() override {
        // The default environment is reset, so later tests do not reuse this fake fetcher.
        PixabayParser::setDefaultEnvironment({});
        IsolatedHomeTest::TearDown();
    }
};

TEST_F(PixabayBackgroundTest, ResultsArriveOnTheMainQueue) {
    auto fetcher = std::make_shared<test::FakeFetcher>();
    const std::string base = "https://stock.test/api/?key=" + kKey + "&safesearch=true&image_type=photo&per_page=100&";
    fetcher->answer(base + "editors_choice=true&page=1", kAnswer);
    fetcher->answer(base + "q=snow%20field&page=2", R"({"hits":[{"id":1}]})");
    PixabayParser::Environment environment;
    environment.configuration.pixabayHost = "stock.test";
    environment.configuration.pixabayKey = kKey;
    environment.fetcher = fetcher;
    PixabayParser::setDefaultEnvironment(environment);

    struct Outcome {
        bool done = false, ok = false, onMain = false;
        size_t hits = 0;
    };
    Outcome choice, query, failed;
    // Each callback writes into an Outcome held by reference. All three outlive runMainUntil
    // below.
    auto record = [](Outcome& o) {
        return [&o](bool ok, std::vector<Pixabay> hits, PixabayParser::Failure) {
            o = {true, ok, Dispatch::isMainThread(), hits.size()};
        };
    };
    // An empty term at page 0 gives the editors' choice request for page 1, which the fake fetcher
    // answers.
    PixabayParser::loadQueryInBackground("", 0, record(choice));
    PixabayParser::loadQueryInBackground("snow field", 2, record(query));
    // No fake answer exists for editors' page 7, and the test expects that load to fail, still on
    // the main thread.
    PixabayParser::loadEditorsChoiceInBackground(7, record(failed));
    ASSERT_TRUE(test::runMainUntil([&] { return choice.done && query.done && failed.done; }));
    EXPECT_TRUE(choice.ok && choice.onMain);
    EXPECT_EQ(choice.hits, 2u);
    EXPECT_TRUE(query.ok && query.onMain);
    EXPECT_EQ(query.hits, 1u);
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.onMain);
    EXPECT_EQ(failed.hits, 0u);
}

} // namespace
} // namespace halvane
