/*
 * Gives the journey test a private home folder with HOME and the XDG variables pointed into it,
 * copies sample photographs into it, and provides the loop and input helpers that drive the real
 * window. pumpUntil polls a condition under a wall-clock deadline, and run steps the manual
 * animation clock frame by frame. Mouse and wheel events go straight to the window's viewport
 * through sendEvent, at points found by converting view bounds with a null target. Before tapping,
 * tapView checks with the root view's hit test that the tap would reach the view. The pixel
 * helpers turn pictures into RGB32, collect per-pixel sums and divide by at least one pixel.
 */
#include "journey/JourneySupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/views/ManualAnimationClock.h"
#include "platform/views/View.h"
#include "platform/views/Window.h"

namespace halvane::journey {

// Overwrites HOME and the three XDG folders (the third setenv argument is 1), so the program
// started afterwards reads only folders inside the temporary directory. LANGUAGE is forced to
// English so that the test's checks of on-screen texts hold.
Home::Home()
{
    // m_dir is constructed before this body runs. Its path is converted to the local 8-bit
    // encoding that setenv takes, and the XDG folders are derived from it by appending a suffix.
    const QByteArray home = m_dir.path().toLocal8Bit();
    ::setenv("HOME", home.constData(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/data").constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").constData(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/cache").constData(), 1);
    ::setenv("LANGUAGE", "en", 1);
    // No configuration from the environment: no statistics host, no stock images.
    for (const char* name : {"HALVANE_SUPPORT_EMAIL", "HALVANE_STORE_URL", "HALVANE_STATISTICS_HOST",
                             "HALVANE_PIXABAY_HOST", "HALVANE_PIXABAY_KEY"})
        ::unsetenv(name);
    // Pictures and config are created first, because QFile::open cannot create the config folder
    // the user-dirs file goes into.
    QDir().mkpath(path("Pictures"));
    QDir().mkpath(path("config"));
    // The user-dirs file names $HOME/Pictures as the pictures folder, so a lookup of the XDG
    // pictures folder lands inside this temporary home. If the file cannot be opened, nothing is
    // written and no error is reported.
    QFile dirs(path("config/user-dirs.dirs"));
    if (dirs.open(QIODevice::WriteOnly))
        dirs.write("XDG_PICTURES_DIR=\"$HOME/Pictures\"\n");
}

QString Home::path(const QString& relative) const
{
    // An empty argument returns the home itself. Otherwise exactly one slash joins the two, e.g.
    // path("Pictures") gives "<home>/Pictures".
    return relative.isEmpty() ? m_dir.path() : m_dir.path() + QLatin1Char('/') + relative;
}

// Both copySamplePhotos and the test's byte comparison of the original read from this fixed
// folder.
QString samplesFolder() { return QStringLiteral("/usr/share/backgrounds/mate"); }

// Each library-relative name is copied from the same relative path under the samples folder. The
// first copy that fails returns an empty vector, so a partial copy is reported as none even though
// the earlier files stay on disk. QFile::copy also fails when the destination already exists.
std::vector<std::string> copySamplePhotos(const QString& pictures, const std::vector<std::string>& names)
{
    std::vector<std::string> copied;
    for (const std::string& name : names) {
        const QString relative = QString::fromStdString(name);
        const QString to = pictures + QLatin1Char('/') + relative;
        // Creates the album folder of the destination first, e.g. "<pictures>/nature" for
        // "nature/Dune.jpg".
        QDir().mkpath(QFileInfo(to).path());
        if (!QFile::copy(samplesFolder() + QLatin1Char('/') + relative, to))
            return {};
        copied.push_back(name);
    }
    return copied;
}

// Streams the whole file in binary mode into a string. If the file cannot be opened the result is
// empty rather than an error, so callers comparing bytes simply see a mismatch.
std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// done is called at least once per round and may have side effects; the test advances its clock
// inside it. Each round runs the event loop for at most 10 ms and then sleeps 1 ms, which lets
// worker threads post their results.
bool pumpUntil(const std::function<bool()>& done, double deadlineSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(deadlineSeconds);
    while (!done()) {
        // Once the deadline has passed, done is asked one last time, so a condition that became
        // true during the final pass still counts.
        if (std::chrono::steady_clock::now() > deadline)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void run(ManualAnimationClock& clock, double seconds)
{
    const double frame = 1.0 / 30.0;
    // The loop steps at 30 frames a second, about seconds × 30 frames, e.g. roughly 15 frames for
    // 0.5 s. Because t accumulates in floating point, the count can be one more.
    for (double t = 0; t < seconds; t += frame) {
        clock.advance(frame);
        // A 2 ms event pass after each frame lets the callbacks and posted work that the clock
        // step triggered run before the next frame.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
}

// Converts the bounds centre with a null target view, giving the coordinates that the viewport
// events and the root view's hit test use.
QPointF centreInWindow(const View* view) { return view->convertPointTo(view->bounds().center(), nullptr); }

QRectF rectInWindow(const View* view) { return view->convertRectTo(view->bounds(), nullptr); }

namespace {

// The event carries the position in viewport coordinates and a global position mapped from it.
// sendEvent delivers it synchronously, so the window has handled it before this returns.
void mouse(Window& window, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QWidget* vp = window.viewport();
    QMouseEvent e(type, at, vp->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
}

} // namespace

void press(Window& window, QPointF at, Qt::MouseButton button)
{
    // A press reports the pressed button as held, as Qt does for the button just pressed.
    mouse(window, QEvent::MouseButtonPress, at, button, button);
}

void release(Window& window, QPointF at, Qt::MouseButton button)
{
    // After a release no button is reported as held.
    mouse(window, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}

// Nothing is sent between press and release, so the window sees no movement and no drag.
void tapAt(Window& window, QPointF at)
{
    press(window, at);
    release(window, at);
}

bool reachable(Window& window, const View* view)
{
    // A hit on a subview of the view still counts, so a button whose label takes the hit is
    // reachable. A sibling or overlay drawn over the centre makes the view unreachable.
    View* hit = window.rootView()->hitTest(centreInWindow(view));
    return hit && (hit == view || hit->isDescendantOf(view));
}

// Fails without sending anything when the view is null or when another view would take the tap.
// When why is given, it receives the reason, naming the meta-object class of the view that would
// take the tap.
bool tapView(Window& window, const View* view, QString* why)
{
    if (!view) {
        if (why)
            *why = QStringLiteral("no such view");
        return false;
    }
    if (!reachable(window, view)) {
        if (why) {
            // The hit test is repeated here only to name the class that would take the tap.
            View* hit = window.rootView()->hitTest(centreInWindow(view));
            *why = QStringLiteral("a tap at (%1, %2) lands on %3, not on %4")
                       .arg(centreInWindow(view).x())
                       .arg(centreInWindow(view).y())
                       .arg(hit ? QString::fromLatin1(hit->metaObject()->className()) : QStringLiteral("nothing"),
                            QString::fromLatin1(view->metaObject()->className()));
        }
        return false;
    }
    tapAt(window, centreInWindow(view));
    return true;
}

// Sends one wheel event per notch, each with the standard vertical angle delta of 120 and no pixel
// delta. A negative count turns the other way and zero sends nothing, e.g. −2 sends two events of
// −120.
void wheelAt(Window& window, QPointF at, int notches, Qt::KeyboardModifiers modifiers)
{
    QWidget* vp = window.viewport();
    const int step = notches < 0 ? -120 : 120;
    for (int i = 0; i < std::abs(notches); ++i) {
        QWheelEvent e(at, vp->mapToGlobal(at), QPoint(), QPoint(0, step), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(vp, &e);
    }
}

// Each pass measures both rectangles again, because the strip moves after every notch, and stops
// as soon as the view lies horizontally inside the strip. Only the horizontal extent is checked.
// After 100 notches it gives up, e.g. when the view is wider than the strip or the strip does not
// move.
bool wheelIntoSight(Window& window, const View* strip, const View* view)
{
    for (int i = 0; i < 100; ++i) {
        const QRectF area = rectInWindow(strip);
        const QRectF box = rectInWindow(view);
        if (box.left() >= area.left() && box.right() <= area.right())
            return true;
        // A notch down moves the strip on to the right.
        wheelAt(window, area.center(), box.right() > area.right() ? -1 : 1);
    }
    return false;
}

// Breadth-first from root, with root itself tested first, so of two matching views the shallower
// one wins. The const_cast hands the caller a mutable pointer to the view found in the tree.
View* findView(const View* root, const std::function<bool(const View*)>& match)
{
    std::deque<const View*> todo{root};
    while (!todo.empty()) {
        const View* v = todo.front();
        todo.pop_front();
        if (match(v))
            return const_cast<View*>(v);
        for (const View* c : v->subviews())
            todo.push_back(c);
    }
    return nullptr;
}

// A null bitmap gives a null image. Each row's rowBytes bytes go into the scan line unchanged, so
// the bytes are read in RGBA8888 order as they stand.
QImage toImage(const BitmapRef& bitmap)
{
    if (!bitmap)
        return {};
    QImage image(bitmap->width(), bitmap->height(), QImage::Format_RGBA8888);
    for (int y = 0; y < bitmap->height(); ++y)
        std::memcpy(image.scanLine(y), bitmap->row(y), bitmap->rowBytes());
    return image;
}

QImage part(const QImage& shot, const QRectF& points)
{
    // The point rectangle is rounded outwards to whole pixels and clipped to the shot, which is
    // taken at one pixel per point. The result is converted to RGB32, as the statistics below
    // expect.
    return shot.copy(points.toAlignedRect().intersected(shot.rect())).convertToFormat(QImage::Format_RGB32);
}

// A null picture reports the maximum, 255, so every "less than" check fails. The expected picture
// is smoothly scaled to the shown one's size, ignoring aspect ratio. The sum runs over three
// channels and is divided by 3 × pixels, e.g. (10,20,30) against (13,20,24) gives (3+0+6)/3 = 3.
double difference(const QImage& shown, const QImage& expected)
{
    if (shown.isNull() || expected.isNull())
        return 255.0;
    const QImage a = shown.convertToFormat(QImage::Format_RGB32);
    const QImage b =
        expected.scaled(a.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(qRed(pa[x]) - qRed(pb[x])) + std::abs(qGreen(pa[x]) - qGreen(pb[x]))
                + std::abs(qBlue(pa[x]) - qBlue(pb[x]));
    }
    return sum / (3.0 * std::max(1, a.width() * a.height()));
}

double coarseDifference(const QImage& shown, const QImage& expected)
{
    if (shown.isNull() || expected.isNull())
        return 255.0;
    // Both pictures are shrunk to a quarter of the first's width and height, at least 1×1, e.g.
    // 400×300 is compared at 100×75. The expected picture then already has the target size when
    // difference scales it.
    const QSize small = (shown.size() / 4).expandedTo(QSize(1, 1));
    return difference(shown.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                      expected.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// Each channel is averaged over all pixels and truncated to an integer. An empty image gives
// black.
QColor meanColour(const QImage& image)
{
    const QImage a = image.convertToFormat(QImage::Format_RGB32);
    double r = 0, g = 0, b = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            r += qRed(p[x]), g += qGreen(p[x]), b += qBlue(p[x]);
    }
    const double n = std::max(1, a.width() * a.height());
    return QColor(int(r / n), int(g / n), int(b / n));
}

// Gives the population standard deviation of qGray luminance, computed as the mean of squares
// minus the squared mean. The clamp keeps sqrt away from tiny negatives caused by rounding. For
// example, half the pixels at 0 and half at 100 give a mean of 50 and a mean square of 5000, so
// the spread is sqrt(2500) = 50.
double spread(const QImage& image)
{
    const QImage a = image.convertToFormat(QImage::Format_RGB32);
    double sum = 0, squares = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const double l = qGray(p[x]);
            sum += l;
            squares += l * l;
        }
    }
    const double n = std::max(1, a.width() * a.height());
    return std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n)));
}

namespace {
// Returns the largest gap between two channels, e.g. (200, 150, 120) gives max(50, 30, 80) = 80.
// Any grey gives 0.
double chromaOf(int r, int g, int b) { return std::max({std::abs(r - g), std::abs(g - b), std::abs(r - b)}); }
} // namespace

// Averages the per-pixel chroma over the whole image; an empty image gives 0.
double chroma(const QImage& image)
{
    const QImage a = image.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            sum += chromaOf(qRed(p[x]), qGreen(p[x]), qBlue(p[x]));
    }
    return sum / std::max(1, a.width() * a.height());
}

// A null bitmap reports 255, so a test for a grey picture fails. The first three bytes of each
// pixel are taken as the channels.
double chroma(const BitmapRef& bitmap)
{
    if (!bitmap)
        return 255.0;
    double sum = 0;
    for (int y = 0; y < bitmap->height(); ++y)
        for (int x = 0; x < bitmap->width(); ++x) {
            const uint8_t* p = bitmap->pixel(x, y);
            sum += chromaOf(p[0], p[1], p[2]);
        }
    return sum / std::max(1, bitmap->width() * bitmap->height());
}

// A pixel counts only when all three channels are within tolerance, inclusive. For example, with
// colour (100,100,100) and tolerance 10, (110,95,100) counts and (111,100,100) does not.
int countNear(const QImage& image, const QColor& colour, int tolerance)
{
    const QImage a = image.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(qRed(p[x]) - colour.red()) <= tolerance && std::abs(qGreen(p[x]) - colour.green()) <= tolerance
                && std::abs(qBlue(p[x]) - colour.blue()) <= tolerance)
                ++n;
    }
    return n;
}

// Returns −1 for a null bitmap or for different sizes, so callers requiring "more than" some count
// fail. A pixel counts when any of its first three bytes differs by strictly more than threshold.
int changedPixels(const BitmapRef& a, const BitmapRef& b, int threshold)
{
    if (!a || !b || a->width() != b->width() || a->height() != b->height())
        return -1;
    int n = 0;
    for (int y = 0; y < a->height(); ++y)
        for (int x = 0; x < a->width(); ++x) {
            const uint8_t* p = a->pixel(x, y);
            const uint8_t* q = b->pixel(x, y);
            if (std::abs(p[0] - q[0]) > threshold || std::abs(p[1] - q[1]) > threshold
                || std::abs(p[2] - q[2]) > threshold)
                ++n;
        }
    return n;
}

bool samePixels(const BitmapRef& a, const BitmapRef& b)
{
    // The sizes must match before the memcmp, so byteCount bytes are read from buffers of the same
    // dimensions. The bytes must be identical, alpha included.
    return a && b && a->width() == b->width() && a->height() == b->height()
        && std::memcmp(a->data(), b->data(), a->byteCount()) == 0;
}

} // namespace halvane::journey
