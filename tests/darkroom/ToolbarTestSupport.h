#pragma once

// The toolbar host on a real window, inside a small screen that records what
// the host asks of it, over a photograph rendered by the layer engine.

#include <QPointF>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/image/Bitmap.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/View.h"
#include "platform/views/Window.h"

class QKeyEvent;

namespace halvane {
class DarkroomImageView;
class DarkroomToolbarView;
class ImageDisplay;
class LayerEngine;
}

namespace halvane::toolbartest {

// The screen under the host: the operations the host calls, recorded by name.
class RecordingScreen : public View {
public:
    explicit RecordingScreen(const QRectF& frame) : View(frame) {}

    void positionImageInMiddleOfPhoneWithAnimation(bool animated)
    {
        record(animated ? "position:animated" : "position");
    }
    void updateImageViewWithNewSizeDueToCrop() { record("updateImageViewWithNewSizeDueToCrop"); }
    void showCropView() { record("showCropView"); }
    void hideCropView() { record("hideCropView"); }
    void hideButtonsInTop() { record("hideButtonsInTop"); }
    void showButtonsInTop() { record("showButtonsInTop"); }
    void removeBlurredSavingView() { record("removeBlurredSavingView"); }
    void saveImageToDestination(int destination) { record("save:" + std::to_string(destination)); }
    BitmapRef getOriginalImage() const { return original; }
    bool canImageBeSavedAsModifiedImage() const { return modifiable; }

    // Touches that reached the screen itself (through the host).
    void touchesBegan(const Touch&) override { ++touches; }

    std::vector<std::string> calls;
    BitmapRef original;
    bool modifiable = false;
    int touches = 0;

private:
    void record(const std::string& call) { calls.push_back(call); }
};

// The safe-area inset the tests run with.
constexpr double kInset = 34.0;

// Once per program: Qt's dispatch for the background renderer, the films.
void installServices();

// Runs the event loop until the condition holds or the time is up.
bool pumpUntil(const std::function<bool()>& done, double timeoutSeconds = 20.0);

// A picture with something in it: colours rising across and down.
BitmapRef gradient(int width, int height);
bool samePixels(const BitmapRef& a, const BitmapRef& b);

// The window, the screen, the photograph and the host; the process-wide
// layer engine holds the photograph and renders through the background
// renderer into the photograph's view.
struct ToolbarScene {
    ToolbarScene();
    ~ToolbarScene();

    // The point of a view's centre (or a point in it) in window points.
    QPointF inWindow(const View* view) const;
    QPointF inWindow(const View* view, QPointF local) const;
    void tap(QPointF at);
    void tap(const View* view) { tap(inWindow(view)); }
    // The mouse's steps one by one (the left button held in between).
    void press(QPointF at);
    void moveTo(QPointF to);
    void release(QPointF at);
    // A drag in steps on the test clock.
    void drag(QPointF from, QPointF to, int steps = 6);
    // Lets every running animation finish.
    void settle() { clock.advance(1.0); }
    // Waits for the newest render to be on screen.
    bool waitForPicture();
    // What the photograph's view shows now.
    BitmapRef shown() const;
    bool key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The same stack rendered in place by an engine of its own.
    BitmapRef headlessRender() const;

    ManualAnimationClock clock;
    Window window;
    RecordingScreen* screen = nullptr;
    DarkroomImageView* imageView = nullptr;
    DarkroomToolbarView* host = nullptr;
    std::shared_ptr<ImageDisplay> display;
    BitmapRef photo;
};

} // namespace halvane::toolbartest
