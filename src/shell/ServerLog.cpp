/*
 * Sends one statistics GET request. currentValues reads counters from Settings, addressFor turns
 * the configured host and those values into an http(s) URL with query items, and
 * callHalvaneServerWithValue logs and sends it, sending nothing when the host is missing or
 * unusable. The request goes through a Fetcher set for tests, read under a mutex, or else through
 * a process-wide QtUrlFetcher whose answer is discarded.
 */
#include "shell/ServerLog.h"

#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <memory>
#include <mutex>

#include "content/QtUrlFetcher.h"
#include "foundation/Settings.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "shell/AppConfiguration.h"

namespace halvane {

namespace {

constexpr const char* kPath = "/halvane/serverlog/index.php";
constexpr int kTimeoutMs = 20000;
// The answer is not read; a larger one is not worth receiving.
constexpr int64_t kMaxAnswerBytes = 1024 * 1024;

// Function-local statics, made on first use; the mutex guards every read and write of the test
// fetcher.
std::mutex& fetcherMutex() {
    static std::mutex m;
    return m;
}
ServerLog::Fetcher& testFetcher() {
    static ServerLog::Fetcher f;
    return f;
}

// A GET that holds no thread while it waits; the answer is dropped.
void fetchOverNetwork(const std::string& address) {
    // One fetcher, created on the first call and kept for the rest of the process.
    static const std::shared_ptr<UrlFetcher> fetcher = std::make_shared<QtUrlFetcher>();
    FetchRequest request;
    request.url = address;
    request.timeoutSeconds = kTimeoutMs / 1000.0;
    request.maxBytes = kMaxAnswerBytes;
    // A default token and an empty callback: the request is never cancelled here and its result is
    // dropped.
    fetcher->start(request, CancelToken(), [](FetchResult) {});
}

} // namespace

ServerLog::Values ServerLog::currentValues(int value) {
    Settings& settings = Settings::getInstance();
    Values v;
    v.value = value;
    v.version = Paths::version();
    v.numberOfStarts = settings.getHowManyTimesAppHasBeenStarted();
    // No first-start date yet (the very first start stores it after this
    // request is made): zero days, not the days since 1970.
    const double first = settings.getDateWhenAppWasStartedForTheFirstTime();
    if (first > 0) {
        const double now =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        // Whole days, truncated: 200000 seconds since the first start gives 2. A clock earlier
        // than the stored date gives 0.
        v.daysSinceFirstStart = now > first ? static_cast<long long>((now - first) / 86400.0) : 0;
    }
    v.developedImages = settings.getHowManyViewsUserHasSeenTheDarkroom();
    return v;
}

std::string ServerLog::addressFor(const std::string& host, const Values& values) {
    QString text = QString::fromStdString(host).trimmed();
    if (text.isEmpty()) return {};
    // A host given without a scheme is read as https.
    if (!text.contains(QStringLiteral("://"))) text.prepend(QStringLiteral("https://"));
    QUrl url(text, QUrl::StrictMode);
    // An invalid URL, an empty host or any scheme besides http and https yields an empty string,
    // which the caller treats as unusable.
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return {};
    // The host may carry a path prefix of its own; the endpoint goes after it.
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    // A host ending in /base/ gives the path /base followed by kPath.
    url.setPath(path + QLatin1String(kPath));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("value"), QString::number(values.value));
    query.addQueryItem(QStringLiteral("version"), QString::fromStdString(values.version));
    query.addQueryItem(QStringLiteral("numberofstarts"), QString::number(values.numberOfStarts));
    query.addQueryItem(QStringLiteral("antaldagarsenstart"), QString::number(values.daysSinceFirstStart));
    query.addQueryItem(QStringLiteral("antaldevelopedimage"), QString::number(values.developedImages));
    url.setQuery(query);
    url.setFragment({});
    // FullyEncoded percent-encodes the query values, such as the version text.
    return url.toString(QUrl::FullyEncoded).toStdString();
}

// An empty Fetcher sends requests over the network again.
void ServerLog::setFetcherForTesting(Fetcher fetcher) {
    std::lock_guard<std::mutex> lock(fetcherMutex());
    testFetcher() = std::move(fetcher);
}

void ServerLog::callHalvaneServerWithValue(int value) {
    const std::string host = AppConfiguration::current().statisticsHost.toStdString();
    if (host.empty()) {
        Log::message("Statistics: no statistics host is configured (statistics_host in " +
                     AppConfiguration::configFilePath().toStdString() +
                     " or HALVANE_STATISTICS_HOST), the first-start request is not sent");
        return;
    }
    const std::string address = addressFor(host, currentValues(value));
    if (address.empty()) {
        Log::message("Statistics: the configured statistics host is not a usable http(s) address, "
                     "the first-start request is not sent");
        return;
    }
    // Only the host name is logged: the configured address may carry credentials.
    Log::message("Statistics: sending the first-start request to " +
                 QUrl(QString::fromStdString(address)).host().toStdString());
    // The fetcher is copied under the lock and called after it is released, so a fetcher that
    // calls setFetcherForTesting does not deadlock.
    Fetcher fetch;
    {
        std::lock_guard<std::mutex> lock(fetcherMutex());
        fetch = testFetcher();
    }
    if (!fetch) fetch = fetchOverNetwork;
    fetch(address);
}

} // namespace halvane
