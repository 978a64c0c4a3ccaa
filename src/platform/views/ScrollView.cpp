/*
 * Scrolls by moving the bounds origin: every path, whether drag, deceleration, animation or wheel,
 * ends in setBounds, and boundsChanged turns an origin change into contentOffsetChanged, which
 * places the indicators and tells the delegate. A touch passes through touchesBegan, beginDragging
 * once the slop is passed, touchesMoved with rubber-banding, then touchesEnded, which picks a page
 * turn, a fling or a settle. After release one of two modes is ticked by the animation clock:
 * Decelerating steps one ScrollPhysics per axis, Animating eases between two offsets, and
 * finishMotion tells the delegate which one ended.
 */
#include "platform/views/ScrollView.h"

#include "platform/views/ScrollIndicator.h"
#include "platform/views/ScrollViewDelegate.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace halvane {

namespace {
// A release faster than this turns at least one page in its direction even when less than half a
// page was dragged.
constexpr double flickSpeed = 300.0;   // points per second that turn a page
constexpr double minimumFling = 20.0;  // slower releases just stop
// releaseVelocity measures over samples no older than this, and returns zero if the last sample is
// older than this at release.
constexpr double sampleWindow = 0.1;   // seconds of movement that make the release speed
constexpr double indicatorThickness = 2.5;
constexpr double indicatorInset = 3.0;
} // namespace

ScrollView::ScrollView(const QRectF& frame)
    : View(frame)
{
    setClipsToBounds(true);
    setWatchesDescendantTouches(true);
    m_horizontalIndicator = new ScrollIndicator(this);
    m_verticalIndicator = new ScrollIndicator(this);
}

ScrollView::~ScrollView() = default;

void ScrollView::setContentSize(QSizeF size)
{
    m_contentSize = size;
    updateIndicators();
}

QPointF ScrollView::maximumContentOffset() const
{
    // Zero on an axis where the content is no bigger than the view, so clamped offsets stay at 0
    // there.
    return {std::max(0.0, m_contentSize.width() - width()), std::max(0.0, m_contentSize.height() - height())};
}

bool ScrollView::scrollVerticallyForKey(int key, double page)
{
    const double y = contentOffset().y();
    const double maxY = maximumContentOffset().y();
    switch (key) {
    case Qt::Key_PageDown:
        // Every handled key also sets the horizontal offset to 0.
        setContentOffset(QPointF(0, std::min(maxY, y + page)), true);
        return true;
    case Qt::Key_PageUp:
        setContentOffset(QPointF(0, std::max(0.0, y - page)), true);
        return true;
    case Qt::Key_Home:
        setContentOffset(QPointF(0, 0), true);
        return true;
    case Qt::Key_End:
        setContentOffset(QPointF(0, maxY), true);
        return true;
    default:
        return false;
    }
}

bool ScrollView::canScrollX() const
{
    // The 0.5 margin ignores content that overhangs only by rounding; alwaysBounce lets an axis
    // drag and bounce even when its content fits.
    return m_scrollEnabled && (m_contentSize.width() > width() + 0.5 || m_alwaysBounceHorizontal);
}

bool ScrollView::canScrollY() const
{
    return m_scrollEnabled && (m_contentSize.height() > height() + 0.5 || m_alwaysBounceVertical);
}

QPointF ScrollView::clampOffset(QPointF o) const
{
    const QPointF hi = maximumContentOffset();
    return {std::clamp(o.x(), 0.0, hi.x()), std::clamp(o.y(), 0.0, hi.y())};
}

void ScrollView::setContentOffset(QPointF offset, bool animated)
{
    if (animated) {
        // fromUser is false, so the end is reported as scrollViewDidEndScrollingAnimation.
        animateTo(offset, pagingAnimationDuration, false);
        return;
    }
    // Without stopMotion a running tick would overwrite the new offset on the next frame.
    stopMotion();
    setBounds(QRectF(offset, size()));
}

void ScrollView::scrollRectToVisible(const QRectF& rect, bool animated)
{
    QPointF o = contentOffset();
    // Right and bottom are checked before left and top, so a rect bigger than the view lines up
    // its left or top edge. Example: a 300-wide view at x 0 and a rect from 250 to 400 give x 100.
    if (rect.right() > o.x() + width())
        o.setX(rect.right() - width());
    if (rect.left() < o.x())
        o.setX(rect.left());
    if (rect.bottom() > o.y() + height())
        o.setY(rect.bottom() - height());
    if (rect.top() < o.y())
        o.setY(rect.top());
    setContentOffset(clampOffset(o), animated);
}

