/*
 * Shared helpers for the photo-browser tests. waitUntil pumps the Qt event loop until a condition
 * holds. tapAt, wheelAt and pressKey send synthetic input to a real window. colourOfPhoto gives
 * each generated photograph a colour that sameColour can recognise in a thumbnail.
 * TemporaryLibrary grants access to a Pictures folder in an isolated home before building a
 * PhotoLibrary and an ImageManager on it, and its destructor waits for image work before tearing
 * them down.
 */
#include "PhotoBrowserSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QWheelEvent>
#include <filesystem>
#include <sys/time.h>

#include "platform/photos/LibraryAuthorization.h"
#include "platform/views/Window.h"

namespace halvane::test {

// Each round processes events for up to 5 ms, delivers posted events and sleeps 1 ms. When the
// deadline passes it returns done() once more, so a condition met in the final round still counts.
// The deadline is in seconds and is compared in milliseconds, so the default of 10 means 10,000
// ms.
bool waitUntil(const std::function<bool()>& done, double deadlineSeconds) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > deadlineSeconds * 1000) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents();
        QThread::msleep(1);
    }
    return true;
}

namespace {

// The event's button is always LeftButton; only the held-buttons state varies. Global coordinates
// come from mapping the viewport point.
void mouse(Window& window, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
    QWidget* vp = window.viewport();
    QMouseEvent e(type, at, vp->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
}

} // namespace

// A press and a release at the same point, with no move in between.
void tapAt(Window& window, QPointF at) {
    mouse(window, QEvent::MouseButtonPress, at, Qt::LeftButton);
    mouse(window, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// Only the vertical angle delta is set, and the pixel delta is empty. The tests pass negative
// values such as -120 and expect the content offset to grow.
void wheelAt(Window& window, QPointF at, int angleDeltaY) {
    QWidget* vp = window.viewport();
    QWheelEvent e(at, vp->mapToGlobal(at), QPoint(), QPoint(0, angleDeltaY), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(vp, &e);
}

// Key events go to the window itself, not to its viewport as mouse and wheel events do.
void pressKey(Window& window, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(&window, &release);
}

// The %200 + 40 step keeps each channel in 40..239. For example, n = 1 gives (93, 137, 40). Blue
// uses integer division, so it only changes every seven numbers.
QColor colourOfPhoto(int n) { return QColor((n * 53) % 200 + 40, (n * 97) % 200 + 40, (n / 7 * 31) % 200 + 40); }

// Alpha is ignored. Every colour channel must differ by no more than the tolerance.
bool sameColour(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Access is granted before the library is built on the folder. Thumbnails go under the home's
// .cache folder, so each TemporaryLibrary has a cache of its own.
TemporaryLibrary::TemporaryLibrary() {
    m_root = m_home.path().toStdString() + "/Pictures";
    std::filesystem::create_directories(m_root);
    grantLibrary(m_root);
    m_library = std::make_shared<PhotoLibrary>(m_root);
    m_library->setCoalescingInterval(20);
    m_images = std::make_unique<ImageManager>(*m_library, ThumbnailCache(m_home.path().toStdString() + "/.cache/thumbnails"));
}

// Pending image work finishes first. The ImageManager is then destroyed before the library it was
// built on. Clearing the prompt keeps later authorization requests from receiving this library's
// answer.
TemporaryLibrary::~TemporaryLibrary() {
    m_images->waitForDone();
    m_images.reset();
    m_library.reset();
    LibraryAuthorization::setPrompt({});
}

namespace {

// Sets both access and modification time to whole seconds. The result of utimes is not checked.
void setTime(const std::string& path, long seconds) {
    const long base = 1577836800; // 2020-01-01
    struct timeval times[2];
    times[0].tv_sec = times[1].tv_sec = base + seconds;
    times[0].tv_usec = times[1].tv_usec = 0;
    ::utimes(path.c_str(), times);
}

} // namespace

// A leading '/' means the path is used as given; otherwise it is placed under the library root.
// Missing parent folders are created.
void TemporaryLibrary::addPhoto(const std::string& relative, int n, int width, int height, long seconds) {
    const std::string path = relative.front() == '/' ? relative : at(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colourOfPhoto(n));
    // Written beside and moved in, as a file manager's copy ends.
    const QString temporary = QString::fromStdString(path) + QStringLiteral(".part");
    image.save(temporary, "JPEG", 95);
    setTime(temporary.toStdString(), seconds);
    // The file times set on the .part file travel with the rename.
    std::filesystem::rename(temporary.toStdString(), path);
}

// Unlike addPhoto, the bytes are written straight to their final name, and the path is always
// placed under the root. An empty string makes an empty file.
void TemporaryLibrary::addBytes(const std::string& relative, const std::string& bytes, long seconds) {
    const std::string path = at(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    QFile file(QString::fromStdString(path));
    file.open(QIODevice::WriteOnly);
    file.write(bytes.data(), qint64(bytes.size()));
    file.close();
    setTime(path, seconds);
}

// From now on, the installed prompt replies at once with this choice and folder. The int is cast
// directly to the Choice enum.
void TemporaryLibrary::answerLibrary(int choice, const std::string& folder) {
    LibraryAuthorization::setPrompt([choice, folder](std::function<void(LibraryAccessAnswer)> reply) {
        LibraryAccessAnswer answer;
        answer.choice = LibraryAccessAnswer::Choice(choice);
        answer.folder = folder;
        reply(answer);
    });
}

// Resets authorization, answers the prompt with this folder, then waits for the request to
// complete. It removes the prompt afterwards, so later requests are not answered automatically.
// The result of waitUntil is not checked.
void TemporaryLibrary::grantLibrary(const std::string& folder) {
    LibraryAuthorization::reset();
    answerLibrary(int(LibraryAccessAnswer::Choice::ChooseFolder), folder);
    bool done = false;
    LibraryAuthorization::requestAuthorization([&](AuthorizationStatus) { done = true; });
    waitUntil([&] { return done; });
    LibraryAuthorization::setPrompt({});
}

} // namespace halvane::test
