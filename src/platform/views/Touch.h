#pragma once

#include <QPointF>
#include <Qt>

namespace halvane {

class View;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// One finger (or the mouse) from press to release, in window points.
struct Touch {
    int id = 0;
    QPointF scenePosition;
    QPointF previousScenePosition;
    QPointF startScenePosition;
    double timestamp = 0.0; // seconds on the animation clock
    double previousTimestamp = 0.0;
    double startTimestamp = 0.0;
    Qt::MouseButton button = Qt::LeftButton;
    Qt::KeyboardModifiers modifiers;

    // Positions in a view's own (bounds) coordinates; nullptr = the window.
    QPointF location(const View* in) const;
    QPointF previousLocation(const View* in) const;
    QPointF startLocation(const View* in) const;
};

// A wheel or touchpad scroll, in points the content should travel: positive
// y scrolls down (the content offset grows).
struct WheelInput {
    QPointF scenePosition;
    QPointF delta;
    Qt::KeyboardModifiers modifiers;
    bool fromTouchpad = false; // precise deltas, many small steps
};

} // namespace halvane