void ScrollView::scrollToTop()
{
    if (m_scrollsToTop)
        setContentOffset(QPointF(contentOffset().x(), 0.0), true);
}

void ScrollView::boundsChanged(const QRectF& old)
{
    View::boundsChanged(old);
    // Only a moved origin counts as scrolling; a change of size alone just repositions the
    // indicators.
    if (old.topLeft() != bounds().topLeft())
        contentOffsetChanged();
    else
        updateIndicators();
}

void ScrollView::contentOffsetChanged()
{
    updateIndicators();
    // Indicators flash only for drags and running motion, not for an immediate setContentOffset,
    // which stops motion first.
    if (m_dragging || m_mode != Mode::Idle) {
        if (m_showsHorizontal && canScrollX())
            m_horizontalIndicator->flash();
        if (m_showsVertical && canScrollY())
            m_verticalIndicator->flash();
    }
    if (m_delegate)
        m_delegate->scrollViewDidScroll(*this);
}

void ScrollView::updateIndicators()
{
    const QPointF o = contentOffset();
    const double w = width();
    const double h = height();
    const QPointF hi = maximumContentOffset();
    // The vertical bar is placed only when the content is taller than the view.
    if (m_contentSize.height() > h && h > 0) {
        // The bar length is the visible fraction of the inset track, at least 36. Example: height
        // 400, content 1600: (400 - 6) * 400 / 1600 is 98.5.
        const double bar = std::max(36.0, (h - 2 * indicatorInset) * h / m_contentSize.height());
        const double ratio = hi.y() > 0 ? std::clamp(o.y() / hi.y(), 0.0, 1.0) : 0.0;
        // The offset is added because the indicator is a child drawn in bounds coordinates, which
        // move with the content.
        m_verticalIndicator->setBar(QRectF(o.x() + w - indicatorInset - indicatorThickness,
            o.y() + indicatorInset + ratio * (h - 2 * indicatorInset - bar), indicatorThickness, bar));
    }
    if (m_contentSize.width() > w && w > 0) {
        const double bar = std::max(36.0, (w - 2 * indicatorInset) * w / m_contentSize.width());
        const double ratio = hi.x() > 0 ? std::clamp(o.x() / hi.x(), 0.0, 1.0) : 0.0;
        m_horizontalIndicator->setBar(QRectF(o.x() + indicatorInset + ratio * (w - 2 * indicatorInset - bar),
            o.y() + h - indicatorInset - indicatorThickness, bar, indicatorThickness));
    }
}

// Dragging -------------------------------------------------------------------

void ScrollView::recordSample(double time, QPointF offset)
{
    // A full buffer drops its oldest sample by rotating left, so the eight slots hold the newest
    // samples in time order.
    if (m_sampleCount == int(m_samples.size())) {
        std::rotate(m_samples.begin(), m_samples.begin() + 1, m_samples.end());
        --m_sampleCount;
    }
    m_samples[std::size_t(m_sampleCount++)] = {time, offset};
}

QPointF ScrollView::releaseVelocity(double now) const
{
    if (m_sampleCount < 2)
        return {};
    const Sample& last = m_samples[std::size_t(m_sampleCount - 1)];
    if (now - last.time > sampleWindow)
        return {}; // the finger rested before lifting
    // Takes the oldest sample still within the window of the last; the strict time check skips
    // equal timestamps that would divide by zero.
    for (int i = 0; i < m_sampleCount - 1; ++i) {
        const Sample& s = m_samples[std::size_t(i)];
        if (last.time - s.time <= sampleWindow && last.time > s.time)
            return (last.offset - s.offset) / (last.time - s.time);
    }
    return {};
}

QPointF ScrollView::dragOffset(const Touch& touch) const
{
    // Both points are mapped into local coordinates; the offset moves opposite to the finger,
    // hence the subtraction.
    const QPointF d = mapFromScene(touch.scenePosition) - mapFromScene(m_anchorScene);
    const QPointF raw = m_anchorOffset - d;
    const QPointF hi = maximumContentOffset();
    auto axis = [this](double value, double anchor, double max, double dim, bool can) {
        // An axis that cannot scroll keeps the anchor offset.
        if (!can)
            return anchor;
        // Past an edge the overshoot is rubber-banded against the view size, or pinned to the edge
        // when bouncing is off.
        if (value < 0.0)
            return m_bounces ? -ScrollPhysics::rubberBand(-value, dim) : 0.0;
        if (value > max)
            return m_bounces ? max + ScrollPhysics::rubberBand(value - max, dim) : max;
        return value;
    };
    return {axis(raw.x(), m_anchorOffset.x(), hi.x(), width(), canScrollX()),
        axis(raw.y(), m_anchorOffset.y(), hi.y(), height(), canScrollY())};
}

