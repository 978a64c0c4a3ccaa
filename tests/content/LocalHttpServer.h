#pragma once

#include <atomic>
#include <chrono>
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
        // Never answer: the connection is held open until the client closes
        // it, or for at most hangLimit (then the server closes it).
        bool hang = false;
        // Answer only after this long (a slow server), at most hangLimit.
        double delaySeconds = 0.0;
    };

    // How long a hanging connection is held at most.
    static constexpr std::chrono::seconds hangLimit{30};

    LocalHttpServer();
    ~LocalHttpServer();

    // Answer for a path (without the query); unknown paths get 404.
    void answer(const std::string& path, Answer answer);
    // "http://127.0.0.1:PORT"
    std::string base() const;
    // Request targets (path and query) in arrival order.
    std::vector<std::string> requests() const;
    size_t requestCount() const;
    // Hanging connections held open now.
    size_t hanging() const;
    // Hanging connections the client closed (an aborted request).
    size_t closedByClient() const;

private:
    // A connection from its first byte to its close.
    struct Connection {
        int socket;
        enum class State { Reading, Held, Delayed, Draining } state;
        std::string head;
        std::chrono::steady_clock::time_point until;
        Answer delayed;
    };
    void serve();
    // Reads what has come; false once the connection is to be closed.
    bool step(Connection& connection);
    // Answers a complete request: false when the connection is held.
    bool respond(Connection& connection);
    // Sends the answer and lets the client read it to the end.
    bool send(Connection& connection, const Answer& answer);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::map<std::string, Answer> answers_;
    std::vector<std::string> requests_;
    std::vector<Connection> connections_;
    size_t closedByClient_ = 0;
    std::thread thread_;
};

} // namespace halvane::test
