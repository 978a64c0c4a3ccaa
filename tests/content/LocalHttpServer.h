#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace halvane::test {

// A small HTTP/1.0 server on 127.0.0.1 for the network tests, answering from
// its own thread with fixed answers by path. Never reachable from outside.
class LocalHttpServer {
public:
    struct Answer {
        int status = 200;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        // Announce this many bytes more than are sent, then close.
        size_t missingBytes = 0;
    };

    LocalHttpServer();
    ~LocalHttpServer();

    // Answer for a path (without the query); unknown paths get 404.
    void answer(const std::string& path, Answer answer);
    // "http://127.0.0.1:PORT"
    std::string base() const;
    // Request targets (path and query) in arrival order.
    std::vector<std::string> requests() const;
    size_t requestCount() const;

private:
    void serve();
    void handle(int connection);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::map<std::string, Answer> answers_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

} // namespace halvane::test
