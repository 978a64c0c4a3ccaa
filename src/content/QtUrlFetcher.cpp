#include "content/QtUrlFetcher.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>

#include "platform/Paths.h"

namespace halvane {

namespace {

constexpr int kMaxRedirects = 5;

bool isWebUrl(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

bool isFetchableAddress(const std::string& url) {
    return isWebUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

FetchResult QtUrlFetcher::fetch(const FetchRequest& request) {
    FetchResult result;
    QUrl url(QString::fromStdString(request.url), QUrl::StrictMode);
    if (!isWebUrl(url)) {
        result.error = "not an http or https address";
        return result;
    }
    QNetworkAccessManager manager;
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        QNetworkRequest networkRequest(url);
        networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        networkRequest.setTransferTimeout(int(request.timeoutSeconds * 1000.0));
        networkRequest.setHeader(QNetworkRequest::UserAgentHeader,
                                 QString::fromStdString("Halvane/" + Paths::version()));

        std::unique_ptr<QNetworkReply> reply(manager.get(networkRequest));
        bool tooLarge = false;
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                         [&](qint64 received, qint64 total) {
                             if (received > request.maxBytes || total > request.maxBytes) {
                                 tooLarge = true;
                                 reply->abort();
                                 return;
                             }
                             if (request.progress) request.progress(received, total);
                         });
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);

        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (tooLarge) {
            result.error = "the answer is larger than " + std::to_string(request.maxBytes) + " bytes";
            return result;
        }
        if (result.status >= 300 && result.status < 400 &&
            reply->hasRawHeader("Location")) {
            const QUrl next = url.resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
            if (!isWebUrl(next)) {
                result.error = "redirected to an address that is not http or https";
                return result;
            }
            if (url.scheme().toLower() == QLatin1String("https") && next.scheme().toLower() == QLatin1String("http")) {
                result.error = "redirected from https to http";
                return result;
            }
            url = next;
            continue;
        }
        if (reply->error() == QNetworkReply::RemoteHostClosedError && result.status >= 200 && result.status < 300) {
            result.error = "the answer was cut short";
            return result;
        }
        if (reply->error() != QNetworkReply::NoError) {
            // Qt's own error text names the address, which may hold a key.
            result.error = "network error " + std::to_string(int(reply->error()));
            if (result.status) result.error += ", HTTP status " + std::to_string(result.status);
            return result;
        }
        if (result.status < 200 || result.status >= 300) {
            result.error = "HTTP status " + std::to_string(result.status);
            return result;
        }
        const QByteArray body = reply->readAll();
        if (body.size() > request.maxBytes) {
            result.error = "the answer is larger than " + std::to_string(request.maxBytes) + " bytes";
            return result;
        }
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() != body.size()) {
            result.error = "the answer was cut short";
            return result;
        }
        result.body.assign(body.constData(), size_t(body.size()));
        result.ok = true;
        return result;
    }
    result.error = "too many redirects";
    return result;
}

} // namespace halvane
