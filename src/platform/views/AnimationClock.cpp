#include "platform/views/AnimationClock.h"

#include "platform/views/FrameTimerClock.h"

#include <algorithm>

namespace halvane {

namespace {
AnimationClock* installedClock = nullptr;
} // namespace

AnimationClock::Ticker::~Ticker()
{
    stopTicking();
}

void AnimationClock::Ticker::startTicking()
{
    if (!m_clock)
        AnimationClock::current().add(this);
}

void AnimationClock::Ticker::stopTicking()
{
    if (m_clock)
        m_clock->remove(this);
}

AnimationClock::AnimationClock() = default;

AnimationClock::~AnimationClock()
{
    for (Ticker* t : m_tickers)
        if (t)
            t->m_clock = nullptr;
    if (installedClock == this)
        installedClock = nullptr;
}

AnimationClock& AnimationClock::current()
{
    if (installedClock)
        return *installedClock;
    return FrameTimerClock::shared();
}

void AnimationClock::install(AnimationClock* clock)
{
    installedClock = clock;
}

int AnimationClock::after(double seconds, std::function<void()> fn)
{
    const bool wasIdle = isIdle();
    const int id = m_nextId++;
    m_calls.push_back({id, now() + std::max(0.0, seconds), std::move(fn)});
    if (wasIdle)
        wake();
    return id;
}

void AnimationClock::cancel(int id)
{
    for (Call& c : m_calls)
        if (c.id == id)
            c.fn = nullptr;
}

bool AnimationClock::isIdle() const
{
    return m_tickers.empty() && m_calls.empty();
}

void AnimationClock::add(Ticker* ticker)
{
    const bool wasIdle = isIdle();
    ticker->m_clock = this;
    m_tickers.push_back(ticker);
    if (wasIdle)
        wake();
}

void AnimationClock::remove(Ticker* ticker)
{
    ticker->m_clock = nullptr;
    auto it = std::find(m_tickers.begin(), m_tickers.end(), ticker);
    if (it == m_tickers.end())
        return;
    if (m_inFrame) {
        *it = nullptr; // compacted after the frame
        m_removedDuringFrame = true;
    } else {
        m_tickers.erase(it);
    }
}

void AnimationClock::runFrame()
{
    if (m_inFrame)
        return;
    m_inFrame = true;
    const double t = now();

    // Due calls, in the order they were asked for; a call may add more.
    for (std::size_t i = 0; i < m_calls.size();) {
        if (m_calls[i].time <= t) {
            auto fn = std::move(m_calls[i].fn);
            m_calls.erase(m_calls.begin() + static_cast<std::ptrdiff_t>(i));
            if (fn)
                fn();
        } else {
            ++i;
        }
    }
    std::erase_if(m_calls, [](const Call& c) { return !c.fn; });

    // Tickers added during the frame start on the next one.
    const std::size_t count = m_tickers.size();
    for (std::size_t i = 0; i < count; ++i)
        if (Ticker* ticker = m_tickers[i])
            ticker->tick(t);
    if (m_removedDuringFrame) {
        std::erase(m_tickers, nullptr);
        m_removedDuringFrame = false;
    }
    m_inFrame = false;
}

} // namespace halvane
