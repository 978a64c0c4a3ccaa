/*
 * The crop overlay: a dark background, a preview of the photograph straightened by the current
 * angle, and the crop rectangle editor laid over it. Every way of turning the photograph
 * (ctrl-wheel, the R key, right-button drags, trackpad rotate gestures, two-finger touches) ends
 * in rotateImage, which changes m_angle, asks for a frame, and writes the angle to the working
 * crop layer only when the gesture ends. Frames are rendered on the render queue with one render
 * in flight at a time; requests made meanwhile collapse into a single follow-up at the newest
 * angle. The photograph fitted to the preview is cached after a render and dropped on resize.
 */
#include "darkroom/CropManagerView.h"
#include "foundation/NotificationNames.h"

#include "darkroom/CropToolbarButtons.h"
#include "darkroom/DarkroomToolbarView.h"
#include "darkroom/DarkroomView.h"
#include "foundation/Util.h"
#include "layers/LayerEngine.h"
#include "platform/qt/QtDispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/filters/CIFilter.h"
#include "platform/views/Window.h"
#include "widgets/WidgetImages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QTouchEvent>

#include <cmath>
#include <numbers>

namespace halvane {

namespace {

// Multiplies degrees into the radians that the angle and the straighten filter use.
constexpr double kDegree = std::numbers::pi / 180.0;

// Null when there is no working layer or it is not a crop layer, so every caller checks before
// writing.
std::shared_ptr<DarkroomCropLayer> workingCropLayer()
{
    return std::dynamic_pointer_cast<DarkroomCropLayer>(LayerEngine::getInstance().getCurrentWorkingLayer());
}

} // namespace

// The photograph fitted to the preview's pixels, made once per overlay.
BitmapRef CropManagerView::makeDisplayCopy(const CIImageRef& full, CIContext& context, Util::Size points, double scale)
{
    if (!full)
        return nullptr;
    // The image's own bitmap is preferred; only an image without one is rendered through the
    // context.
    BitmapRef source = full->sourceBitmap();
    if (!source)
        source = context.createCGImage(full);
    return LayerEngine::fitIntoBox(source, points, scale);
}

BitmapRef CropManagerView::renderStraightened(const BitmapRef& copy, double angle, CIContext& context)
{
    CIImageRef input = CIImage::imageWithCGImage(copy);
    CIFilterRef filter = CIFilter::filterWithName("CIStraightenFilter");
    // Null when either the input or the filter cannot be made, and the caller then shows nothing
    // new.
    if (!input || !filter)
        return nullptr;
    filter->setValue(input, "inputImage");
    filter->setValue(float(angle), "inputAngle");
    // Cropped to the input's extent, so the straightened frame keeps the copy's size instead of
    // growing with the turn.
    return context.createCGImage(filter->outputImage(), input->extent());
}

// ---- the preview ------------------------------------------------------------------------

CropPreviewView::CropPreviewView(const QRectF& frame)
    : View(frame)
{
    // The preview only shows frames; input goes to the editor above it.
    setUserInteractionEnabled(false);
}

void CropPreviewView::setFrameImage(const QImage& image)
{
    m_image = image;
    update();
}

void CropPreviewView::draw(QPainter& painter, const QRectF&)
{
    // Until the first frame arrives only the background shows.
    if (m_image.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(bounds(), m_image);
}

// ---- the overlay ------------------------------------------------------------------------

CropManagerView::CropManagerView(const QRectF& frame)
    : View(frame)
{
    const double W = width();
    const double H = height();
    // The preview fits into the height less this inset and sits inset/2 lower, so it fills the
    // space below the inset.
    const double inset = Util::adjustForiPhoneX();

    auto background = std::make_unique<View>(bounds());
    background->setBackgroundColor(QColor::fromRgbF(0.1725, 0.1725, 0.1725));
    background->setUserInteractionEnabled(false);
    m_background = addSubview(std::move(background));

    LayerEngine& engine = LayerEngine::getInstance();
    m_fullNegative = engine.getFullNegative();
    // A negative distinct from the full one serves as a quick low-cost source for the first frame.
    if (const CIImageRef& negative = engine.getNegative(); negative && negative != m_fullNegative)
        m_quickSource = negative->sourceBitmap();
    Util::Size size {0, 0};
    // Without a full negative the preview is 0 x 0, and requestFrame then never renders.
    if (m_fullNegative)
        size = Util::getSizeThatFitsInCGSize(
            {m_fullNegative->extent().width, m_fullNegative->extent().height}, {W, H - inset});
    auto preview = std::make_unique<CropPreviewView>(QRectF(0, 0, size.width, size.height));
    preview->setCenter({W / 2, H / 2 + inset / 2});
    m_preview = addSubview(std::move(preview));

    auto editor = std::make_unique<CropCreateView>(bounds());
    // Moving back up by inset/2 centres the editor at (W/2, H/2), exactly over the overlay, so the
    // preview's frame in overlay coordinates is also the rectangle's limit in the editor's
    // coordinates.
    editor->setCenter({m_preview->center().x(), m_preview->center().y() - inset / 2});
    editor->setMaxRect(m_preview->frame());
    editor->setRotationDragHandler(
        [this](CropCreateView::GestureState state, QPointF at) { rotateByDragTo(state, at); });
    m_cropView = addSubview(std::move(editor));

    // Never below 1, so bitmaps are fitted at least at one pixel per point.
    m_scale = std::max(1.0, Util::getNativeScreenScale());
    m_context = CIContext::context();

    NotificationCenter::defaultCenter().addObserver(
        this, notification::changeCropSize, [this](const Notification& n) { changeCropSize(n); });
    requestFrame();
}

void CropManagerView::resized(QSizeF)
{
    const double W = width();
    const double H = height();
    const double inset = Util::adjustForiPhoneX();
    // The rectangle as the layer holds it (or as the editor shows it), mapped
    // anew onto the photograph's new place.
    const auto layer = workingCropLayer();
    // Read before any geometry changes, while the editor still maps fractions against the old
    // photograph frame.
    const CropRect rect = layer ? layer->getCropProcRect() : m_cropView->getCropProcRect();
    m_background->setFrame(bounds());
    Util::Size size {0, 0};
    if (m_fullNegative)
        size = Util::getSizeThatFitsInCGSize(
            {m_fullNegative->extent().width, m_fullNegative->extent().height}, {W, H - inset});
    m_preview->setBounds(QRectF(0, 0, size.width, size.height));
    m_preview->setCenter({W / 2, H / 2 + inset / 2});
    m_cropView->setBounds(bounds());
    m_cropView->setCenter({m_preview->center().x(), m_preview->center().y() - inset / 2});
    m_cropView->setMaxRect(m_preview->frame());
    // Applied after setMaxRect so the fractions are laid onto the new photograph frame.
    m_cropView->setCropProcRect(rect);
    // The frame on screen is drawn scaled until one at the new size comes.
    m_displayCopy = nullptr;
    requestFrame();
}

CropManagerView::~CropManagerView()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    Util::resetCIContext();
}

void CropManagerView::setAngle(double angle)
{
    m_angle = angle;
    // The next rotateImage delta then counts from zero instead of from a turn made before the
    // angle was set.
    m_lastRotate = 0;
    requestFrame();
}

void CropManagerView::changeCropSize(const Notification& notification)
{
    // Any payload other than an int is ignored.
    if (const int* type = std::any_cast<int>(&notification.object))
        usePredefinedCropSize(*type, true);
}

void CropManagerView::rotateImage(CropCreateView::GestureState state, double rotation)
{
    if (state == CropCreateView::GestureState::Began)
        m_lastRotate = 0;
    // The rotation passed in is the total since Began; only its change since the last call is
    // taken, e.g. calls with 0.1 then 0.3 lower m_angle by 0.1 then 0.2.
    m_angle -= rotation - m_lastRotate;
    m_lastRotate = rotation;
    requestFrame();
    if (state == CropCreateView::GestureState::Ended || state == CropCreateView::GestureState::Cancelled) {
        m_lastRotate = 0;
        // Only the end of a gesture reaches the layer; in between, the preview alone follows.
        if (auto layer = workingCropLayer())
            layer->setAngle(m_angle);
    }
}

void CropManagerView::rotateBy(double rotation)
{
    // Began resets the running total, so Ended applies the whole rotation at once and writes it.
    rotateImage(CropCreateView::GestureState::Began, 0);
    rotateImage(CropCreateView::GestureState::Ended, rotation);
}

void CropManagerView::rotateByDragTo(CropCreateView::GestureState state, QPointF at)
{
    // Turned around the photograph's centre, as far as the pointer went round it.
    const QPointF centre = m_cropView->convertPointFrom(m_preview->center(), this);
    // The pointer comes in the editor's points, so the centre is converted into them first.
    const double a = std::atan2(at.y() - centre.y(), at.x() - centre.x());
    if (state == CropCreateView::GestureState::Began) {
        m_dragStartAngle = a;
        rotateImage(state, 0);
        return;
    }
    double turn = a - m_dragStartAngle;
    // The shorter way round from the last turn, so crossing ±π does not jump.
    while (turn - m_lastRotate > std::numbers::pi)
        turn -= 2 * std::numbers::pi;
    while (turn - m_lastRotate < -std::numbers::pi)
        turn += 2 * std::numbers::pi;
    rotateImage(state, turn);
}

bool CropManagerView::scrollWheel(const WheelInput& input)
{
    if (!(input.modifiers & Qt::ControlModifier))
        return false;
    const double travel = input.delta.y() != 0.0 ? input.delta.y() : input.delta.x();
    // A notch of a wheel travels the desktop's lines of 16 points; a
    // touchpad's stroke of 20 points counts as one.
    const double notch = input.fromTouchpad ? 20.0 : QApplication::wheelScrollLines() * 16.0;
    const double step = (input.modifiers & Qt::ShiftModifier) ? 1.0 : 0.1;
    // Rolling down (towards the user) turns the photograph clockwise.
    rotateBy(travel / notch * step * kDegree);
    return true;
}

// ---- frames off the main thread ---------------------------------------------------------

void CropManagerView::requestFrame()
{
    // Nothing to render without a negative or with an empty preview.
    if (!m_fullNegative || m_preview->width() <= 0 || m_preview->height() <= 0)
        return;
    ++m_requested;
    // Stays true until the newest request has been shown.
    m_rendering = true;
    if (!m_renderRunning)
        startRender();
}

void CropManagerView::startRender()
{
    m_renderRunning = true;
    // Members are copied into locals here so the worker reads none of them.
    const int request = m_requested;
    const double angle = m_angle;
    const double scale = m_scale;
    const Util::Size points {m_preview->width(), m_preview->height()};
    QPointer<CropManagerView> self(this);
    auto toImage = [scale](const BitmapRef& pixels) {
        // copy() gives the QImage pixels of its own, independent of the bitmap it came from.
        QImage image = pixels ? WidgetImages::toQImage(pixels, scale).copy() : QImage();
        image.setDevicePixelRatio(scale);
        return image;
    };
    // The quick frame is made only while no fitted copy is cached.
    BitmapRef quick = m_displayCopy ? nullptr : m_quickSource;
    Dispatch::async(WorkQueue::Render, [self, request, angle, scale, points, full = m_fullNegative, copy = m_displayCopy,
                             context = m_context, quick, toImage] {
        if (quick) {
            // Something to look at while the full resolution is scaled down.
            QImage early = toImage(renderStraightened(LayerEngine::fitIntoBox(quick, points, scale), angle, *context));
            Dispatch::main(self, [self, early, angle] {
                // Dropped once any full frame has been shown, so a late quick frame never covers a
                // sharper one.
                if (early.isNull() || self->m_framesShown > 0)
                    return;
                self->m_preview->setFrameImage(early);
                self->m_shownAngle = angle;
                self->m_offMainThread = true;
            });
        }
        // Reuses the cached copy; otherwise the full negative is fitted anew, the costly step.
        BitmapRef source = copy ? copy : makeDisplayCopy(full, *context, points, scale);
        BitmapRef pixels = source ? renderStraightened(source, angle, *context) : nullptr;
        QImage image = toImage(pixels);
        // Records whether this work actually ran off the main thread.
        const bool offMain = !Dispatch::isMainThread();
        Dispatch::main(self, [self, request, angle, source, image, offMain, points] {
            // A copy made for the preview's size before a resize is not kept.
            if (points.width == self->m_preview->width() && points.height == self->m_preview->height())
                self->m_displayCopy = source;
            if (!image.isNull()) {
                self->m_preview->setFrameImage(image);
                ++self->m_framesShown;
                self->m_shownAngle = angle;
                self->m_offMainThread = offMain;
            }
            self->m_renderRunning = false;
            // Only the newest angle asked for meanwhile is drawn next.
            if (request != self->m_requested)
                self->startRender();
            else
                self->m_rendering = false;
        });
    });
}

// ---- the desktop's input ----------------------------------------------------------------

bool CropManagerView::handleKey(QKeyEvent* event)
{
    // Finds the toolbar buttons through the nearest DarkroomView above this overlay; null when
    // there is none.
    auto buttons = [this]() -> CropToolbarButtons* {
        for (View* v = superview(); v; v = v->superview())
            if (auto* darkroom = qobject_cast<DarkroomView*>(v))
                return darkroom->toolbar() ? darkroom->toolbar()->cropToolbarButtons() : nullptr;
        return nullptr;
    };
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // Shift makes the arrow keys move ten points instead of one.
    const double step = shift ? 10 : 1;
    switch (event->key()) {
    case Qt::Key_Left:
        m_cropView->nudge(-step, 0);
        return true;
    case Qt::Key_Right:
        m_cropView->nudge(step, 0);
        return true;
    case Qt::Key_Up:
        m_cropView->nudge(0, -step);
        return true;
    case Qt::Key_Down:
        m_cropView->nudge(0, step);
        return true;
    case Qt::Key_R:
        if (event->isAutoRepeat() || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        // rotateBy(m_angle) subtracts the whole angle, so R turns the photograph back to 0 and
        // writes that to the layer.
        rotateBy(m_angle);
        return true;
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Held keys are swallowed without acting, so one press closes the overlay only once.
        if (event->isAutoRepeat())
            return true;
        CropToolbarButtons* bar = buttons();
        // Without a toolbar the key is left for others.
        if (!bar)
            return false;
        // The bar closes this overlay: nothing of it is touched afterwards.
        if (event->key() == Qt::Key_Escape)
            bar->cancelButtonPressed();
        else
            bar->okButtonPressed();
        return true;
    }
    default:
        return false;
    }
}

bool CropManagerView::keyPressed(QKeyEvent* event)
{
    return handleKey(event);
}

bool CropManagerView::gestureEvent(QInputEvent* event)
{
    if (isHidden() || !scene())
        return false;
    switch (event->type()) {
    case QEvent::NativeGesture: {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture:
            // Only clears the flag; the rotation begins at the first rotate event.
            m_native = false;
            return false;
        case Qt::RotateNativeGesture:
            // Degrees since the last event, counter-clockwise positive.
            if (!m_native) {
                m_native = true;
                m_nativeRotation = 0;
                rotateImage(CropCreateView::GestureState::Began, 0);
            }
            // Subtracting makes m_nativeRotation a clockwise total, so rotateImage raises m_angle
            // for counter-clockwise gestures.
            m_nativeRotation -= gesture->value() * kDegree;
            rotateImage(CropCreateView::GestureState::Changed, m_nativeRotation);
            gesture->accept();
            return true;
        case Qt::EndNativeGesture:
            if (m_native) {
                m_native = false;
                rotateImage(CropCreateView::GestureState::Ended, m_nativeRotation);
            }
            // Begin and end events are still passed on.
            return false;
        default:
            return false;
        }
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto* touch = static_cast<QTouchEvent*>(event);
        // Touchpad touches are left alone; their rotation arrives as native gestures.
        if (touch->device() && touch->device()->type() == QInputDevice::DeviceType::TouchPad)
            return false;
        std::vector<QPointF> down;
        for (const QEventPoint& p : touch->points())
            if (p.state() != QEventPoint::Released)
                down.push_back(p.globalPosition()); // only the angle between them counts
        // An ending or cancelled touch never counts as two fingers, so it always closes a running
        // rotation.
        const bool two = down.size() >= 2 && event->type() != QEvent::TouchCancel && event->type() != QEvent::TouchEnd;
        if (two) {
            // Angle of the line from the first to the second finger; its change since the start is
            // the turn.
            const double a = std::atan2(down[1].y() - down[0].y(), down[1].x() - down[0].x());
            if (!m_twoFingers) {
                m_twoFingers = true;
                m_touchBaseAngle = a;
                // Keeps the editor from treating a finger as a rectangle drag while turning.
                m_cropView->setRotating(true);
                rotateImage(CropCreateView::GestureState::Began, 0);
            } else {
                double turn = a - m_touchBaseAngle;
                while (turn - m_lastRotate > std::numbers::pi)
                    turn -= 2 * std::numbers::pi;
                while (turn - m_lastRotate < -std::numbers::pi)
                    turn += 2 * std::numbers::pi;
                rotateImage(CropCreateView::GestureState::Changed, turn);
            }
        } else if (m_twoFingers) {
            m_twoFingers = false;
            m_cropView->setRotating(false);
            // Passing the last turn adds no rotation but ends the gesture, which writes the angle.
            rotateImage(CropCreateView::GestureState::Ended, m_lastRotate);
        }
        // Touch events are always passed on so the editor still receives them.
        return false;
    }
    default:
        return false;
    }
}

} // namespace halvane
