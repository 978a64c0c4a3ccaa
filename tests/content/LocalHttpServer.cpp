/*
 * Serves canned HTTP answers on a loopback port for tests. The constructor binds a kernel-chosen
 * port and starts one thread running serve(). serve() polls the listener and every connection
 * every 20 ms and accepts new clients. step, respond and send then move each connection from
 * Reading to Held, Delayed or Draining, and finally to closed. mutex_ guards answers_, requests_,
 * connections_ and closedByClient_, which the test thread reads through the public accessors while
 * serve() changes them. The destructor sets stopping_, joins the thread, and only then closes the
 * sockets.
 */
#include "content/LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace halvane::test {

LocalHttpServer::LocalHttpServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 makes the kernel choose a free port, which getsockname reads back below into port_.
    address.sin_port = 0;
    // A backlog of 16 lets several clients connect before serve() gets round to accepting them.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 16) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // The thread starts last, so serve() sees a listening socket and port_ is already set for
    // base().
    thread_ = std::thread([this] { serve(); });
}

LocalHttpServer::~LocalHttpServer() {
    // The thread is joined before any socket is closed, so serve() never polls a closed
    // descriptor. After the join, connections_ can be touched without the lock.
    stopping_ = true;
    thread_.join();
    ::close(listener_);
    for (const Connection& connection : connections_) ::close(connection.socket);
}

void LocalHttpServer::answer(const std::string& path, Answer answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A later call for the same path replaces the earlier answer. Only requests whose head is
    // parsed afterwards see the change.
    answers_[path] = std::move(answer);
}

std::string LocalHttpServer::base() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> LocalHttpServer::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

size_t LocalHttpServer::requestCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_.size();
}

size_t LocalHttpServer::hanging() const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    // Only Held connections count. Delayed ones, still waiting to answer, do not.
    for (const Connection& connection : connections_) n += connection.state == Connection::State::Held ? 1 : 0;
    return n;
}

size_t LocalHttpServer::closedByClient() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return closedByClient_;
}

// One thread serves every connection, none of them able to hold up another:
// it waits on the listener and all connections together, a short while at a
// time, so stopping is prompt.
void LocalHttpServer::serve() {
    // A client that has not sent a whole head within 5 s is closed by the deadline check below.
    constexpr auto kReadLimit = std::chrono::seconds(5);
    while (!stopping_) {
        // watched is rebuilt each round. Entry 0 is always the listener, and entries 1 onward are
        // the connections as they stood at this snapshot.
        std::vector<pollfd> watched{{listener_, POLLIN, 0}};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (const Connection& connection : connections_) watched.push_back({connection.socket, POLLIN, 0});
        }
        // A failed poll, such as one interrupted by a signal, just starts the next round. The 20
        // ms timeout bounds how long a stop request waits.
        if (::poll(watched.data(), nfds_t(watched.size()), 20) < 0) continue;
        if (watched[0].revents & POLLIN) {
            const int socket = ::accept(listener_, nullptr, nullptr);
            if (socket >= 0) {
                std::lock_guard<std::mutex> lock(mutex_);
                // A connection accepted now is not in watched this round, so it reads as not ready
                // until the next poll.
                connections_.push_back(
                    {socket, Connection::State::Reading, {}, std::chrono::steady_clock::now() + kReadLimit, {}});
            }
        }
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard<std::mutex> lock(mutex_);
        for (size_t i = 0; i < connections_.size();) {
            Connection& connection = connections_[i];
            bool ready = false;
            // Connections are matched to poll results by descriptor. One missing from watched
            // stays not ready.
            for (size_t w = 1; w < watched.size(); ++w)
                if (watched[w].fd == connection.socket) ready = watched[w].revents != 0;
            bool open = true;
            // step may change the state and deadline, for example from Reading to Held or
            // Draining.
            if (ready) open = step(connection);
            // At the deadline, a Delayed connection sends its stored answer and starts draining.
            // Reading, Held and Draining connections are closed instead.
            if (open && now >= connection.until) {
                if (connection.state == Connection::State::Delayed) open = send(connection, connection.delayed);
                else open = false;
            }
            if (open) {
                ++i;
                continue;
            }
            ::close(connection.socket);
            // i is not advanced after an erase, because the next connection has moved into slot i.
            connections_.erase(connections_.begin() + long(i));
        }
    }
}

