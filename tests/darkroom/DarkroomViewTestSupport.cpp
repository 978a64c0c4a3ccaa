/*
 * Helpers for screen tests that drive Qt by hand. The pump functions run the event loop until a
 * condition holds or a deadline passes, and the mouse helpers send real press, move and release
 * events to a window's viewport. TempHome points HOME and the XDG folders at a temporary directory
 * before it reloads settings, grants library access to a folder inside it, and installs a photo
 * library there. settleDarkroom and resetLayerEngine wait on the renderer's busy flags so that
 * each case starts and ends in a still state.
 */
#include "darkroom/DarkroomViewTestSupport.h"

#include <QApplication>
#include <QMouseEvent>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "darkroom/DarkroomImageView.h"
#include "film/FilmEngine.h"
#include "layers/DarkroomRenderer.h"
#include "layers/LayerEngine.h"
#include "foundation/Settings.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/SavedPhotosAlbum.h"
#include "platform/image/ImageCodec.h"
#include "platform/photos/LibraryAuthorization.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/qt/QtDispatch.h"
#include "platform/views/Window.h"
#include "print/save/PhotoAlbumSaver.h"

namespace halvane::screentest {

bool pumpUntil(const std::function<bool()>& done, double timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (!done()) {
        // Past the deadline the condition is asked once more, so a result that arrived during the
        // last sleep still counts as a success.
        if (std::chrono::steady_clock::now() > deadline) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void pumpFor(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

namespace {
void sendMouse(Window& window, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
    QWidget* vp = window.viewport();
    // The button that caused the event is always the left one, and `held` gives the buttons still
    // down after it. A release therefore passes NoButton.
    QMouseEvent e(type, at, vp->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
}
} // namespace

void pressAt(Window& window, QPointF at) { sendMouse(window, QEvent::MouseButtonPress, at, Qt::LeftButton); }
void moveAt(Window& window, QPointF to) { sendMouse(window, QEvent::MouseMove, to, Qt::LeftButton); }
void releaseAt(Window& window, QPointF at) { sendMouse(window, QEvent::MouseButtonRelease, at, Qt::NoButton); }
void tapAt(Window& window, QPointF at) {
    pressAt(window, at);
    releaseAt(window, at);
}

BitmapRef gradient(int width, int height) {
    // The pixels start uninitialised, so every byte is written below, including alpha.
    auto bitmap = Bitmap::createUninitialized(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = bitmap->pixel(x, y);
            // With width 100, x = 50 gives 127. The red channel rises across and the green channel
            // rises down, so both stay below 255.
            p[0] = uint8_t(x * 255 / width);
            p[1] = uint8_t(y * 255 / height);
            // The blue channel varies between 60 and 156 along the diagonals, so neighbouring rows
            // differ as well.
            p[2] = uint8_t(60 + (x + y) % 97);
            p[3] = 255;
        }
    return bitmap;
}

bool samePixels(const BitmapRef& a, const BitmapRef& b) {
    return a && b && a->width() == b->width() && a->height() == b->height() &&
           std::equal(a->data(), a->data() + a->byteCount(), b->data());
}

void writePicture(const std::string& path, const BitmapRef& picture, bool jpeg) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    auto bytes = encodeImage(*picture, jpeg ? ImageFormat::Jpeg : ImageFormat::Png, 0.95);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // If encoding fails, an empty file is still created at the path.
    out << bytes.value_or("");
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code overload makes a missing or unreadable folder give an empty list instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    return names;
}

TempHome::TempHome() {
    const std::string home = dir_.path().toStdString();
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    // The environment has to be in place before settings are reloaded, so that they are read from
    // the new home.
    Paths::setDocumentsFolder("");
    Settings::reloadInstanceForTesting();
    std::filesystem::create_directories(libraryRoot());

    const std::string root = libraryRoot();
    LibraryAuthorization::reset();
    // The scripted prompt answers the access request by choosing the library folder. It is cleared
    // again once access has been granted, so later requests are not answered automatically.
    LibraryAuthorization::setPrompt([root](auto reply) { reply({LibraryAccessAnswer::Choice::ChooseFolder, root}); });
    bool granted = false;
    LibraryAuthorization::requestAuthorization([&](AuthorizationStatus) { granted = true; });
    // The grant is delivered through the event loop, so the loop is pumped for up to five seconds.
    pumpUntil([&] { return granted; }, 5.0);
    LibraryAuthorization::setPrompt({});

    library_ = std::make_shared<PhotoLibrary>(root);
    PhotoAlbumSaver::installLibraryAlbum(library_);
}

TempHome::~TempHome() {
    // The album writer is detached first, and the library's worker is allowed to finish before the
    // library is dropped, so no queued save touches a released library.
    SavedPhotosAlbum::setWriter({});
    library_->waitForWorker();
    library_.reset();
    Paths::setDocumentsFolder("");
}

std::string TempHome::path(const std::string& relative) const {
    const std::string base = dir_.path().toStdString();
    return relative.empty() ? base : base + "/" + relative;
}

PopupCatcher::PopupCatcher() {
    NotificationCenter::defaultCenter().addObserver(this, "showPopupAndReturnAnswer", [this](const Notification& n) {
        // Only notifications whose object holds a PopupRef are recorded. Any others posted under
        // that name are ignored.
        if (const auto* popup = std::any_cast<PopupRef>(&n.object)) popups_.push_back(*popup);
    });
}

PopupCatcher::~PopupCatcher() { NotificationCenter::defaultCenter().removeObserver(this); }

void installProgramServices() {
    static bool done = false;
    // A static flag keeps the dispatch backend and the film catalogue to a single installation per
    // process, however many cases call this.
    if (done) return;
    done = true;
    QtDispatchBackend::install();
    FilmEngine::getInstance().loadAndInitAllFilms();
}

bool settleDarkroom(DarkroomView& darkroom) {
    LayerEngine& engine = LayerEngine::getInstance();
    return pumpUntil([&] {
        // A darkroom with a view but no picture yet does not count as settled. A missing renderer
        // counts as idle.
        return darkroom.imageView() && !darkroom.imageView()->isBusy() &&
               (!engine.getRenderer() || !engine.getRenderer()->isBusy()) && darkroom.imageView()->pictureCount() > 0;
    });
}

void resetLayerEngine() {
    LayerEngine::getInstance().resetEverything();
    // The reset can leave a render in flight, so the loop waits until the renderer is gone or
    // idle.
    pumpUntil([] {
        auto renderer = LayerEngine::getInstance().getRenderer();
        return !renderer || !renderer->isBusy();
    });
}

} // namespace halvane::screentest
