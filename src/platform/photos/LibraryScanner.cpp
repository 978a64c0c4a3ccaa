#include "platform/photos/LibraryScanner.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/Log.h"
#include "platform/image/HeifCodec.h"
#include "platform/image/RawCodec.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/ImageMetadata.h"
#include "platform/photos/AssetFileStore.h"
#include "platform/photos/LibraryFiles.h"

namespace halvane {

namespace {

// Enough for the header and the EXIF block of nearly every file; the rest is
// read only when the header lies further in.
constexpr size_t kHeaderBytes = 128 * 1024;

std::mutex& hookMutex() {
    static std::mutex m;
    return m;
}
std::function<void(const std::string&)>& scanHook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

void runScanHook(const std::string& path) {
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard<std::mutex> lock(hookMutex());
        hook = scanHook();
    }
    if (hook) hook(path);
}

PhotoAsset::TimePoint fromTimestamp(const struct statx_timestamp& t) {
    using namespace std::chrono;
    return PhotoAsset::TimePoint(duration_cast<system_clock::duration>(seconds(t.tv_sec) + nanoseconds(t.tv_nsec)));
}

int64_t nanosOf(const struct statx_timestamp& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

bool hasPrefixFolder(const std::string& relative, const std::string& folder) {
    if (folder.empty()) return true;
    return relative.size() > folder.size() && relative.compare(0, folder.size(), folder) == 0 &&
           relative[folder.size()] == '/';
}

} // namespace

LibraryScanner::LibraryScanner(std::string root) : root_(std::move(root)) {}

void LibraryScanner::setScanHookForTesting(std::function<void(const std::string&)> hook) {
    std::lock_guard<std::mutex> lock(hookMutex());
    scanHook() = std::move(hook);
}

void LibraryScanner::setRecoveryHandler(std::function<void(const std::string&)> handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    recovery_ = std::move(handler);
}

void LibraryScanner::clearCache() {
    std::lock_guard<std::mutex> lock(mutex_);
    cache_.clear();
}

bool LibraryScanner::isPictureName(std::string_view name) {
    return imageFormatForName(name) != ImageFormat::Unknown;
}

void LibraryScanner::logOnce(const std::string& key, const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!logged_.insert(key).second) return;
    }
    Log::message(text);
}

std::set<std::string> LibraryScanner::listOriginals(const std::string& folder) {
    std::set<std::string> names;
    const std::string hidden = folder + "/" + kOriginalsFolder;
    struct stat st {};
    if (::lstat(hidden.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return names;
    auto list = [&] {
        names.clear();
        bool journal = false;
        DIR* dir = ::opendir(hidden.c_str());
        if (!dir) return false;
        while (dirent* e = ::readdir(dir)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            // An unfinished change, or files staged for one that never began.
            if ((name.size() > 8 && name.compare(name.size() - 8, 8, ".journal") == 0) ||
                (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0))
                journal = true;
            names.insert(std::move(name));
        }
        ::closedir(dir);
        return journal;
    };
    if (list()) {
        std::function<void(const std::string&)> recovery;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            recovery = recovery_;
        }
        if (recovery) {
            recovery(folder);
            list();
        }
    }
    return names;
}

LibraryScanner::Candidate LibraryScanner::candidateFor(const struct statx& sx, std::string relative,
                                                      std::string path, bool hasOriginal) {
    Candidate c;
    c.relative = std::move(relative);
    c.path = std::move(path);
    c.signature = {int64_t(sx.stx_size), nanosOf(sx.stx_mtime), nanosOf(sx.stx_ctime), sx.stx_ino};
    c.modificationDate = fromTimestamp(sx.stx_mtime);
    // When the file came in: its birth time where the file system keeps one.
    c.addedDate = (sx.stx_mask & STATX_BTIME) && sx.stx_btime.tv_sec > 0 ? fromTimestamp(sx.stx_btime)
                                                                          : fromTimestamp(sx.stx_ctime);
    c.hasOriginal = hasOriginal;
    return c;
}

void LibraryScanner::showEditedVersion(Candidate& c, const std::string& folder, const std::string& name,
                                       const std::set<std::string>& originals) {
    const std::string edited = AssetFileStore::editedVersionName(name);
    if (edited.empty() || originals.count(edited) == 0) return;
    const std::string path = folder + "/" + kOriginalsFolder + "/" + edited;
    struct statx sx {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW,
                STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_INO | STATX_BTIME, &sx) != 0 ||
        !S_ISREG(sx.stx_mode))
        return;
    const PhotoAsset::TimePoint added = c.addedDate;
    c = candidateFor(sx, std::move(c.relative), path, true);
    c.addedDate = added;
}

