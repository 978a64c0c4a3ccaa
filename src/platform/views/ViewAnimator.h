#pragma once

#include "platform/views/AnimatableValue.h"
#include "platform/views/AnimationClock.h"

#include <QEasingCurve>

#include <functional>
#include <memory>
#include <vector>

namespace halvane {

class View;

// The running property animations of one view. A block animation
// (View::animate) opens a transaction; every animatable setter called inside
// it records from where to where its property moves; outside a transaction a
// setter cuts any running animation of that property short.
class ViewAnimator final : public AnimationClock::Ticker {
public:
    using Completion = std::function<void(bool finished)>;

    explicit ViewAnimator(View& view);
    ~ViewAnimator() override;

    static void animate(double duration, double delay, const QEasingCurve& easing,
        const std::function<void()>& changes, Completion completion);
    static bool isInsideTransaction();

    // The model value has become `to`; what is drawn starts at `from`.
    void change(int property, const AnimatableValue& from, const AnimatableValue& to);
    bool isAnimating(int property) const;
    bool isAnimating() const { return !m_animations.empty(); }
    // Every running animation ends at once at its end value.
    void finishAll();
    // Drops all, leaving the presentation where it is; completions get false.
    void cancelAll();

    void tick(double now) override;

    struct Group;
    struct Transaction;

private:
    struct Animation {
        int property;
        AnimatableValue from;
        AnimatableValue to;
        double begin; // start + delay
        double duration;
        QEasingCurve easing;
        std::shared_ptr<Group> group;
    };

    void removeAt(std::size_t index, bool finished);
    static void release(const std::shared_ptr<Group>& group, bool finished, bool runNow);

    View& m_view;
    std::vector<Animation> m_animations;
    std::vector<std::shared_ptr<Group>> m_done; // reused between frames
};

} // namespace halvane
