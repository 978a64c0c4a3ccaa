#pragma once

#include <functional>
#include <string>

namespace halvane {

// The one place where screens name the usage events they want counted
// ("STARTED", "SAVE_IMAGE", "LAYER_EXPOSURE"...). No analytics client is
// attached: the operations return at once without effect. Tests may listen.
class MyAnalytics {
public:
    static void initAnalytics();
    static void logEvent(const std::string& event);

    // Tests: sees every event named from now on; an empty function stops it.
    static void setListenerForTesting(std::function<void(const std::string&)> listener);
};

} // namespace halvane