void LibraryScanner::readHeader(Candidate& c) {
    runScanHook(c.path);
    Record& r = c.record;
    r = Record{};
    r.signature = c.signature;
    r.modificationDate = c.modificationDate;
    r.addedDate = c.addedDate;
    std::string reason;
    bool complete = false;
    auto bytes = LibraryFiles::readRegularFile(c.path, kHeaderBytes, &reason, &complete);
    std::optional<ImageInfo> info;
    if (bytes && !complete && sniffImageFormat(*bytes) == ImageFormat::Raw) {
        // A raw file's header points far into it, and the file is large:
        // LibRaw reads only the parts it needs.
        info = readRawInfoFile(c.path, &reason);
    } else if (bytes) {
        info = readImageInfo(*bytes, &reason);
        if (!info && !complete && sniffImageFormat(*bytes) == ImageFormat::Heif) {
            // Its header points into the picture data behind it: let libheif
            // read just the boxes it needs instead of the whole file.
            const int fd = LibraryFiles::openRegularFile(c.path, &reason);
            if (fd >= 0) {
                info = readHeifInfoFromFile(fd, &reason);
                ::close(fd);
            }
        } else if (!info && !complete) {
            bytes = LibraryFiles::readRegularFile(c.path, 0, &reason);
            if (bytes) info = readImageInfo(*bytes, &reason);
        }
    }
    if (!info || info->width <= 0 || info->height <= 0) {
        if (info) reason = "no pixels";
        Log::format("Skipping %s: %s", c.path.c_str(), reason.c_str());
        return;
    }
    r.picture = true;
    r.width = info->uprightWidth();
    r.height = info->uprightHeight();
    auto date = dateTaken(info->metadata.get());
    r.creationDate = date ? *date : c.modificationDate;
}

PhotoAsset LibraryScanner::makeAsset(const Candidate& c) const {
    PhotoAsset a;
    a.localIdentifier_ = c.relative;
    a.path_ = c.path;
    a.pixelWidth_ = c.record.width;
    a.pixelHeight_ = c.record.height;
    a.creationDate_ = c.record.creationDate;
    a.modificationDate_ = c.modificationDate;
    a.addedDate_ = c.addedDate;
    a.fileSize_ = c.signature.size;
    a.hasAdjustments_ = c.hasOriginal;
    return a;
}

