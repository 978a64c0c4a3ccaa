#include "platform/NotificationCenter.h"

#include <algorithm>

namespace halvane {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(const void* observer, const std::string& name, Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back({observer, name, std::make_shared<Handler>(std::move(handler))});
}

void NotificationCenter::removeObserver(const void* observer) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(entries_, [&](const Entry& e) { return e.observer == observer; });
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(entries_, [&](const Entry& e) { return e.observer == observer && e.name == name; });
}

void NotificationCenter::post(const std::string& name, std::any object) {
    // Handlers run outside the lock so they may add or remove observers.
    std::vector<std::weak_ptr<Handler>> handlers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& e : entries_)
            if (e.name == name) handlers.push_back(e.handler);
    }
    Notification note{name, std::move(object)};
    for (const auto& weak : handlers) {
        // An observer removed by an earlier handler of this post is not called.
        if (auto handler = weak.lock()) {
            bool stillRegistered;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                stillRegistered = std::any_of(entries_.begin(), entries_.end(),
                                              [&](const Entry& e) { return e.handler == handler; });
            }
            if (stillRegistered) (*handler)(note);
        }
    }
}

} // namespace halvane