void ScrollView::touchesBegan(const Touch& touch)
{
    if (!m_scrollEnabled)
        return;
    // The OR keeps a true value that descendantTouch set for this same touch before the scroll
    // view took it over.
    m_touchStoppedMotion = m_touchStoppedMotion || m_mode != Mode::Idle;
    stopMotion();
    m_tracking = true;
    m_dragging = false;
    m_anchorScene = touch.scenePosition;
    m_anchorOffset = contentOffset();
    m_sampleCount = 0;
    recordSample(touch.timestamp, m_anchorOffset);
    const QPointF moved = mapFromScene(touch.scenePosition) - mapFromScene(touch.startScenePosition);
    if (std::max(std::abs(moved.x()), std::abs(moved.y())) >= touchSlop) {
        // Taken over from a subview: the drag is already under way.
        beginDragging(touch);
    }
}

void ScrollView::beginDragging(const Touch& touch)
{
    // The content follows from the point where the finger passed the slop,
    // so it neither jumps nor loses the rest of that first move.
    const QPointF d = touch.scenePosition - touch.startScenePosition;
    const double length = std::hypot(d.x(), d.y());
    // The anchor moves along the gesture to the slop distance. Example: a move of 30 right with
    // slop 10 puts the anchor 10 right of the start, so the content moves 20 at once.
    m_anchorScene = touch.startScenePosition + (length > 0 ? d * (std::min(touchSlop, length) / length) : QPointF());
    m_anchorOffset = contentOffset();
    m_dragging = true;
    if (m_delegate)
        m_delegate->scrollViewWillBeginDragging(*this);
    const QPointF o = dragOffset(touch);
    setBounds(QRectF(o, size()));
    recordSample(touch.timestamp, o);
}

void ScrollView::touchesMoved(const Touch& touch)
{
    if (!m_tracking)
        return;
    if (!m_dragging) {
        const QPointF d = mapFromScene(touch.scenePosition) - mapFromScene(m_anchorScene);
        // Only a scrollable axis can start a drag, so movement along a locked axis never begins
        // one.
        const bool x = canScrollX() && std::abs(d.x()) >= touchSlop;
        const bool y = canScrollY() && std::abs(d.y()) >= touchSlop;
        if (!x && !y)
            return;
        beginDragging(touch);
        return;
    }
    const QPointF o = dragOffset(touch);
    setBounds(QRectF(o, size()));
    recordSample(touch.timestamp, o);
}

void ScrollView::touchesEnded(const Touch& touch)
{
    if (!m_tracking)
        return;
    m_tracking = false;
    m_touchStoppedMotion = false;
    // Without a drag the offset may still sit between pages or past an edge and has to settle.
    if (!m_dragging) {
        // A tap: a scroll left between pages or past an edge settles.
        if (m_paging && pageTarget({}) != contentOffset())
            animateTo(pageTarget({}), pagingAnimationDuration, true);
        else if (clampOffset(contentOffset()) != contentOffset())
            startDecelerating({});
        return;
    }
    // A last sample at the lift point lets the velocity include the final move.
    recordSample(touch.timestamp, dragOffset(touch));
    m_dragging = false;
    const QPointF v = releaseVelocity(touch.timestamp);
    const QPointF o = contentOffset();
    if (m_paging) {
        const QPointF target = pageTarget(v);
        // Reports willDecelerate as whether a page animation will run.
        if (m_delegate)
            m_delegate->scrollViewDidEndDragging(*this, target != o);
        if (target != o)
            animateTo(target, pagingAnimationDuration, true);
        return;
    }
    const bool outside = clampOffset(o) != o;
    // Releases under 20 points per second inside the range just stop where they are.
    const bool fling = std::hypot(v.x(), v.y()) > minimumFling;
    if (m_delegate)
        m_delegate->scrollViewDidEndDragging(*this, outside || fling);
    // Past an edge without a fling the spring starts from zero speed and pulls the content back.
    if (outside || fling)
        startDecelerating(fling ? v : QPointF());
}

