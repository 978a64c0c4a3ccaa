#include "platform/CancelScope.h"

namespace halvane {

namespace {
thread_local const std::atomic<bool>* currentFlag = nullptr;
}

CancelScope::CancelScope(const std::atomic<bool>* flag) : previous_(currentFlag) { currentFlag = flag; }

CancelScope::~CancelScope() { currentFlag = previous_; }

const std::atomic<bool>* CancelScope::current() { return currentFlag; }

} // namespace halvane
