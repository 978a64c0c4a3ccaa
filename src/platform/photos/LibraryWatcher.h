#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include "platform/photos/PhotoAsset.h"
#include "platform/photos/PhotoLibraryChange.h"

class QThreadPool;

namespace halvane {

// Notices changes below the library's root: the root and every folder below
// it are watched (QFileSystemWatcher), and a burst of events is coalesced into
// one rescan after a short quiet interval (200 ms by default); the rescan is
// compared with the last one and the difference (added, removed and modified
// pictures) is reported. Lives on the main thread; the rescans after the
// first run on the given pool.
class LibraryWatcher : public QObject {
public:
    struct Snapshot {
        std::map<std::string, PhotoAsset> assets; // by local identifier
        std::vector<std::string> folders;         // absolute paths
    };
    using Scan = std::function<Snapshot()>;

    LibraryWatcher(QThreadPool* pool, Scan scan, std::function<void(const PhotoLibraryChange&)> report);
    ~LibraryWatcher() override;

    // Starts watching from a baseline: the listing the observers last saw
    // when there is one, so whatever changed since is reported; otherwise a
    // listing taken now.
    void start(std::optional<Snapshot> baseline = std::nullopt);
    void stop();
    bool isRunning() const { return running_; }

    void setCoalescingInterval(int milliseconds);
    // Asks for a rescan after the interval, as a watched event does.
    void rescanSoon();

    static PhotoLibraryChange difference(const Snapshot& before, const Snapshot& after);

private:
    void rescan();
    void finishRescan(Snapshot snapshot);
    void watchFolders(const std::vector<std::string>& folders);

    QThreadPool* pool_;
    Scan scan_;
    std::function<void(const PhotoLibraryChange&)> report_;
    QFileSystemWatcher watcher_;
    QTimer timer_;
    Snapshot last_;
    bool running_ = false;
    bool scanning_ = false;
    bool pending_ = false;
    std::shared_ptr<bool> alive_;
};

} // namespace halvane
