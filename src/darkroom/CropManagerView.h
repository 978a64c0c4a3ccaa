#pragma once

#include "darkroom/CropCreateView.h"
#include "foundation/Util.h"
#include "platform/filters/CIContext.h"
#include "platform/image/Bitmap.h"
#include "platform/views/View.h"

#include <QImage>
#include <QPointer>

#include <memory>

namespace halvane {

struct Notification;

// The straightened photograph as the crop overlay shows it: the last frame
// rendered, drawn into the view's area. Frames are rendered off the main
// thread; the last one stays until the next arrives.
class CropPreviewView : public View {
    Q_OBJECT
public:
    explicit CropPreviewView(const QRectF& frame = {});
    void setFrameImage(const QImage& image);
    QImage frameImage() const { return m_image; }

protected:
    void draw(QPainter& painter, const QRectF& rect) override;

private:
    QImage m_image;
};

// The crop tool's overlay: the whole photograph on a dark ground,
// straightened by the angle being set, with the rectangle editor over it.
// Turning it: two fingers on a touch screen, a touchpad's rotation gesture,
// Ctrl + wheel (0.1 degree a notch, 1 with Shift), or a drag with the right
// button around the photograph's centre; R sets the angle back to 0. The
// arrow keys move the rectangle (Shift: by ten), Enter is OK, Escape cancel.
class CropManagerView : public View {
    Q_OBJECT
public:
    explicit CropManagerView(const QRectF& frame);
    ~CropManagerView() override;

    double getAngle() const { return m_angle; }
    // Also ends any rotation under way.
    void setAngle(double angle);
    CropRect getCropProcRect() const { return m_cropView->getCropProcRect(); }
    void setCropProcRect(const CropRect& rect) { m_cropView->setCropProcRect(rect); }
    void usePredefinedCropSize(int type, bool animate) { m_cropView->usePredefinedCropSize(type, animate); }
    int getPredefiniedCropSize() const { return m_cropView->getPredefiniedCropSize(); }

    // A rotation gesture: `rotation` is the turn since it began, in radians,
    // clockwise on screen. The shown angle follows; the crop layer gets it
    // when the gesture ends.
    void rotateImage(CropCreateView::GestureState state, double rotation);
    void changeCropSize(const Notification& notification);

    CropCreateView* cropView() const { return m_cropView; }
    CropPreviewView* glkView() const { return m_preview; }

    // ---- the rendering of frames (tests) ----
    // True from a request until the newest angle's frame is on screen.
    bool isRendering() const { return m_rendering; }
    int framesShown() const { return m_framesShown; }
    // The angle of the frame on screen.
    double shownAngle() const { return m_shownAngle; }
    // Whether the frame on screen was rendered off the main thread.
    bool lastFrameRenderedOffMainThread() const { return m_offMainThread; }

    bool scrollWheel(const WheelInput& input) override;

    // What a frame costs, off the main thread: the photograph fitted once to
    // the preview's pixels, then each angle straightened from that copy.
    static BitmapRef makeDisplayCopy(const CIImageRef& full, CIContext& context, Util::Size points, double scale);
    static BitmapRef renderStraightened(const BitmapRef& copy, double angle, CIContext& context);

    // Arrows nudge, R turns by the angle again, Escape and Enter are the
    // bar's cancel and OK; rotation gestures turn the photograph.
    bool acceptsKeys() const override { return true; }
    bool keyPressed(QKeyEvent* event) override;
    bool gestureEvent(QInputEvent* event) override;

protected:
    void resized(QSizeF old) override;

private:
    // Asks for a frame at the current angle; the newest request wins.
    void requestFrame();
    void startRender();
    void rotateByDragTo(CropCreateView::GestureState state, QPointF at);
    // A whole gesture at once (wheel notches, the R key).
    void rotateBy(double rotation);
    bool handleKey(QKeyEvent* event);

    View* m_background = nullptr;
    CropPreviewView* m_preview = nullptr;
    CropCreateView* m_cropView = nullptr;
    double m_angle = 0.0;
    double m_lastRotate = 0.0;

    // Rendering.
    CIImageRef m_fullNegative;
    // The screen's copy of the photograph: the first frame comes from it at
    // once, while the copy from the full resolution is being made.
    BitmapRef m_quickSource;
    BitmapRef m_displayCopy; // the negative at the preview's pixel size
    CIContextRef m_context;
    QSize m_pixels;
    double m_scale = 1.0;
    int m_requested = 0;
    bool m_rendering = false;
    bool m_renderRunning = false;
    int m_framesShown = 0;
    double m_shownAngle = 0.0;
    bool m_offMainThread = false;

    // Gestures of the desktop.
    double m_dragStartAngle = 0.0;
    double m_touchBaseAngle = 0.0;
    bool m_twoFingers = false;
    double m_nativeRotation = 0.0;
    bool m_native = false;

};

} // namespace halvane
