#pragma once

// Helpers of the journey through the whole program: a home of its own with a
// demo library of sample photographs, synthetic input on the real window, the
// event loop and the test clock, and what the screenshots are checked with.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

#include "platform/image/Bitmap.h"

namespace halvane {
class ManualAnimationClock;
class View;
class Window;
} // namespace halvane

namespace halvane::journey {

// HOME and the XDG folders in a temporary folder, set before the program
// reads any of them; nothing of the user's is touched.
class Home {
public:
    Home();
    QString path(const QString& relative = {}) const;
    QString pictures() const { return path(QStringLiteral("Pictures")); }

private:
    QTemporaryDir m_dir;
};

// A demo library as tools/run-sample.sh makes it: the sample photographs
// copied into albums of the Pictures folder. Returns the library-relative
// names copied ("nature/Dune.jpg"), or none when the samples are missing.
std::vector<std::string> copySamplePhotos(const QString& pictures, const std::vector<std::string>& names);
QString samplesFolder();

std::string readBytes(const std::string& path);

// ---- the event loop and the clock ----

// Runs the event loop (renders, decodes and developments hand their results
// back through it) until the condition holds; the deadline is a safety net.
bool pumpUntil(const std::function<bool()>& done, double deadlineSeconds = 30.0);
// Moves the test clock on in frames, letting posted work run between them.
void run(ManualAnimationClock& clock, double seconds);

// ---- input, as a mouse user gives it ----

QPointF centreInWindow(const View* view);
QRectF rectInWindow(const View* view);
void press(Window& window, QPointF at, Qt::MouseButton button = Qt::LeftButton);
void release(Window& window, QPointF at, Qt::MouseButton button = Qt::LeftButton);
void tapAt(Window& window, QPointF at);
// Taps the middle of the view where it is drawn now; fails the test when
// something else would take the tap.
bool tapView(Window& window, const View* view, QString* why = nullptr);
void wheelAt(Window& window, QPointF at, int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Turns the wheel over a sideways strip until the view lies wholly inside
// it, as a hand brings a box into sight. False when it never does.
bool wheelIntoSight(Window& window, const View* strip, const View* view);
// True when a tap on the view's middle reaches it.
bool reachable(Window& window, const View* view);

// The first view of the class in the window's tree, breadth first.
View* findView(const View* root, const std::function<bool(const View*)>& match);
template<class T>
T* find(const View* root)
{
    return static_cast<T*>(findView(root, [](const View* v) { return dynamic_cast<const T*>(v) != nullptr; }));
}

// ---- pixels ----

QImage toImage(const BitmapRef& bitmap);
// The part of a screenshot (1 pixel a point) under a rectangle of points.
QImage part(const QImage& shot, const QRectF& points);
// Mean absolute difference per channel, 0..255, of two pictures after the
// second is scaled to the first's size.
double difference(const QImage& shown, const QImage& expected);
// The same after both are shrunk to a quarter of the first's size, so the
// half-pixel shifts of drawing at fractional positions do not count.
double coarseDifference(const QImage& shown, const QImage& expected);
QColor meanColour(const QImage& image);
// Standard deviation of the luminance: a flat area is near 0.
double spread(const QImage& image);
// Mean of max(|r-g|, |g-b|, |r-b|): 0 for a grey picture.
double chroma(const QImage& image);
// Pixels within `tolerance` of the colour on every channel.
int countNear(const QImage& image, const QColor& colour, int tolerance);
double chroma(const BitmapRef& bitmap);
// Pixels of two pictures of one size that differ by more than `threshold` on
// some channel.
int changedPixels(const BitmapRef& a, const BitmapRef& b, int threshold);
bool samePixels(const BitmapRef& a, const BitmapRef& b);

} // namespace halvane::journey
