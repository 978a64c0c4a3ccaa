#pragma once

// Helpers of the darkroom screen's tests (the screen, saving and the chooser).

#include <QPointF>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "darkroom/DarkroomView.h"
#include "platform/image/Bitmap.h"
#include "platform/views/View.h"
#include "widgets/Popup.h"

namespace halvane {
class PhotoLibrary;
class Window;
}

namespace halvane::screentest {

// Runs the event loop (the background renderer and development hand their
// results back through it) until the condition holds or the time is up.
bool pumpUntil(const std::function<bool()>& done, double timeoutSeconds = 20.0);
void pumpFor(double seconds);

// Real Qt mouse events on the window's viewport, at window points.
void pressAt(Window& window, QPointF at);
void moveAt(Window& window, QPointF to);
void releaseAt(Window& window, QPointF at);
void tapAt(Window& window, QPointF at);

// A picture with something in it: colours rising across and down.
BitmapRef gradient(int width, int height);
bool samePixels(const BitmapRef& a, const BitmapRef& b);
// Writes a JPEG (quality 0.95) or PNG of the picture.
void writePicture(const std::string& path, const BitmapRef& picture, bool jpeg);
std::vector<std::string> filesIn(const std::string& folder);

// A home of its own with settings, caches and a photo library in a temporary
// folder, access granted, saved copies going to the library's album; the
// film catalogue loaded from the build's resources, Qt's dispatch installed.
class TempHome {
public:
    TempHome();
    ~TempHome();
    std::string path(const std::string& relative = {}) const;
    std::string libraryRoot() const { return path("Pictures"); }
    PhotoLibrary& library() { return *library_; }
    const std::shared_ptr<PhotoLibrary>& sharedLibrary() { return library_; }

private:
    QTemporaryDir dir_;
    std::shared_ptr<PhotoLibrary> library_;
};

// The screen a darkroom is opened from; counts the darkroom's leavings.
class DarkroomOpener : public View, public DarkroomParent {
public:
    explicit DarkroomOpener(const QRectF& frame) : View(frame) {}
    bool answersExitDarkroomAndShowPhotoAlbum() const override { return true; }
    void exitDarkroomAndShowPhotoAlbum() override { ++exits; }
    int exits = 0;
};

// Until the background renderer has shown the darkroom's stack as it is now.
bool settleDarkroom(DarkroomView& darkroom);
// After a case: the layer engine emptied and its renderer finished, so the
// next case starts from nothing.
void resetLayerEngine();

// Catches every question posted to "showPopupAndReturnAnswer".
class PopupCatcher {
public:
    PopupCatcher();
    ~PopupCatcher();
    const std::vector<PopupRef>& popups() const { return popups_; }
    PopupRef last() const { return popups_.empty() ? nullptr : popups_.back(); }
    void clear() { popups_.clear(); }

private:
    std::vector<PopupRef> popups_;
};

// Once per test program: Qt's dispatch, resources and films.
void installProgramServices();

} // namespace halvane::screentest
