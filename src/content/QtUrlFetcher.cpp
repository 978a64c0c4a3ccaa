/*
 * Runs every HTTP and HTTPS fetch on one network thread for the whole process. `start` wraps each
 * request in a shared Fetch and posts its first step to NetworkThread, which creates the thread on
 * first use, along with a context object and a cookie-less QNetworkAccessManager under it. Fetch
 * sends with manual redirects and checks progress against the size cap. When the reply finishes,
 * it either follows a Location header or turns the reply into a FetchResult that goes to `done`
 * once. The reply's connections keep the Fetch alive, and a cancel reaches it only through a weak
 * pointer.
 */
#include "content/QtUrlFetcher.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QUrl>

#include <memory>
#include <mutex>

#include "platform/Paths.h"

namespace halvane {

namespace {

// Counts followed redirects, not requests: the first five Location answers are followed, and a
// sixth fails, so at most six requests go out.
constexpr int kMaxRedirects = 5;

bool isWebUrl(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// The text names only the cap, never the address.
std::string tooLargeText(int64_t maxBytes) { return "the answer is larger than " + std::to_string(maxBytes) + " bytes"; }

// One manager serves every fetch; a cookie one answer sets must not ride
// along on the next request (each fetch used to start without any).
class NoCookies : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    // An empty list means no Cookie header is added to any request.
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    // Returning false reports that nothing was stored, so cookies sent by answers are dropped.
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

using NetworkTask = std::function<void(QNetworkAccessManager&)>;

// The thread every reply lives on. Made on first use; stopped, with its
// manager and any replies still open, when the application goes.
struct NetworkThread {
    std::mutex mutex;
    QThread* thread = nullptr;
    QObject* context = nullptr; // lives on the thread; the manager's parent

    static NetworkThread& get() {
        // Never destroyed: workers may still ask for it while the process exits.
        static NetworkThread* instance = new NetworkThread;
        return *instance;
    }

    // Runs `task` on the network thread; false when there is no application
    // to run it under.
    bool post(NetworkTask task) {
        // The lock covers creating the thread here and clearing it in stop, so two first callers
        // cannot both create one.
        std::lock_guard<std::mutex> lock(mutex);
        if (!thread) {
            // Without an application, or while it shuts down, nothing is created and the caller
            // gets false.
            if (!QCoreApplication::instance() || QCoreApplication::closingDown()) return false;
            thread = new QThread;
            thread->setObjectName(QStringLiteral("hv-network"));
            context = new QObject;
            // The task lambda is invoked on the context, so it runs on the network thread;
            // deleteLater on finished frees the context, and the manager and replies under it,
            // there.
            context->moveToThread(thread);
            QObject::connect(thread, &QThread::finished, context, &QObject::deleteLater);
            thread->start();
            // stop runs when the QCoreApplication is destroyed.
            qAddPostRoutine(&NetworkThread::stop);
        }
        QObject* owner = context;
        QMetaObject::invokeMethod(
            owner,
            [owner, task = std::move(task)] {
                // The first task makes the manager; later tasks find it as the context's direct
                // child, so every fetch shares it.
                auto* manager = owner->findChild<QNetworkAccessManager*>(QString(), Qt::FindDirectChildrenOnly);
                if (!manager) {
                    manager = new QNetworkAccessManager(owner);
                    manager->setCookieJar(new NoCookies(manager));
                }
                task(*manager);
            },
            Qt::QueuedConnection);
        return true;
    }

    static void stop() {
        // The fields are cleared under the lock, but the thread is joined outside it; wait blocks
        // until the event loop has ended before the QThread is deleted.
        NetworkThread& self = get();
        QThread* ending = nullptr;
        {
            std::lock_guard<std::mutex> lock(self.mutex);
            ending = self.thread;
            self.thread = nullptr;
            self.context = nullptr;
        }
        if (!ending) return;
        ending->quit();
        ending->wait();
        delete ending;
    }
};

// One fetch and its redirects, on the network thread from its first step on.
class Fetch : public std::enable_shared_from_this<Fetch> {
public:
    Fetch(FetchRequest request, CancelToken cancel, UrlFetcher::Done done)
        : request_(std::move(request)), cancel_(std::move(cancel)), done_(std::move(done)) {}

    void begin(QNetworkAccessManager& manager) {
        // StrictMode makes a malformed address invalid, so isWebUrl refuses it and fail reports it
        // through `done`.
        url_ = QUrl(QString::fromStdString(request_.url), QUrl::StrictMode);
        if (!isWebUrl(url_)) {
            fail("not an http or https address");
            return;
        }
        send(manager);
    }

    // The cancel: the reply goes, nothing is delivered.
    void abort() {
        // Aborting makes the reply emit finished, which sees the cancelled token and delivers
        // nothing.
        if (reply_) reply_->abort();
    }

    void fail(std::string error, int status = 0) {
        FetchResult result;
        result.status = status;
        result.error = std::move(error);
        end(std::move(result));
    }

private:
    void send(QNetworkAccessManager& manager) {
        // A fetch cancelled before its first send, or between redirect hops, sends nothing and
        // never calls `done`.
        if (cancel_.isCancelled()) return;
        QNetworkRequest networkRequest(url_);
        networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // With the default 60 seconds this is 60000 ms.
        networkRequest.setTransferTimeout(int(request_.timeoutSeconds * 1000.0));
        networkRequest.setHeader(QNetworkRequest::UserAgentHeader,
                                 QString::fromStdString("Halvane/" + Paths::version()));
        // Reset for each hop, since every redirect sends a new request.
        tooLarge_ = false;
        reply_ = manager.get(networkRequest);
        // shared_from_this needs the Fetch to be owned by a shared_ptr, as start makes it.
        std::shared_ptr<Fetch> self = shared_from_this();
        // The reply is the context: its connections, and with them this
        // fetch, go when it is deleted.
        QObject::connect(reply_, &QNetworkReply::downloadProgress, reply_, [self](qint64 received, qint64 total) {
            self->progressed(received, total);
        });
        // The manager is captured by reference; it is the parent of the reply that owns this
        // connection.
        QObject::connect(reply_, &QNetworkReply::finished, reply_, [self, &manager] { self->finished(manager); });
    }

    void progressed(qint64 received, qint64 total) {
        if (!reply_) return;
        // An unknown total is -1 and never exceeds the cap; with the 10 MiB default, an announced
        // 20 MiB aborts at the first progress signal.
        if (received > request_.maxBytes || total > request_.maxBytes) {
            tooLarge_ = true;
            // The abort ends in finished, where tooLarge_ turns it into a size failure rather than
            // a network error.
            reply_->abort();
            return;
        }
        if (request_.progress && !cancel_.isCancelled()) request_.progress(received, total);
    }

    void finished(QNetworkAccessManager& manager) {
        QNetworkReply* reply = reply_;
        // reply_ is cleared first, so a late abort or a repeated finished finds nothing.
        reply_ = nullptr;
        if (!reply) return;
        // Deletion is queued before the cancel check, so a cancelled reply is still freed.
        reply->deleteLater();
        if (cancel_.isCancelled()) return;

        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (tooLarge_) return fail(tooLargeText(request_.maxBytes), status);
        if (status >= 300 && status < 400 && reply->hasRawHeader("Location")) {
            const QUrl next = url_.resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
            if (!isWebUrl(next)) return fail("redirected to an address that is not http or https", status);
            if (url_.scheme().toLower() == QLatin1String("https") && next.scheme().toLower() == QLatin1String("http"))
                return fail("redirected from https to http", status);
            if (hop_ == kMaxRedirects) return fail("too many redirects", status);
            ++hop_;
            url_ = next;
            send(manager);
            return;
        }
        // A 2xx answer whose connection closed early counts as truncated rather than as a generic
        // network error.
        if (reply->error() == QNetworkReply::RemoteHostClosedError && status >= 200 && status < 300)
            return fail("the answer was cut short", status);
        if (reply->error() != QNetworkReply::NoError) {
            // Qt's own error text names the address, which may hold a key.
            std::string error = "network error " + std::to_string(int(reply->error()));
            if (status) error += ", HTTP status " + std::to_string(status);
            return fail(std::move(error), status);
        }
        if (status < 200 || status >= 300) return fail("HTTP status " + std::to_string(status), status);
        const QByteArray body = reply->readAll();
        // The body is checked again because progress signals alone may not catch a body over the
        // cap.
        if (body.size() > request_.maxBytes) return fail(tooLargeText(request_.maxBytes), status);
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // A Content-Length of 1000 with 800 bytes read fails here.
        if (length.isValid() && length.toLongLong() != body.size()) return fail("the answer was cut short", status);
        FetchResult result;
        result.status = status;
        result.body.assign(body.constData(), size_t(body.size()));
        result.ok = true;
        end(std::move(result));
    }

    void end(FetchResult result) {
        // done_ is moved out and cleared, so at most one result is ever delivered.
        UrlFetcher::Done done = std::move(done_);
        done_ = nullptr;
        if (cancel_.isCancelled() || !done) return;
        done(std::move(result));
    }

    FetchRequest request_;
    CancelToken cancel_;
    UrlFetcher::Done done_;
    QUrl url_;
    int hop_ = 0;
    QNetworkReply* reply_ = nullptr;
    bool tooLarge_ = false;
};

} // namespace

bool isFetchableAddress(const std::string& url) {
    return isWebUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

void QtUrlFetcher::start(const FetchRequest& request, CancelToken cancel, Done done) {
    // When the token is already cancelled, no Fetch is made and `done` never runs.
    if (cancel.isCancelled()) return;
    auto fetch = std::make_shared<Fetch>(request, cancel, std::move(done));
    const bool posted = NetworkThread::get().post([fetch](QNetworkAccessManager& manager) { fetch->begin(manager); });
    if (!posted) {
        // Unlike every other outcome, this failure reaches `done` on the caller's thread, before
        // start returns.
        fetch->fail("no network: the application is not running");
        return;
    }
    // Aborting must happen where the reply lives.
    std::weak_ptr<Fetch> weak = fetch;
    // The weak pointer lets a finished Fetch be freed; a later cancel then finds nothing to abort.
    cancel.onCancel([weak] {
        NetworkThread::get().post([weak](QNetworkAccessManager&) {
            if (std::shared_ptr<Fetch> fetch = weak.lock()) fetch->abort();
        });
    });
}

} // namespace halvane