void ScrollView::touchesCancelled(const Touch&)
{
    if (!m_tracking)
        return;
    const bool wasDragging = m_dragging;
    m_tracking = false;
    m_dragging = false;
    m_touchStoppedMotion = false;
    // A cancelled drag reports willDecelerate as true whether or not any settling follows.
    if (wasDragging && m_delegate)
        m_delegate->scrollViewDidEndDragging(*this, true);
    if (m_paging && pageTarget({}) != contentOffset())
        animateTo(pageTarget({}), pagingAnimationDuration, true);
    else if (clampOffset(contentOffset()) != contentOffset())
        startDecelerating({});
}

void ScrollView::descendantTouch(TouchPhase phase, const Touch& touch)
{
    if (!m_scrollEnabled)
        return;
    switch (phase) {
    case TouchPhase::Began:
        // A finger on moving content stops it, and that tap selects nothing.
        m_touchStoppedMotion = m_mode != Mode::Idle;
        stopMotion();
        break;
    case TouchPhase::Ended:
    case TouchPhase::Cancelled:
        // If the scroll view itself tracked the touch, its own touch handlers do the settling.
        if (!m_tracking) {
            if (m_paging && pageTarget({}) != contentOffset())
                animateTo(pageTarget({}), pagingAnimationDuration, true);
            else if (clampOffset(contentOffset()) != contentOffset())
                startDecelerating({});
        }
        break;
    case TouchPhase::Moved:
        break;
    }
    (void)touch;
}

bool ScrollView::shouldTakeOverTouch(const Touch& touch)
{
    if (!m_scrollEnabled)
        return false;
    const QPointF d = mapFromScene(touch.scenePosition) - mapFromScene(touch.startScenePosition);
    const double ax = std::abs(d.x());
    const double ay = std::abs(d.y());
    if (std::max(ax, ay) < touchSlop)
        return false;
    // The dominant direction decides: a mostly vertical move is taken over only if the vertical
    // axis can scroll.
    return ax > ay ? canScrollX() : canScrollY();
}

QPointF ScrollView::pageTarget(QPointF v) const
{
    const QPointF o = contentOffset();
    const QPointF hi = maximumContentOffset();
    auto axis = [](double offset, double velocity, double page, double max, bool can) {
        if (!can || page <= 0.0)
            return std::clamp(offset, 0.0, max);
        // Example: page 300, offset 420, so p is 1.4 and rounds to page 1; a velocity of 400
        // raises it to floor(1.4) + 1, page 2 at 600, while -400 keeps page 1.
        const double p = offset / page;
        double target = std::round(p);
        if (velocity > flickSpeed)
            target = std::max(target, std::floor(p) + 1.0);
        else if (velocity < -flickSpeed)
            target = std::min(target, std::ceil(p) - 1.0);
        return std::clamp(target * page, 0.0, max);
    };
    return {axis(o.x(), v.x(), width(), hi.x(), canScrollX()), axis(o.y(), v.y(), height(), hi.y(), canScrollY())};
}

// Motion ---------------------------------------------------------------------

void ScrollView::stopMotion()
{
    if (m_mode == Mode::Idle)
        return;
    m_mode = Mode::Idle;
    stopTicking();
}

void ScrollView::startDecelerating(QPointF velocity)
{
    const QPointF o = contentOffset();
    const QPointF hi = maximumContentOffset();
    // Fresh physics objects clear any position, speed or limits left from earlier motion.
    m_x = ScrollPhysics();
    m_y = ScrollPhysics();
    for (auto [axis, pos, vel, max, can] : {std::tuple {&m_x, o.x(), velocity.x(), hi.x(), canScrollX()},
             std::tuple {&m_y, o.y(), velocity.y(), hi.y(), canScrollY()}}) {
        axis->min = 0.0;
        axis->max = max;
        axis->bounces = m_bounces;
        axis->decelerationRate = m_decelerationRate;
        // start clears resting; an axis that cannot scroll starts with zero speed and, if inside
        // its range, rests after its first substep.
        axis->start(pos, can ? vel : 0.0);
    }
    m_mode = Mode::Decelerating;
    m_motionFromUser = true;
    // Starting m_lastTick now makes the first tick step only the time elapsed since.
    m_lastTick = AnimationClock::current().now();
    startTicking();
}

