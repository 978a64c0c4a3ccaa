#pragma once

#include "platform/views/ImageView.h"
#include "platform/views/Tween.h"
#include "widgets/HollowCircleView.h"

#include <QPointer>

#include <functional>

namespace halvane {


// The launch: the mask's hole closes on the launch icon, then opens on the
// start screen. Closing: 0.5 s after 0.25 s, cubic ease-out, from 1.5 x the
// icon's height to 1 point; the icon vanishes once the closing is 95 % done.
// Opening: the start screen appears and the hole grows over 0.6 s with an
// exponential ease-in back to the mask's full size.
class LaunchTransition {
public:
    static constexpr double kCloseDelay = 0.25;
    static constexpr double kCloseDuration = 0.5;
    static constexpr double kOpenDuration = 0.6;
    static constexpr double kIconHideProgress = 0.95;

    enum class Phase { Ready, Closing, Opening, Done };

    // The views stay owned by their superviews; a view that is gone by the
    // time the transition reaches it is skipped.
    LaunchTransition(ImageView* icon, View* startView, HollowCircleView* mask);

    // `opened` runs once the hole is fully open again.
    void start(std::function<void()> opened);
    Phase phase() const { return m_phase; }
    double openSize() const { return m_openSize; }
    double closedFrom() const { return m_closedFrom; }

    // f(0) = 0, f(t) = 2^(10(t - 1)): exactly 1 at the end.
    static QEasingCurve exponentialEaseIn();

private:
    void close(double progress);
    void closed();
    void open(double progress);

    QPointer<ImageView> m_icon;
    QPointer<View> m_startView;
    QPointer<HollowCircleView> m_mask;
    double m_openSize = 0.0;
    double m_closedFrom = 0.0;
    Phase m_phase = Phase::Ready;
    std::function<void()> m_opened;
    Tween m_tween;
};

} // namespace halvane
