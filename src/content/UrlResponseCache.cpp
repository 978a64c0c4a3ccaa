/*
 * Keeps fetched response bytes under a SHA-256 hex key of their URL, in a least-recently-used
 * memory map backed by files of that name in one folder. get checks memory first, then the folder,
 * and moves a disk hit into memory and marks its file as just used; put fills memory, then writes
 * the file atomically, then trims the folder. The mutex guards memory_, order_ and memoryUsed_,
 * and both private helpers expect it to be held already. On disk, recency is the file's
 * modification time, so trimming deletes the files written or read longest ago.
 */
#include "content/UrlResponseCache.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/Paths.h"

namespace halvane {

namespace fs = std::filesystem;

UrlResponseCache::UrlResponseCache(std::string folder, int64_t memoryCapacity, int64_t diskCapacity)
    : folder_(std::move(folder)), memoryCapacity_(memoryCapacity), diskCapacity_(diskCapacity) {}

// XDG_CACHE_HOME counts only as an absolute path; a relative or empty value falls through to HOME,
// and with HOME unset or empty the folder is relative to the working directory.
std::string UrlResponseCache::defaultFolder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/Halvane/contentcache";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.cache/Halvane/contentcache";
}

// Always 64 lowercase hex characters, whatever the URL's length, so the key can name a file.
std::string UrlResponseCache::keyFor(const std::string& url) {
    QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(url), QCryptographicHash::Sha256);
    return hash.toHex().toStdString();
}

// Runs under mutex_. Anything over a quarter of the capacity, so above 1 MiB with the 4 MiB
// default, is not kept in memory.
void UrlResponseCache::putInMemory(const std::string& key, const std::string& bytes) {
    if (int64_t(bytes.size()) > memoryCapacity_ / 4) return; // large answers stay on disk only
    // A replaced entry gives back its size and list node before the new one goes in, so
    // memoryUsed_ stays the sum of the kept entries.
    if (auto it = memory_.find(key); it != memory_.end()) {
        memoryUsed_ -= int64_t(it->second.bytes.size());
        order_.erase(it->second.position);
        memory_.erase(it);
    }
    order_.push_front(key);
    memory_[key] = Entry{bytes, order_.begin()};
    memoryUsed_ += int64_t(bytes.size());
    // Evicts from the back of order_, the least recently used end, while the new entry sits at the
    // front.
    while (memoryUsed_ > memoryCapacity_ && !order_.empty()) {
        auto it = memory_.find(order_.back());
        memoryUsed_ -= int64_t(it->second.bytes.size());
        memory_.erase(it);
        order_.pop_back();
    }
}

std::optional<std::string> UrlResponseCache::get(const std::string& url) {
    const std::string key = keyFor(url);
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = memory_.find(key); it != memory_.end()) {
        // splice moves the node without invalidating the iterator stored in the entry.
        order_.splice(order_.begin(), order_, it->second.position);
        return it->second.bytes;
    }
    if (folder_.empty()) return std::nullopt;
    const std::string path = folder_ + "/" + key;
    std::optional<std::string> bytes = readWholeFile(path);
    // An empty file counts as a miss, which matches put, since put never stores empty bytes.
    if (!bytes || bytes->empty()) return std::nullopt;
    std::error_code ec;
    // The new time makes trimDisk treat a file read now as recent; a failure here is ignored.
    fs::last_write_time(path, fs::file_time_type::clock::now(), ec); // recently used
    putInMemory(key, *bytes);
    return bytes;
}

bool UrlResponseCache::contains(const std::string& url) {
    const std::string key = keyFor(url);
    std::lock_guard<std::mutex> lock(mutex_);
    // Unlike get, this changes no recency.
    if (memory_.count(key)) return true;
    return !folder_.empty() && fileExists(folder_ + "/" + key);
}

void UrlResponseCache::put(const std::string& url, const std::string& bytes) {
    if (bytes.empty()) return;
    const std::string key = keyFor(url);
    std::lock_guard<std::mutex> lock(mutex_);
    // Memory is filled even when the disk write below is skipped or fails.
    putInMemory(key, bytes);
    // An answer larger than the whole disk budget never reaches the folder.
    if (folder_.empty() || int64_t(bytes.size()) > diskCapacity_) return;
    std::string error;
    if (!makeDirectories(folder_, &error) || !writeFileAtomically(folder_ + "/" + key, bytes, &error)) {
        Log::message("Whoops, couldn't save: " + error);
        return;
    }
    trimDisk();
}

// Runs under mutex_ after each successful write. It sums the sizes of all regular files in the
// folder. Only when the total exceeds diskCapacity_ does it delete them, oldest modification time
// first, until the total fits. A file that fails to delete is passed over and its size stays
// counted, and errors from the directory walk are ignored.
void UrlResponseCache::trimDisk() {
    struct File {
        fs::path path;
        fs::file_time_type time;
        int64_t size;
    };
    std::vector<File> files;
    int64_t total = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        File f{entry.path(), entry.last_write_time(ec), int64_t(entry.file_size(ec))};
        total += f.size;
        files.push_back(std::move(f));
    }
    if (total <= diskCapacity_) return;
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.time < b.time; });
    for (const File& f : files) {
        if (total <= diskCapacity_) break;
        if (fs::remove(f.path, ec)) total -= f.size;
    }
}

} // namespace halvane