std::vector<PhotoAsset> LibraryScanner::scan(const std::string& folder, std::vector<std::string>* foldersSeen) {
    std::vector<PhotoAsset> assets;
    if (!folder.empty()) {
        std::string why;
        if (!LibraryFiles::staysInsideRoot(root_, folder, true, true, &why)) return assets;
    }
    std::vector<Candidate> candidates;
    std::vector<std::pair<std::string, std::string>> stack; // absolute, relative
    stack.emplace_back(folder.empty() ? root_ : root_ + "/" + folder, folder);
    std::set<std::pair<dev_t, ino_t>> visited;

    while (!stack.empty()) {
        auto [absolute, relative] = std::move(stack.back());
        stack.pop_back();
        runScanHook(absolute);
        const int fd = ::open(absolute.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            Log::format("Skipping folder %s: %s", absolute.c_str(), std::strerror(errno));
            continue;
        }
        struct stat dirStat {};
        if (::fstat(fd, &dirStat) != 0 || !visited.insert({dirStat.st_dev, dirStat.st_ino}).second) {
            ::close(fd);
            continue;
        }
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            continue;
        }
        if (foldersSeen) foldersSeen->push_back(relative);
        std::set<std::string> originals;
        bool originalsListed = false;
        std::vector<std::pair<std::string, unsigned char>> entries;
        while (dirent* e = ::readdir(dir)) {
            if (e->d_name[0] == '.') {
                if (std::strcmp(e->d_name, kOriginalsFolder) == 0) originalsListed = true;
                continue;
            }
            entries.emplace_back(e->d_name, e->d_type);
        }
        if (originalsListed) originals = listOriginals(absolute);

        for (auto& [name, type] : entries) {
            const std::string childRel = relative.empty() ? name : relative + "/" + name;
            const std::string childAbs = absolute + "/" + name;
            if (type == DT_DIR) {
                stack.emplace_back(childAbs, childRel);
                continue;
            }
            if (type == DT_LNK) {
                logOnce("link:" + childAbs, "Skipping symbolic link " + childAbs);
                continue;
            }
            if (type != DT_REG && type != DT_UNKNOWN) continue;
            if (type == DT_REG && !isPictureName(name)) continue;
            struct statx sx {};
            if (::statx(dirfd(dir), name.c_str(), AT_SYMLINK_NOFOLLOW,
                        STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_INO | STATX_BTIME, &sx) != 0) {
                Log::format("Skipping %s: %s", childAbs.c_str(), std::strerror(errno));
                continue;
            }
            if (S_ISDIR(sx.stx_mode)) {
                stack.emplace_back(childAbs, childRel);
                continue;
            }
            if (!S_ISREG(sx.stx_mode) || !isPictureName(name)) continue;
            candidates.push_back(candidateFor(sx, childRel, childAbs, originals.count(name) > 0));
            showEditedVersion(candidates.back(), absolute, name, originals);
        }
        ::closedir(dir);
    }

    // What the cache already knows.
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& c : candidates) {
            auto it = cache_.find(c.relative);
            if (it != cache_.end() && it->second.signature == c.signature) {
                c.record = it->second;
                c.needsRead = false;
            } else {
                c.needsRead = true;
            }
        }
    }
    // New or changed files: read their headers, on a few threads when many.
    std::vector<Candidate*> toRead;
    for (auto& c : candidates)
        if (c.needsRead) toRead.push_back(&c);
    const unsigned threads =
        toRead.size() < 64 ? 1u : std::min(4u, std::max(1u, std::thread::hardware_concurrency()));
    if (threads <= 1) {
        for (Candidate* c : toRead) readHeader(*c);
    } else {
        std::atomic<size_t> next{0};
        std::vector<std::thread> workers;
        for (unsigned t = 0; t < threads; ++t)
            workers.emplace_back([&] {
                for (size_t i = next++; i < toRead.size(); i = next++) readHeader(*toRead[i]);
            });
        for (auto& w : workers) w.join();
    }

    {
        std::lock_guard<std::mutex> lock(mutex_);
        const uint64_t generation = ++generation_;
        for (auto& c : candidates) {
            if (c.needsRead) {
                c.record.generation = generation;
                cache_[c.relative] = c.record;
            } else if (auto it = cache_.find(c.relative); it != cache_.end()) {
                it->second.generation = generation;
            }
        }
        // Files gone from this part of the tree are forgotten.
        for (auto it = cache_.begin(); it != cache_.end();) {
            if (it->second.generation != generation && hasPrefixFolder(it->first, folder))
                it = cache_.erase(it);
            else
                ++it;
        }
    }
    assets.reserve(candidates.size());
    for (auto& c : candidates)
        if (c.record.picture) assets.push_back(makeAsset(c));
    return assets;
}

std::optional<PhotoAsset> LibraryScanner::assetFor(const std::string& localIdentifier) {
    std::string why;
    if (!LibraryFiles::staysInsideRoot(root_, localIdentifier, true, false, &why)) return std::nullopt;
    const std::string name = LibraryFiles::nameOf(localIdentifier);
    if (name.empty() || name[0] == '.' || !isPictureName(name)) return std::nullopt;
    // Any hidden part of the path (an originals folder) is not the library's.
    if (localIdentifier[0] == '.' || localIdentifier.find("/.") != std::string::npos) return std::nullopt;
    const std::string path = root_ + "/" + localIdentifier;
    const std::string folderAbs = LibraryFiles::folderOf(path);
    const std::set<std::string> originals = listOriginals(folderAbs);
    struct statx sx {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW,
                STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_INO | STATX_BTIME, &sx) != 0 ||
        !S_ISREG(sx.stx_mode))
        return std::nullopt;
    Candidate c = candidateFor(sx, localIdentifier, path, originals.count(name) > 0);
    showEditedVersion(c, folderAbs, name, originals);
    bool cached = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = cache_.find(localIdentifier);
        if (it != cache_.end() && it->second.signature == c.signature) {
            c.record = it->second;
            cached = true;
        }
    }
    if (!cached) {
        readHeader(c);
        std::lock_guard<std::mutex> lock(mutex_);
        cache_[localIdentifier] = c.record;
    }
    if (!c.record.picture) return std::nullopt;
    return makeAsset(c);
}

} // namespace halvane
