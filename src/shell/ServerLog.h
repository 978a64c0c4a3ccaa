#pragma once

#include <functional>
#include <string>

namespace halvane {

// The one statistics request of a new installation: an HTTP GET on the
// statistics host's "/halvane/serverlog/index.php" with the keys value,
// version, numberofstarts, antaldagarsenstart and antaldevelopedimage, in that
// order. The host is configuration; without one nothing is sent. The answer
// is read and not interpreted; a request that fails is lost.
class ServerLog {
public:
    // What the request reports, read from the settings when it is made.
    struct Values {
        int value = 0;
        std::string version;
        int numberOfStarts = 0;
        long long daysSinceFirstStart = 0;
        int developedImages = 0;
    };
    // Starts fetching an address and returns at once; the answer is dropped.
    using Fetcher = std::function<void(const std::string& address)>;

    // Reads the counters now, then starts the request and returns at once;
    // no thread waits for the answer.
    static void callHalvaneServerWithValue(int value);

    // The full request address for a host ("stats.example.org" or with its
    // scheme; https when none is given), or empty for an unusable host.
    static std::string addressFor(const std::string& host, const Values& values);
    static Values currentValues(int value);

    // Tests: replaces the network fetch; an empty function restores it.
    static void setFetcherForTesting(Fetcher fetcher);
};

} // namespace halvane
