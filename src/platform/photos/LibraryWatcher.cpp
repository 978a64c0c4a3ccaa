#include "platform/photos/LibraryWatcher.h"

#include <set>

#include <QThreadPool>

#include "platform/Log.h"

namespace halvane {

namespace {

bool sameVersion(const PhotoAsset& a, const PhotoAsset& b) {
    return a.modificationDate() == b.modificationDate() && a.fileSize() == b.fileSize() &&
           a.hasAdjustments() == b.hasAdjustments() && a.pixelWidth() == b.pixelWidth() &&
           a.pixelHeight() == b.pixelHeight();
}

} // namespace

LibraryWatcher::LibraryWatcher(QThreadPool* pool, Scan scan, std::function<void(const PhotoLibraryChange&)> report)
    : pool_(pool), scan_(std::move(scan)), report_(std::move(report)), alive_(std::make_shared<bool>(true)) {
    timer_.setSingleShot(true);
    timer_.setInterval(200);
    connect(&timer_, &QTimer::timeout, this, [this] { rescan(); });
    auto changed = [this](const QString&) { rescanSoon(); };
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, changed);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, changed);
}

LibraryWatcher::~LibraryWatcher() {
    *alive_ = false;
    stop();
}

void LibraryWatcher::setCoalescingInterval(int milliseconds) { timer_.setInterval(std::max(0, milliseconds)); }

void LibraryWatcher::start(std::optional<Snapshot> baseline) {
    if (running_) return;
    running_ = true;
    // The baseline is never taken later on the pool: a picture removed or
    // added between the observers' listing and that baseline would never be
    // reported. Without the observers' listing one is taken now (headers are
    // cached by the scanner, so after a listing this costs a stat per file).
    // One more look once the folders are watched catches what changed since.
    last_ = baseline ? std::move(*baseline) : scan_();
    watchFolders(last_.folders);
    rescanSoon();
}

void LibraryWatcher::stop() {
    running_ = false;
    timer_.stop();
    const QStringList dirs = watcher_.directories();
    if (!dirs.isEmpty()) watcher_.removePaths(dirs);
}

void LibraryWatcher::rescanSoon() {
    if (!running_) return;
    // The first event of a burst starts the clock; later ones ride along, so
    // a steady stream of changes still gets reported every interval.
    if (!timer_.isActive()) timer_.start();
}

void LibraryWatcher::rescan() {
    if (!running_) return;
    if (scanning_) {
        pending_ = true;
        return;
    }
    scanning_ = true;
    std::weak_ptr<bool> alive = alive_;
    auto scan = scan_;
    pool_->start([this, alive, scan] {
        Snapshot snapshot = scan();
        auto guard = alive.lock();
        if (!guard || !*guard) return;
        QMetaObject::invokeMethod(
            this, [this, snapshot = std::move(snapshot)]() mutable { finishRescan(std::move(snapshot)); },
            Qt::QueuedConnection);
    });
}

void LibraryWatcher::finishRescan(Snapshot snapshot) {
    scanning_ = false;
    if (!running_) return;
    PhotoLibraryChange change = difference(last_, snapshot);
    watchFolders(snapshot.folders);
    last_ = std::move(snapshot);
    if (!change.empty() && report_) report_(change);
    if (pending_) {
        pending_ = false;
        rescanSoon();
    }
}

void LibraryWatcher::watchFolders(const std::vector<std::string>& folders) {
    const QStringList current = watcher_.directories();
    std::set<QString> wanted;
    for (const auto& f : folders) wanted.insert(QString::fromStdString(f));
    QStringList remove, add;
    for (const QString& d : current)
        if (!wanted.count(d)) remove << d;
    const std::set<QString> have(current.begin(), current.end());
    for (const QString& d : wanted)
        if (!have.count(d)) add << d;
    if (!remove.isEmpty()) watcher_.removePaths(remove);
    if (!add.isEmpty()) {
        const QStringList failed = watcher_.addPaths(add);
        for (const QString& f : failed) Log::format("Cannot watch %s for changes", f.toStdString().c_str());
    }
}

PhotoLibraryChange LibraryWatcher::difference(const Snapshot& before, const Snapshot& after) {
    PhotoLibraryChange change;
    auto a = before.assets.begin();
    auto b = after.assets.begin();
    while (a != before.assets.end() || b != after.assets.end()) {
        if (b == after.assets.end() || (a != before.assets.end() && a->first < b->first)) {
            change.removed.push_back(a->first);
            ++a;
        } else if (a == before.assets.end() || b->first < a->first) {
            change.inserted.push_back(b->first);
            ++b;
        } else {
            if (!sameVersion(a->second, b->second)) change.changed.push_back(a->first);
            ++a;
            ++b;
        }
    }
    return change;
}

} // namespace halvane
