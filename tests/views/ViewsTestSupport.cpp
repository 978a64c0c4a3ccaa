/*
 * Builds QMouseEvent and QWheelEvent objects and delivers them to the window's viewport widget
 * with QApplication::sendEvent. Delivery therefore finishes before each helper returns. A
 * file-level button mask carries pressed buttons from press through move to release, so move
 * events report the button held down. drag paces its moves with the ManualAnimationClock so that
 * time-based behaviour sees real intervals.
 */
#include "ViewsTestSupport.h"

#include "platform/views/ManualAnimationClock.h"
#include "platform/views/Window.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

namespace halvane::test {

namespace {
// This mask is shared by every call. A press with no matching release leaves a button held for
// later events in the same process.
Qt::MouseButtons held;

void send(Window& window, QEvent::Type type, QPointF at, Qt::MouseButton button)
{
    QWidget* vp = window.viewport();
    QMouseEvent e(type, at, vp->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
}
} // namespace

void press(Window& window, QPointF at, Qt::MouseButton button)
{
    // The button joins the mask before the press is sent, and release removes it before sending,
    // so each event reports the buttons held after it.
    held |= button;
    send(window, QEvent::MouseButtonPress, at, button);
}

void move(Window& window, QPointF to)
{
    send(window, QEvent::MouseMove, to, Qt::NoButton);
}

void release(Window& window, QPointF at, Qt::MouseButton button)
{
    held &= ~Qt::MouseButtons(button);
    send(window, QEvent::MouseButtonRelease, at, button);
}

void tap(Window& window, QPointF at)
{
    press(window, at);
    release(window, at);
}

void wheel(Window& window, QPointF at, QPoint angleDelta, Qt::KeyboardModifiers mods)
{
    QWidget* vp = window.viewport();
    QWheelEvent e(at, vp->mapToGlobal(at), QPoint(), angleDelta, Qt::NoButton, mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(vp, &e);
}

void drag(Window& window, ManualAnimationClock& clock, QPointF from, QPointF to, int steps, double seconds,
    double rest)
{
    press(window, from);
    // Counting from 1 to steps makes the last move land exactly on `to`, and the clock advances
    // before each move. For example, steps = 4 over 0.2 s gives a move every 0.05 s at 25%, 50%,
    // 75% and 100% of the way.
    for (int i = 1; i <= steps; ++i) {
        clock.advance(seconds / steps);
        move(window, from + (to - from) * (double(i) / steps));
    }
    if (rest > 0.0)
        clock.advance(rest);
    release(window, to);
}

} // namespace halvane::test
