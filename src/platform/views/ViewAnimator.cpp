#include "platform/views/ViewAnimator.h"

#include "platform/views/LayoutQueue.h"
#include "platform/views/View.h"

#include <algorithm>

namespace halvane {

struct ViewAnimator::Group {
    int pending = 0;
    bool interrupted = false;
    bool completed = false;
    Completion completion;

    void complete()
    {
        if (completed)
            return;
        completed = true;
        auto fn = std::move(completion);
        if (fn)
            fn(!interrupted);
    }
};

struct ViewAnimator::Transaction {
    double start;
    double delay;
    double duration;
    QEasingCurve easing;
    std::shared_ptr<Group> group;
};

namespace {
std::vector<ViewAnimator::Transaction*>& transactions()
{
    static std::vector<ViewAnimator::Transaction*> stack;
    return stack;
}
} // namespace

ViewAnimator::ViewAnimator(View& view)
    : m_view(view)
{
}

ViewAnimator::~ViewAnimator()
{
    // The view goes away mid-animation: its animations did not finish.
    for (Animation& a : m_animations)
        release(a.group, false, false);
}

bool ViewAnimator::isInsideTransaction()
{
    return !transactions().empty();
}

void ViewAnimator::animate(double duration, double delay, const QEasingCurve& easing,
    const std::function<void()>& changes, Completion completion)
{
    Transaction t {AnimationClock::current().now(), std::max(0.0, delay), std::max(0.0, duration),
        easing, std::make_shared<Group>()};
    t.group->completion = std::move(completion);
    // Held while the block runs so a change that finishes at once cannot
    // complete the group before every change is recorded.
    t.group->pending = 1;
    transactions().push_back(&t);
    if (changes)
        changes();
    // Views whose size changed lay out now, so their children move along.
    LayoutQueue::flush();
    transactions().pop_back();

    if (t.group->pending == 1) {
        // Nothing to animate: the completion still comes when the time is up.
        std::shared_ptr<Group> group = t.group;
        AnimationClock::current().after(t.delay + t.duration, [group] { group->complete(); });
        return;
    }
    release(t.group, true, false);
}

void ViewAnimator::change(int property, const AnimatableValue& from, const AnimatableValue& to)
{
    Transaction* t = transactions().empty() ? nullptr : transactions().back();
    for (std::size_t i = 0; i < m_animations.size(); ++i) {
        if (m_animations[i].property != property)
            continue;
        if (t && m_animations[i].group == t->group) {
            // Set twice in one block: one animation to the last value.
            m_animations[i].to = to;
            return;
        }
        removeAt(i, false);
        break;
    }
    if (!t || (t->duration <= 0.0 && t->delay <= 0.0) || from == to) {
        m_view.applyPresentation(property, to);
        return;
    }
    ++t->group->pending;
    m_animations.push_back({property, from, to, t->start + t->delay, t->duration, t->easing, t->group});
    m_view.applyPresentation(property, from);
    startTicking();
}

bool ViewAnimator::isAnimating(int property) const
{
    return std::any_of(m_animations.begin(), m_animations.end(),
        [property](const Animation& a) { return a.property == property; });
}

void ViewAnimator::removeAt(std::size_t index, bool finished)
{
    std::shared_ptr<Group> group = std::move(m_animations[index].group);
    m_animations.erase(m_animations.begin() + static_cast<std::ptrdiff_t>(index));
    if (m_animations.empty())
        stopTicking();
    release(group, finished, false);
}

void ViewAnimator::release(const std::shared_ptr<Group>& group, bool finished, bool runNow)
{
    if (!finished)
        group->interrupted = true;
    if (--group->pending > 0 || group->completed)
        return;
    if (runNow) {
        group->complete();
        return;
    }
    // Interruptions happen inside setters and destructors; the completion
    // runs on the next frame, outside them.
    std::shared_ptr<Group> keep = group;
    AnimationClock::current().after(0.0, [keep] { keep->complete(); });
}

void ViewAnimator::finishAll()
{
    while (!m_animations.empty()) {
        Animation& a = m_animations.back();
        m_view.applyPresentation(a.property, a.to);
        removeAt(m_animations.size() - 1, true);
    }
}

void ViewAnimator::cancelAll()
{
    while (!m_animations.empty())
        removeAt(m_animations.size() - 1, false);
}

void ViewAnimator::tick(double now)
{
    for (std::size_t i = 0; i < m_animations.size();) {
        Animation& a = m_animations[i];
        const double elapsed = now - a.begin;
        if (elapsed < 0.0) {
            ++i;
            continue;
        }
        const double p = a.duration > 0.0 ? std::min(1.0, elapsed / a.duration) : 1.0;
        if (p >= 1.0) {
            m_view.applyPresentation(a.property, a.to);
            m_done.push_back(std::move(a.group));
            m_animations.erase(m_animations.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        m_view.applyPresentation(a.property, AnimatableValue::lerp(a.from, a.to, a.easing.valueForProgress(p)));
        ++i;
    }
    if (m_done.empty())
        return;
    if (m_animations.empty())
        stopTicking();
    // Completions may add animations to this view or delete it: nothing of
    // `this` is touched after the first one runs.
    std::vector<std::shared_ptr<Group>> done;
    done.swap(m_done);
    for (const auto& group : done)
        release(group, true, true);
}

} // namespace halvane
