#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <utility>

#include "platform/image/Bitmap.h"

namespace halvane {

// Pictures kept by key, the most recently used first, within a byte budget:
// the oldest go once the budget is passed (the newest always stays). The
// pictures are shared; callers never write to them. Thread-safe.
template <class Key>
class PictureCache {
public:
    explicit PictureCache(size_t budgetBytes) : budgetBytes_(budgetBytes) {}

    BitmapRef find(const Key& key) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->first == key) {
                entries_.splice(entries_.begin(), entries_, it);
                return it->second;
            }
        return nullptr;
    }

    // A picture larger than the whole budget is not kept.
    void keep(const Key& key, const BitmapRef& picture) {
        if (!picture || picture->byteCount() > budgetBytes_) return;
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.emplace_front(key, picture);
        size_t total = 0;
        for (auto it = entries_.begin(); it != entries_.end();) {
            total += it->second->byteCount();
            if (total > budgetBytes_ && it != entries_.begin()) it = entries_.erase(it);
            else ++it;
        }
    }

    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.clear();
    }

private:
    const size_t budgetBytes_;
    std::mutex mutex_;
    std::list<std::pair<Key, BitmapRef>> entries_;
};

} // namespace halvane
