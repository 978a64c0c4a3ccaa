#pragma once

#include <atomic>

namespace halvane {

// The cancel flag of the work the calling thread is doing, for long loops far
// below it that have no other way to hear it (scaling a texture to a full
// photograph). Set for a scope; outside one there is none.
class CancelScope {
public:
    explicit CancelScope(const std::atomic<bool>* flag);
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

    static const std::atomic<bool>* current();
    static bool isCancelled(const std::atomic<bool>* flag) {
        return flag && flag->load(std::memory_order_relaxed);
    }

private:
    const std::atomic<bool>* previous_;
};

} // namespace halvane
