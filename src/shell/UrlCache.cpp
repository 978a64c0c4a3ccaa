#include "shell/UrlCache.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QPointer>

namespace halvane {

namespace {

QPointer<QNetworkAccessManager>& manager() {
    static QPointer<QNetworkAccessManager> m;
    return m;
}

} // namespace

QString UrlCache::defaultFolder() {
    QString base = QString::fromLocal8Bit(qgetenv("XDG_CACHE_HOME"));
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/Halvane/") + QLatin1String(kDiskPath);
}

QNetworkAccessManager& UrlCache::networkAccessManager() {
    // Lives as long as the process; parentless so no widget takes it down.
    if (!manager()) manager() = new QNetworkAccessManager();
    return *manager();
}

void UrlCache::install(const QString& folder) {
    auto* cache = new QNetworkDiskCache();
    cache->setCacheDirectory(folder.isEmpty() ? defaultFolder() : folder);
    cache->setMaximumCacheSize(kDiskCapacity);
    networkAccessManager().setCache(cache); // the manager owns it and drops an older one
}

bool UrlCache::isInstalled() { return cache() != nullptr; }

QNetworkDiskCache* UrlCache::cache() {
    if (!manager()) return nullptr;
    return qobject_cast<QNetworkDiskCache*>(manager()->cache());
}

} // namespace halvane
