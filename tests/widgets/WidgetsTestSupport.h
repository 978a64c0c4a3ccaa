#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <Qt>

namespace halvane {
class Window;
}

namespace halvane::test {

// Real Qt mouse events sent to the window's viewport, at window points.
void press(Window& window, QPointF at);
void release(Window& window, QPointF at);
void tap(Window& window, QPointF at);

// The colour at a point of a grabbed picture, in points.
QColor pixelAt(const QImage& image, double x, double y);
bool near(const QColor& a, const QColor& b, int tolerance = 10);

} // namespace halvane::test
