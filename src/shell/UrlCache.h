#pragma once

#include <QString>

class QNetworkAccessManager;
class QNetworkDiskCache;

namespace halvane {

// The process-wide URL cache that article and stock-image downloads go
// through: a QNetworkDiskCache in the folder "urlcache.db" of the program's
// cache folder, on the one network manager of the main thread. Qt keeps no
// separate memory cache for replies; the memory figure is kept for the record.
class UrlCache {
public:
    static constexpr qint64 kMemoryCapacity = 4194304;  // 4 MiB
    static constexpr qint64 kDiskCapacity = 20971520;   // 20 MiB
    static constexpr const char* kDiskPath = "urlcache.db";

    // Makes the cache in `folder` (empty: defaultFolder()) and the shared
    // manager that uses it. Main thread; a second call moves the cache.
    static void install(const QString& folder = {});
    static bool isInstalled();
    // $XDG_CACHE_HOME/Halvane/urlcache.db (~/.cache when unset).
    static QString defaultFolder();

    // The main thread's network manager, with the cache once installed.
    static QNetworkAccessManager& networkAccessManager();
    // The cache, or nullptr before install().
    static QNetworkDiskCache* cache();
};

} // namespace halvane