bool LocalHttpServer::step(Connection& connection) {
    char buffer[4096];
    // MSG_DONTWAIT keeps a spurious readiness from blocking the single serving thread.
    const ssize_t n = ::recv(connection.socket, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    // Zero bytes means the client closed, and a negative value is a real error. Either way the
    // connection closes. Only Held or Delayed closes are counted as aborted requests.
    if (n <= 0) {
        if (connection.state == Connection::State::Held || connection.state == Connection::State::Delayed)
            ++closedByClient_;
        return false;
    }
    // Bytes after the first complete head are read and dropped, but the connection stays open.
    if (connection.state != Connection::State::Reading) return true; // more than one request is not served
    connection.head.append(buffer, size_t(n));
    if (connection.head.find("\r\n\r\n") != std::string::npos) return respond(connection);
    // A head that reaches 64 KiB without a blank line closes the connection.
    return connection.head.size() < 65536;
}

bool LocalHttpServer::respond(Connection& connection) {
    const std::string& head = connection.head;
    // "GET /target HTTP/1.1"
    const size_t first = head.find(' ');
    // If no space was found, first + 1 wraps to 0, but the check below rejects the head anyway.
    const size_t second = head.find(' ', first + 1);
    if (first == std::string::npos || second == std::string::npos) return false;
    // For "GET /api/?key=K&page=1 HTTP/1.1", target is "/api/?key=K&page=1" and path is "/api/".
    const std::string target = head.substr(first + 1, second - first - 1);
    const std::string path = target.substr(0, target.find('?'));

    Answer answer;
    // Answer defaults to status 200, so an unknown path needs 404 set explicitly. Its body stays
    // empty.
    answer.status = 404;
    // Every parsed request is recorded, including ones for unknown paths and ones that will hang
    // or wait.
    requests_.push_back(target);
    if (auto it = answers_.find(path); it != answers_.end()) answer = it->second;
    if (answer.hang) {
        connection.state = Connection::State::Held;
        connection.until = std::chrono::steady_clock::now() + hangLimit;
        return true;
    }
    if (answer.delaySeconds > 0) {
        connection.state = Connection::State::Delayed;
        // The wait is capped at hangLimit. With delaySeconds 2.5 the answer goes out 2.5 s from
        // now, and with 100 it goes out after 30 s.
        connection.until = std::chrono::steady_clock::now() +
                           std::min<std::chrono::steady_clock::duration>(
                               hangLimit, std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                              std::chrono::duration<double>(answer.delaySeconds)));
        // A copy of the answer is kept, because send runs later from the deadline check in
        // serve().
        connection.delayed = answer;
        return true;
    }
    return send(connection, answer);
}

bool LocalHttpServer::send(Connection& connection, const Answer& answer) {
    // Content-Length counts missingBytes that are never sent. The body "hel" with 5 missing
    // announces 8 bytes but sends 3, then shuts down writing.
    std::string reply = "HTTP/1.1 " + std::to_string(answer.status) + " X\r\nConnection: close\r\nContent-Length: " +
                        std::to_string(answer.body.size() + answer.missingBytes) + "\r\n";
    // Extra headers follow the fixed ones in the order given.
    for (const auto& [name, value] : answer.headers) reply += name + ": " + value + "\r\n";
    reply += "\r\n" + answer.body;
    size_t sent = 0;
    while (sent < reply.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into a failed send instead of a SIGPIPE. A
        // failed send closes the connection.
        ssize_t n = ::send(connection.socket, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += size_t(n);
    }
    ::shutdown(connection.socket, SHUT_WR);
    // Let the client read to the end before the socket goes.
    connection.state = Connection::State::Draining;
    // A draining connection closes when the client closes its side or when these 5 s run out,
    // whichever comes first.
    connection.until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    return true;
}

} // namespace halvane::test