void ScrollView::animateTo(QPointF target, double duration, bool fromUser)
{
    m_animFrom = contentOffset();
    m_animTo = target;
    m_animBegin = AnimationClock::current().now();
    m_animDuration = duration;
    m_mode = Mode::Animating;
    m_motionFromUser = fromUser;
    startTicking();
}

void ScrollView::finishMotion(bool fromUser)
{
    m_mode = Mode::Idle;
    stopTicking();
    if (!m_delegate)
        return;
    if (fromUser)
        m_delegate->scrollViewDidEndDecelerating(*this);
    else
        m_delegate->scrollViewDidEndScrollingAnimation(*this);
}

void ScrollView::tick(double now)
{
    if (m_mode == Mode::Animating) {
        // A zero duration jumps straight to the target on the first tick.
        const double p = m_animDuration > 0 ? std::clamp((now - m_animBegin) / m_animDuration, 0.0, 1.0) : 1.0;
        const double e = m_animEasing.valueForProgress(p);
        setBounds(QRectF(m_animFrom + (m_animTo - m_animFrom) * e, size()));
        if (p >= 1.0)
            finishMotion(m_motionFromUser);
        return;
    }
    if (m_mode == Mode::Decelerating) {
        // Clamped to at most 0.1 s so a stalled frame doesn't leap, and to at least 0 if the clock
        // goes backwards.
        const double dt = std::clamp(now - m_lastTick, 0.0, 0.1);
        m_lastTick = now;
        m_x.step(dt);
        m_y.step(dt);
        setBounds(QRectF(QPointF(m_x.position, m_y.position), size()));
        if (m_x.isResting() && m_y.isResting())
            finishMotion(true);
    }
}

// Wheel ----------------------------------------------------------------------

bool ScrollView::scrollWheel(const WheelInput& input)
{
    // No wheel scrolling while a finger tracks; returning false leaves the event to the view
    // behind.
    if (!m_scrollEnabled || m_tracking)
        return false;
    const QPointF d = input.delta;
    // The larger delta picks the axis, and a tie goes vertical.
    const bool horizontal = std::abs(d.x()) > std::abs(d.y());
    if (horizontal ? !canScrollX() : !canScrollY())
        return false;
    const QPointF hi = maximumContentOffset();

    if (m_paging && !input.fromTouchpad) {
        // A notch turns one page; notches during the turn add up.
        const QPointF from = m_mode == Mode::Animating ? m_animTo : clampOffset(contentOffset());
        QPointF target = from;
        // Example: height 400, y 800 and a positive delta give round(2) + 1, page 3 at 1200, then
        // clamped to the maximum.
        if (horizontal && width() > 0)
            target.setX(std::clamp((std::round(from.x() / width()) + (d.x() > 0 ? 1 : -1)) * width(), 0.0, hi.x()));
        else if (!horizontal && height() > 0)
            target.setY(std::clamp((std::round(from.y() / height()) + (d.y() > 0 ? 1 : -1)) * height(), 0.0, hi.y()));
        // At the first or last page the event is consumed only while a turn is running.
        if (target == from)
            return m_mode == Mode::Animating;
        animateTo(target, pagingAnimationDuration, true);
        return true;
    }

    const QPointF from = contentOffset();
    const QPointF to = clampOffset(from + (horizontal ? QPointF(d.x(), 0) : QPointF(0, d.y())));
    if (to == from)
        return false; // at the edge: the view behind may scroll
    stopMotion();
    setBounds(QRectF(to, size()));
    if (m_showsVertical && !horizontal)
        m_verticalIndicator->flash();
    if (m_showsHorizontal && horizontal)
        m_horizontalIndicator->flash();
    // Touchpad scrolling on a paging view moves freely, then snaps after a pause.
    if (m_paging)
        wheelSnapToPage();
    return true;
}

void ScrollView::wheelSnapToPage()
{
    // Touchpad scrolling on pages: settle on the nearest page once it pauses.
    AnimationClock& clock = AnimationClock::current();
    // Cancelling the previous call means the snap runs only 0.2 s after the last wheel event.
    clock.cancel(m_wheelSnapCall);
    // The QPointer becomes null if the view is destroyed before the delayed call fires.
    QPointer<ScrollView> self(this);
    m_wheelSnapCall = clock.after(0.2, [self] {
        // The snap is skipped if a finger is down or other motion has started.
        if (self && !self->m_tracking && self->m_mode == Mode::Idle)
            self->animateTo(self->pageTarget({}), pagingAnimationDuration, true);
    });
}

} // namespace halvane
