#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/ContentConfiguration.h"
#include "content/Pixabay.h"
#include "platform/CancelToken.h"

namespace halvane {

class UrlFetcher;

// The stock-image service client. One parser serves one request: the
// editors' choice or a search term, one page, answered from the day's cache
// file in the documents folder when there is one, else fetched with an HTTPS
// GET on "/api/" and kept in that file. The API key is configuration; it is
// never logged (it shows as "***"), never in a file name or an error text.
class PixabayParser {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    struct Environment {
        ContentConfiguration configuration;
        std::shared_ptr<UrlFetcher> fetcher; // empty: ContentNetwork's
        Clock clock;                         // empty: the system clock
    };

    // Answers larger than this fail the request.
    static constexpr int64_t kMaxAnswerBytes = 10 * 1024 * 1024;
    // Hits kept of one answer: the page size asked for.
    static constexpr size_t kMaxHitsPerPage = 100;

    PixabayParser();
    explicit PixabayParser(Environment environment);

    // Why a page did not come: the service could not be reached at all, or
    // it answered with something unusable (an HTTP error, a redirect that is
    // not followed, an answer too large or not JSON), or the search is off.
    enum class Failure { None, Unreachable, BadAnswer, Disabled };
    // What a request came to: false with no hits and the reason when it
    // failed (logged).
    using Completion = std::function<void(bool ok, std::vector<Pixabay> hits, Failure failure)>;

    // The requests: the day's cache file is read, the answer fetched, parsed
    // and written to the cache file, all off the calling thread; `done` runs
    // once on the library queue, or never when `cancel` is cancelled first.
    // The parser may go before the answer comes.
    void parsePixabayEditorialWithPage(int page, CancelToken cancel, Completion done) const;
    // `term` percent-encoded (encodeQueryTerm); anything still unsafe in it
    // is encoded again, so it can never add keys of its own to the request.
    void parsePixabayQuery(const std::string& term, int page, CancelToken cancel, Completion done) const;
    // The common path for a query part "editors_choice=true&page=N" or "q=T&page=N".
    void parsePixabayURL(const std::string& query, CancelToken cancel, Completion done) const;

    // False, with ContentConfiguration::pixabayDisabledMessage() to show, when
    // the host or the key is not configured; then no request is made.
    bool isEnabled() const { return environment_.configuration.isPixabayEnabled(); }

    // Every byte but the unreserved ones (letters, digits, "-._~") as %XX.
    static std::string encodeQueryTerm(const std::string& term);
    // The day's cache file name: "yyyy-MM-dd", the Base64 of the query part
    // without "=", ".txt". The query part holds no key.
    static std::string cacheFileNameFor(const std::string& query, std::chrono::system_clock::time_point now);
    // True only for a name cacheFileNameFor makes (the query decodes to one
    // of ours), so nobody else's file is ever taken for an answer.
    static bool isAnswerFileName(std::string_view name);
    // Deletes the answer files in `folder` older than a day; returns how many.
    static int removeOldAnswers(const std::string& folder);
    // The request address, with the key; and the same with the key as "***".
    std::string requestAddressFor(const std::string& query) const;
    std::string loggedAddressFor(const std::string& query) const;
    // The hits of an answer; nothing when it is not JSON. Fields of the wrong
    // type read as empty or 0; a root that is not an object has no hits.
    static std::optional<std::vector<Pixabay>> parseAnswer(std::string_view body, std::string* error = nullptr);

    // The process-wide environment the plain constructor uses: the
    // configuration file read once, ContentNetwork's fetcher, the system clock.
    static Environment defaultEnvironment();
    static void setDefaultEnvironment(Environment environment);
    // Reads the configuration file again for later parsers.
    static void reloadConfiguration();

    // A fresh parser's request; the answer and hits on the main queue,
    // unless `cancel` was cancelled by then.
    static void loadEditorsChoiceInBackground(int page, Completion completion, CancelToken cancel = CancelToken());
    // `term` as the user typed it.
    static void loadQueryInBackground(const std::string& term, int page, Completion completion,
                                      CancelToken cancel = CancelToken());

private:
    void log(const std::string& text) const;

    Environment environment_;
};

} // namespace halvane
