#pragma once

#include <QPointF>
#include <Qt>

namespace halvane {
class ManualAnimationClock;
class Window;
}

namespace halvane::test {

// Real Qt mouse and wheel events sent to the window's viewport, at window
// points.
void press(Window& window, QPointF at, Qt::MouseButton button = Qt::LeftButton);
void move(Window& window, QPointF to);
void release(Window& window, QPointF at, Qt::MouseButton button = Qt::LeftButton);
void tap(Window& window, QPointF at);
void wheel(Window& window, QPointF at, QPoint angleDelta, Qt::KeyboardModifiers mods = Qt::NoModifier);

// A drag in `steps` equal moves spread over `seconds` of the clock; the
// finger then rests `rest` seconds before it lifts.
void drag(Window& window, ManualAnimationClock& clock, QPointF from, QPointF to, int steps, double seconds,
    double rest = 0.0);

} // namespace halvane::test
