/*
 * Drives a Window with real left-button mouse events sent to its viewport, and reads grabbed
 * pictures by point. press holds the left button, release sends the same button with none held,
 * and tap sends both at one place. near compares colours channel by channel, alpha included.
 */
#include "WidgetsTestSupport.h"

#include "platform/views/Window.h"

#include <QApplication>
#include <QMouseEvent>

#include <cstdlib>

namespace halvane::test {

namespace {
void send(Window& window, QEvent::Type type, QPointF at, Qt::MouseButtons held)
{
    QWidget* vp = window.viewport();
    // The global position comes from mapping the point through the viewport. The button is the
    // left button in every case; only the set of held buttons differs.
    QMouseEvent e(type, at, vp->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
}
} // namespace

void press(Window& window, QPointF at)
{
    send(window, QEvent::MouseButtonPress, at, Qt::LeftButton);
}

void release(Window& window, QPointF at)
{
    send(window, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

void tap(Window& window, QPointF at)
{
    press(window, at);
    release(window, at);
}

QColor pixelAt(const QImage& image, double x, double y)
{
    const double s = image.devicePixelRatio();
    // Points are multiplied by the device pixel ratio and truncated: point 207,62 at ratio 2 reads
    // pixel 414,124.
    return image.pixelColor(int(x * s), int(y * s));
}

bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

} // namespace halvane::test
