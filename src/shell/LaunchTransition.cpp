/*
 * Runs the launch animation as two back-to-back runs of one Tween: the first shrinks the mask's
 * hole, the second, started from the first's completion, grows it back to the size it had at
 * construction, and only then runs the caller's callback. Views are held through QPointer and
 * checked at each step.
 */
#include "shell/LaunchTransition.h"

#include "platform/views/ImageView.h"
#include "widgets/HollowCircleView.h"

#include <cmath>

namespace halvane {

namespace {

constexpr double kClosedSize = 1.0;

// Zero at t = 0 instead of 2^-10, so the curve starts exactly at rest.
double exponentialIn(qreal t) { return t <= 0.0 ? 0.0 : std::pow(2.0, 10.0 * (t - 1.0)); }

} // namespace

QEasingCurve LaunchTransition::exponentialEaseIn() {
    // Qt's InExpo is lowered by 0.001 so it ends short of 1; this one does not.
    QEasingCurve curve;
    curve.setCustomType(exponentialIn);
    return curve;
}

LaunchTransition::LaunchTransition(ImageView* icon, View* startView, HollowCircleView* mask)
    : m_icon(icon), m_startView(startView), m_mask(mask) {
    if (m_mask) m_openSize = m_mask->getHoleSize();
    if (m_icon) m_closedFrom = 1.5 * m_icon->height();
}

void LaunchTransition::start(std::function<void()> opened) {
    m_opened = std::move(opened);
    m_phase = Phase::Closing;
    m_tween.start(0.0, 1.0, kCloseDuration, QEasingCurve(QEasingCurve::OutCubic),
                  [this](double p) { close(p); }, [this] { closed(); }, kCloseDelay);
}

void LaunchTransition::close(double progress) {
    // Linear interpolation of the eased progress: with an 80-point icon, closedFrom is 120 and
    // progress 0.5 gives 60.5.
    if (m_mask) m_mask->forceUpdateInValue(m_closedFrom + (kClosedSize - m_closedFrom) * progress);
    // Stays at alpha 0 on every later frame; the icon is removed only when closing ends.
    if (progress > kIconHideProgress && m_icon) m_icon->setAlpha(0.0);
}

void LaunchTransition::closed() {
    if (m_startView) m_startView->setAlpha(1.0);
    if (m_icon) m_icon->removeFromSuperview();
    m_icon = nullptr;
    m_phase = Phase::Opening;
    m_tween.start(0.0, 1.0, kOpenDuration, exponentialEaseIn(), [this](double p) { open(p); },
                  [this] {
                      m_phase = Phase::Done;
                      if (auto opened = std::move(m_opened)) opened();
                  });
}

void LaunchTransition::open(double progress) {
    if (m_mask) m_mask->forceUpdateInValue(kClosedSize + (m_openSize - kClosedSize) * progress);
}

} // namespace halvane
