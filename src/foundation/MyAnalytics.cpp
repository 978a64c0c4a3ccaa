#include "foundation/MyAnalytics.h"

#include <mutex>

namespace halvane {

namespace {
std::mutex& listenerMutex() {
    static std::mutex mutex;
    return mutex;
}
std::function<void(const std::string&)>& listener() {
    static std::function<void(const std::string&)> slot;
    return slot;
}
} // namespace

void MyAnalytics::initAnalytics() {}

void MyAnalytics::logEvent(const std::string& event) {
    std::lock_guard<std::mutex> lock(listenerMutex());
    if (listener()) listener()(event);
}

void MyAnalytics::setListenerForTesting(std::function<void(const std::string&)> l) {
    std::lock_guard<std::mutex> lock(listenerMutex());
    listener() = std::move(l);
}

} // namespace halvane
