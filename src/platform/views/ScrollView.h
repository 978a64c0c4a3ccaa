#pragma once

#include "platform/views/AnimationClock.h"
#include "platform/views/ScrollPhysics.h"
#include "platform/views/View.h"

#include <array>

namespace halvane {

class ScrollIndicator;
class ScrollViewDelegate;

// A view that shows part of a larger content: the content offset is the
// bounds origin, so subviews are placed in content coordinates. Dragging
// with momentum and rubber-band edges, paging, the wheel and touchpad,
// indicators, and a delegate told of every movement.
class ScrollView : public View, private AnimationClock::Ticker {
    Q_OBJECT
public:
    explicit ScrollView(const QRectF& frame = {});
    ~ScrollView() override;

    QSizeF contentSize() const { return m_contentSize; }
    void setContentSize(QSizeF size);
    QPointF contentOffset() const { return bounds().topLeft(); }
    void setContentOffset(QPointF offset, bool animated = false);
    QPointF minimumContentOffset() const { return {0.0, 0.0}; }
    QPointF maximumContentOffset() const;
    void scrollRectToVisible(const QRectF& rect, bool animated);
    // Page Up/Down by `page` points, Home and End, animated; false for any other key.
    bool scrollVerticallyForKey(int key, double page);

    bool isPagingEnabled() const { return m_paging; }
    void setPagingEnabled(bool paging) { m_paging = paging; }
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled) { m_scrollEnabled = enabled; }
    bool bounces() const { return m_bounces; }
    void setBounces(bool bounces) { m_bounces = bounces; }
    void setAlwaysBounceVertical(bool b) { m_alwaysBounceVertical = b; }
    void setAlwaysBounceHorizontal(bool b) { m_alwaysBounceHorizontal = b; }
    bool showsHorizontalScrollIndicator() const { return m_showsHorizontal; }
    void setShowsHorizontalScrollIndicator(bool shows) { m_showsHorizontal = shows; }
    bool showsVerticalScrollIndicator() const { return m_showsVertical; }
    void setShowsVerticalScrollIndicator(bool shows) { m_showsVertical = shows; }
    void setDecelerationRate(double rate) { m_decelerationRate = rate; }
    bool scrollsToTop() const { return m_scrollsToTop; }
    void setScrollsToTop(bool scrolls) { m_scrollsToTop = scrolls; }
    // Back to the top edge when scrollsToTop is set.
    void scrollToTop();

    bool isDragging() const { return m_dragging; }
    bool isTracking() const { return m_tracking; }
    bool isDecelerating() const { return m_mode == Mode::Decelerating; }

    // Not owned; the screen that sets it outlives the scroll view or clears it.
    ScrollViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(ScrollViewDelegate* delegate) { m_delegate = delegate; }

    // Touches and the wheel.
    void touchesBegan(const Touch& touch) override;
    void touchesMoved(const Touch& touch) override;
    void touchesEnded(const Touch& touch) override;
    void touchesCancelled(const Touch& touch) override;
    void descendantTouch(TouchPhase phase, const Touch& touch) override;
    bool shouldTakeOverTouch(const Touch& touch) override;
    bool holdsTouch() const override { return m_dragging; }
    bool scrollWheel(const WheelInput& input) override;

    static constexpr double touchSlop = 10.0;
    static constexpr double pagingAnimationDuration = 0.3;

protected:
    // Runs after every change of the offset, once per animation frame.
    virtual void contentOffsetChanged();
    void boundsChanged(const QRectF& old) override;
    // True when a touch that began now stopped a moving scroll.
    bool touchStoppedMotion() const { return m_touchStoppedMotion; }

private:
    enum class Mode { Idle, Decelerating, Animating };
    void tick(double now) override;
    void beginDragging(const Touch& touch);
    void stopMotion();
    void startDecelerating(QPointF velocity);
    void animateTo(QPointF target, double duration, bool fromUser);
    void finishMotion(bool fromUser);
    bool canScrollX() const;
    bool canScrollY() const;
    QPointF clampOffset(QPointF offset) const;
    QPointF dragOffset(const Touch& touch) const;
    QPointF releaseVelocity(double now) const;
    QPointF pageTarget(QPointF velocity) const;
    void recordSample(double time, QPointF offset);
    void updateIndicators();
    void wheelSnapToPage();

    QSizeF m_contentSize;
    ScrollViewDelegate* m_delegate = nullptr;
    ScrollIndicator* m_horizontalIndicator = nullptr;
    ScrollIndicator* m_verticalIndicator = nullptr;
    bool m_paging = false;
    bool m_scrollEnabled = true;
    bool m_bounces = true;
    bool m_alwaysBounceVertical = false;
    bool m_alwaysBounceHorizontal = false;
    bool m_showsHorizontal = true;
    bool m_showsVertical = true;
    bool m_scrollsToTop = true;
    double m_decelerationRate = ScrollPhysics::normalDeceleration;

    // Dragging.
    bool m_tracking = false;
    bool m_dragging = false;
    bool m_touchStoppedMotion = false;
    QPointF m_anchorScene;
    QPointF m_anchorOffset;
    struct Sample {
        double time;
        QPointF offset;
    };
    std::array<Sample, 8> m_samples {};
    int m_sampleCount = 0;

    // Motion after release.
    Mode m_mode = Mode::Idle;
    bool m_motionFromUser = false;
    ScrollPhysics m_x;
    ScrollPhysics m_y;
    double m_lastTick = 0.0;
    QPointF m_animFrom;
    QPointF m_animTo;
    double m_animBegin = 0.0;
    double m_animDuration = 0.0;
    QEasingCurve m_animEasing {QEasingCurve::OutCubic};
    int m_wheelSnapCall = 0;
};

} // namespace halvane
