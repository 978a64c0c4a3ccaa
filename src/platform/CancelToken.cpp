#include "platform/CancelToken.h"

namespace halvane {

namespace {
thread_local const CancelToken* currentToken = nullptr;
}

CancelToken::CancelToken() : state_(std::make_shared<State>()) {}

void CancelToken::cancel() const {
    std::vector<std::function<void()>> actions;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->cancelled.exchange(true)) return;
        actions.swap(state_->actions);
    }
    for (auto& action : actions) action();
}

void CancelToken::onCancel(std::function<void()> action) const {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (!state_->cancelled.load()) {
            state_->actions.push_back(std::move(action));
            return;
        }
    }
    action();
}

CancelToken::Scope::Scope(const CancelToken* token) : previous_(currentToken) { currentToken = token; }

CancelToken::Scope::~Scope() { currentToken = previous_; }

const CancelToken* CancelToken::current() { return currentToken; }

} // namespace halvane
