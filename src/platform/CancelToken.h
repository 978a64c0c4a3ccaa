#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace halvane {

// The one way to stop work that was started: renders, developments, picture
// requests, downloads and reopens all take a token. Copies share one state;
// cancelling any copy cancels them all. A cancelled job never delivers.
class CancelToken {
public:
    CancelToken();

    void cancel() const;
    bool isCancelled() const { return state_->cancelled.load(std::memory_order_relaxed); }

    // Runs `action` once when the token is cancelled, at once when it already
    // is; on the cancelling thread, so it must be quick (abort a reply, wake a
    // wait). Actions are dropped with the token's last copy.
    void onCancel(std::function<void()> action) const;

    // The flag itself, for tight loops that poll it.
    const std::atomic<bool>& flag() const { return state_->cancelled; }

    bool operator==(const CancelToken& other) const { return state_ == other.state_; }

    // The token of the work the calling thread is doing, for long loops far
    // below it that have no other way to hear it (scaling a texture to a full
    // photograph). Set for a scope; outside one there is none.
    class Scope {
    public:
        explicit Scope(const CancelToken* token);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        const CancelToken* previous_;
    };
    static const CancelToken* current();

private:
    struct State {
        std::atomic<bool> cancelled{false};
        std::mutex mutex;
        std::vector<std::function<void()>> actions;
    };
    std::shared_ptr<State> state_;
};

} // namespace halvane
