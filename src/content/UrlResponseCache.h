#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace halvane {

// Answers kept by address, so a picture is fetched once: a small memory cache
// in front of a folder of files named by a hash of the address (never the
// address itself, which may carry a key). Both are bounded; the least
// recently used answers go first. Safe to use from several threads.
class UrlResponseCache {
public:
    static constexpr int64_t kMemoryCapacity = 4194304; // 4 MiB
    static constexpr int64_t kDiskCapacity = 20971520;  // 20 MiB

    // An empty folder keeps answers in memory only.
    explicit UrlResponseCache(std::string folder, int64_t memoryCapacity = kMemoryCapacity,
                              int64_t diskCapacity = kDiskCapacity);

    std::optional<std::string> get(const std::string& url);
    void put(const std::string& url, const std::string& bytes);
    bool contains(const std::string& url);

    // $XDG_CACHE_HOME/Halvane/contentcache (~/.cache when unset).
    static std::string defaultFolder();
    static std::string keyFor(const std::string& url);

private:
    void putInMemory(const std::string& key, const std::string& bytes);
    void trimDisk();

    std::mutex mutex_;
    std::string folder_;
    int64_t memoryCapacity_;
    int64_t diskCapacity_;
    int64_t memoryUsed_ = 0;
    std::list<std::string> order_; // most recent first
    struct Entry {
        std::string bytes;
        std::list<std::string>::iterator position;
    };
    std::unordered_map<std::string, Entry> memory_;
};

} // namespace halvane
