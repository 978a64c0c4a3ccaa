/*
 * Hosts the view tree in a QGraphicsView and turns Qt input into the views' own touch, wheel,
 * gesture, key and drop calls. Mouse presses and touch points become tracked touches in m_touches,
 * keyed by id: 0 for the mouse, and the Qt point id plus 1 for touch points. Each tracked touch
 * records its owner view and the ancestors watching it, and a watcher may take the touch over
 * while it moves. Views reporting handlesNativeInput get Qt's own handling instead. A resize only
 * records a pending size; a timer on AnimationClock then lays the screens out after
 * relayoutDelaySeconds, and painting, hit testing, key routing and grabbing flush LayoutQueue
 * first.
 */
#include "platform/views/Window.h"

#include "platform/views/AnimationClock.h"
#include "platform/views/LayoutQueue.h"
#include "platform/views/View.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QGraphicsProxyWidget>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QRegularExpression>
#include <QTouchEvent>
#include <QWheelEvent>

namespace halvane {

Window::Window(QSize points, QWidget* parent)
    : QGraphicsView(parent)
    , m_points(points)
{
    m_scene.setItemIndexMethod(QGraphicsScene::NoIndex); // everything moves
    m_scene.setSceneRect(0, 0, points.width(), points.height());
    setScene(&m_scene);
    // The root view is added to the scene with no parent item and is deleted in the destructor.
    m_root = new View(QRectF(0, 0, points.width(), points.height()));
    m_scene.addItem(m_root);

    setWindowTitle(QStringLiteral("Halvane"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setBackgroundBrush(Qt::black);
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    setOptimizationFlag(QGraphicsView::DontAdjustForAntialiasing, true);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    // Never smaller than the screens are laid out for (a test's smaller
    // window keeps its own size as the least).
    setMinimumSize(minimumPointSize.boundedTo(points));
    resize(points);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    // With tracking off, Qt delivers mouse moves only while a button is held, which is exactly
    // when a mouse touch can be open.
    setMouseTracking(false);
}

Window::~Window()
{
    // Tracked touches are cleared before the root view and its subtree are deleted.
    m_touches.clear();
    delete m_root;
}

std::optional<QSize> Window::parseSize(const QString& text)
{
    // Each side has two to five digits, with optional spaces around an x or X. " 800x600 "
    // matches; "800*600" and "9x9" do not.
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{2,5})\\s*[xX]\\s*(\\d{2,5})\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int w = m.captured(1).toInt();
    const int h = m.captured(2).toInt();
    // The range check runs after parsing, so "50x2000" passes the pattern but is refused.
    if (w < 100 || h < 100 || w > 10000 || h > 10000)
        return std::nullopt;
    return QSize(w, h);
}

void Window::scheduleRelayout(QSize size)
{
    if (size.isEmpty())
        return;
    // A size equal to the current one is ignored unless a different size is pending. In that case
    // it replaces the pending size, so a window dragged back to its old size ends with no layout.
    if (size == m_points && !m_pendingSize)
        return;
    m_pendingSize = size;
    // The newest size wins; an earlier request finds itself outdated.
    const int request = ++m_relayoutRequest;
    QPointer<Window> self(this);
    // The QPointer makes the timer do nothing if the window is destroyed before it fires.
    AnimationClock::current().after(relayoutDelaySeconds, [self, request] {
        if (self && self->m_relayoutRequest == request)
            self->relayoutNow();
    });
}

bool Window::relayoutNow()
{
    if (!m_pendingSize)
        return false;
    const QSize size = *m_pendingSize;
    m_pendingSize.reset();
    // Bumping the counter voids any timer still waiting, so a later timer never lays out twice.
    ++m_relayoutRequest;
    if (size == m_points)
        return false;
    layOutForSize(size);
    return true;
}

void Window::layOutForSize(QSize size)
{
    if (size == m_points || size.isEmpty())
        return;
    const QSize old = m_points;
    m_points = size;
    m_scene.setSceneRect(0, 0, size.width(), size.height());
    emit pointSizeChanging(old, size);
    m_root->setFrame(QRectF(0, 0, size.width(), size.height()));
    // Queued layout work finishes before pointSizeChanged is emitted, so its listeners see the new
    // frames.
    LayoutQueue::flush();
    ++m_relayouts;
    emit pointSizeChanged(size);
    viewport()->update();
}

QImage Window::grabImage(double scale)
{
    // A pending resize is applied now, so the picture matches the window's current size rather
    // than the old layout.
    relayoutNow();
    LayoutQueue::flush();
    if (scale <= 0.0)
        scale = devicePixelRatioF();
    // For example, 414×896 points at scale 2 gives an 828×1792 image. Its device pixel ratio lets
    // the scene, rendered in points, fill the whole image.
    QImage image(qRound(m_points.width() * scale), qRound(m_points.height() * scale),
        QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHints(renderHints());
    const QRectF r(0, 0, m_points.width(), m_points.height());
    m_scene.render(&painter, r, r);
    painter.end();
    return image;
}

bool Window::savePng(const QString& path, double scale)
{
    return grabImage(scale).save(path, "PNG");
}

View* Window::mouseTouchOwner() const
{
    auto it = m_touches.find(mouseTouchId);
    return it == m_touches.end() ? nullptr : it->second.owner.data();
}

// Touch routing --------------------------------------------------------------

bool Window::beginTouch(int id, QPointF scenePos, Qt::MouseButton button, Qt::KeyboardModifiers mods)
{
    // Layout is flushed first so the hit test sees current frames.
    LayoutQueue::flush();
    View* hit = m_root->hitTest(m_root->mapFromScene(scenePos));
    // When nothing is hit, the event counts as handled and no touch is tracked.
    if (!hit)
        return true;
    const double now = AnimationClock::current().now();
    Tracked tracked;
    tracked.touch = Touch {id, scenePos, scenePos, scenePos, now, now, now, button, mods};
    tracked.owner = hit;
    // A native view's touch is tracked only so that its moves and release go to Qt; no touch
    // callbacks are made for it.
    if (hit->handlesNativeInput()) {
        tracked.native = true;
        m_touches[id] = tracked;
        return false;
    }
    // Watchers are collected nearest ancestor first, and the takeover in moveTouch relies on that
    // order.
    for (View* v = hit->superview(); v; v = v->superview())
        if (v->watchesDescendantTouches())
            tracked.watchers.emplace_back(v);
    // Watchers hear Began before the owner's touchesBegan.
    Tracked& t = m_touches[id] = std::move(tracked);
    notifyWatchers(t, TouchPhase::Began);
    if (t.owner)
        t.owner->touchesBegan(t.touch);
    return true;
}

void Window::notifyWatchers(Tracked& tracked, TouchPhase phase)
{
    // Only ancestors of the current owner still watch.
    for (const QPointer<View>& w : tracked.watchers)
        if (w && tracked.owner && tracked.owner != w && tracked.owner->isDescendantOf(w))
            w->descendantTouch(phase, tracked.touch);
}

void Window::moveTouch(int id, QPointF scenePos, Qt::KeyboardModifiers mods)
{
    auto it = m_touches.find(id);
    if (it == m_touches.end() || it->second.native)
        return;
    Tracked& t = it->second;
    t.touch.previousScenePosition = t.touch.scenePosition;
    t.touch.previousTimestamp = t.touch.timestamp;
    t.touch.scenePosition = scenePos;
    t.touch.timestamp = AnimationClock::current().now();
    t.touch.modifiers = mods;
    notifyWatchers(t, TouchPhase::Moved);
    if (!t.owner)
        return;
    // A view that holds its touch keeps it. Otherwise watchers are asked nearest first, and the
    // first that accepts becomes the owner.
    if (!t.owner->holdsTouch()) {
        for (const QPointer<View>& w : t.watchers) {
            if (!w || w == t.owner || !t.owner->isDescendantOf(w))
                continue;
            if (!w->shouldTakeOverTouch(t.touch))
                continue;
            QPointer<View> old = t.owner;
            t.owner = w;
            // Watchers between the old owner and the new one lose the touch.
            for (const QPointer<View>& n : t.watchers) {
                if (n == w)
                    break;
                if (n)
                    n->descendantTouch(TouchPhase::Cancelled, t.touch);
            }
            if (old)
                old->touchesCancelled(t.touch);
            // The new owner gets touchesBegan and then, below, touchesMoved with the same touch.
            if (t.owner)
                t.owner->touchesBegan(t.touch);
            break;
        }
    }
    if (t.owner)
        t.owner->touchesMoved(t.touch);
}

void Window::endTouch(int id, QPointF scenePos, bool cancelled)
{
    auto it = m_touches.find(id);
    if (it == m_touches.end())
        return;
    // The entry is moved out and erased before any callback, so a view reacting to the end can
    // start a new touch with the same id.
    Tracked t = std::move(it->second);
    m_touches.erase(it);
    if (t.native)
        return;
    t.touch.previousScenePosition = t.touch.scenePosition;
    t.touch.previousTimestamp = t.touch.timestamp;
    t.touch.scenePosition = scenePos;
    t.touch.timestamp = AnimationClock::current().now();
    notifyWatchers(t, cancelled ? TouchPhase::Cancelled : TouchPhase::Ended);
    if (!t.owner)
        return;
    if (cancelled)
        t.owner->touchesCancelled(t.touch);
    else
        t.owner->touchesEnded(t.touch);
}

// Qt events ------------------------------------------------------------------

void Window::mousePressEvent(QMouseEvent* event)
{
    // Only one mouse touch is open at a time; a press with another button while one is open is
    // swallowed.
    if (m_touches.count(mouseTouchId)) {
        event->accept(); // a second button during a touch
        return;
    }
    // When beginTouch returns false, a native control is under the press, and Qt's own handling
    // delivers it.
    if (!beginTouch(mouseTouchId, event->position(), event->button(), event->modifiers())) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    // A touch outside the focused control takes the keyboard away from it.
    m_scene.clearFocus();
    // The scene's focus is cleared only for presses that went to the views.
    event->accept();
}

void Window::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A second quick press is another touch.
    mousePressEvent(event);
}

void Window::mouseMoveEvent(QMouseEvent* event)
{
    auto it = m_touches.find(mouseTouchId);
    if (it == m_touches.end() || it->second.native) {
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    moveTouch(mouseTouchId, event->position(), event->modifiers());
    event->accept();
}

void Window::mouseReleaseEvent(QMouseEvent* event)
{
    auto it = m_touches.find(mouseTouchId);
    if (it == m_touches.end()) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    // Only the button that began the touch ends it; releasing any other button is swallowed.
    if (it->second.touch.button != event->button()) {
        event->accept();
        return;
    }
    // native is read here because endTouch erases the entry.
    const bool native = it->second.native;
    endTouch(mouseTouchId, event->position(), false);
    if (native)
        QGraphicsView::mouseReleaseEvent(event);
    else
        event->accept();
}

void Window::wheelEvent(QWheelEvent* event)
{
    const QPointF pos = event->position();
    View* hit = m_root->hitTest(m_root->mapFromScene(pos));
    if (hit && hit->handlesNativeInput()) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    WheelInput input;
    input.scenePosition = pos;
    input.modifiers = event->modifiers();
    // A pixel delta counts as touchpad input and is used as it is, negated.
    if (!event->pixelDelta().isNull()) {
        input.delta = -QPointF(event->pixelDelta());
        input.fromTouchpad = true;
    } else {
        // A notch (120) scrolls the desktop's lines of about 16 points.
        const double step = QApplication::wheelScrollLines() * 16.0 / 120.0;
        // With 3 scroll lines the step is 0.4, so a 120 notch becomes a 48-point delta, negated
        // like the pixel delta.
        input.delta = -QPointF(event->angleDelta()) * step;
    }
    // With Shift held, purely vertical scrolling becomes horizontal.
    if ((input.modifiers & Qt::ShiftModifier) && input.delta.x() == 0.0)
        input.delta = QPointF(input.delta.y(), 0.0);
    // The walk goes up from the view under the pointer, or from the root when nothing is hit,
    // until some view uses the scroll.
    for (View* v = hit ? hit : m_root; v; v = v->superview())
        if (v->scrollWheel(input))
            break;
    event->accept();
}

bool Window::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::NativeGesture: {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        LayoutQueue::flush();
        // Gestures go to the view under the gesture and then up its superviews; the first view to
        // handle it consumes the event.
        View* hit = m_root->hitTest(m_root->mapFromScene(gesture->position()));
        for (View* v = hit; v; v = v->superview())
            if (v->gestureEvent(gesture))
                return true;
        break;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto* te = static_cast<QTouchEvent*>(event);
        if (te->device() && te->device()->type() == QInputDevice::DeviceType::TouchPad)
            break; // touchpads scroll and zoom through wheel and gesture events
        if (!te->points().isEmpty()) {
            // Two fingers turn (the crop tool): the view under the first hears all of them.
            View* hit = m_root->hitTest(m_root->mapFromScene(te->points().first().position()));
            for (View* v = hit; v; v = v->superview())
                if (v->gestureEvent(te))
                    break;
        }
        for (const QEventPoint& p : te->points()) {
            // Adding 1 keeps touch-point ids apart from the mouse's id 0.
            const int id = p.id() + 1;
            // A cancel ends every point as cancelled, whatever its own state.
            if (event->type() == QEvent::TouchCancel) {
                endTouch(id, p.position(), true);
                continue;
            }
            switch (p.state()) {
            case QEventPoint::Pressed:
                // Touch points begin as left-button touches, so views treat them like mouse
                // presses.
                beginTouch(id, p.position(), Qt::LeftButton, te->modifiers());
                break;
            case QEventPoint::Updated:
                moveTouch(id, p.position(), te->modifiers());
                break;
            case QEventPoint::Released:
                endTouch(id, p.position(), false);
                break;
            default:
                break;
            }
        }
        // Accepting the touch event keeps Qt from also delivering mouse events synthesised from
        // it.
        event->accept();
        return true;
    }
    default:
        break;
    }
    return QGraphicsView::viewportEvent(event);
}

// Keys -----------------------------------------------------------------------

View* Window::keyResponder() const
{
    LayoutQueue::flush();
    return m_root->frontmostKeyResponder(QRectF(0, 0, m_points.width(), m_points.height()));
}

bool Window::sendKey(QKeyEvent* event)
{
    const bool press = event->type() == QEvent::KeyPress;
    // The walk goes up from the responder through its superviews and stops at the first view that
    // uses the key.
    for (View* v = keyResponder(); v; v = v->superview())
        if (press ? v->keyPressed(event) : v->keyReleased(event))
            return true;
    return false;
}

bool Window::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // Tab and Backtab are keys of the screens, not a move between Qt
        // widgets, unless a real control has the keyboard.
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && !m_scene.focusItem()) {
            if (event->type() == QEvent::KeyPress)
                keyPressEvent(key);
            else
                keyReleaseEvent(key);
            return true;
        }
        break;
    }
    case QEvent::Show:
    case QEvent::Resize:
    case QEvent::ScreenChangeInternal: {
        // Qt handles the event first. A resize then queues a relayout for the new size before
        // geometryChanged is emitted.
        const bool handled = QGraphicsView::event(event);
        if (event->type() == QEvent::Resize)
            scheduleRelayout(static_cast<QResizeEvent*>(event)->size());
        emit geometryChanged();
        return handled;
    }
    default:
        break;
    }
    return QGraphicsView::event(event);
}

void Window::keyPressEvent(QKeyEvent* event)
{
    // A focused real control (a text field) types first; what it leaves
    // (Escape, Enter) goes to the screens.
    if (m_scene.focusItem()) {
        // The event is ignored first, so only the focused control's own acceptance counts.
        event->ignore();
        QGraphicsView::keyPressEvent(event);
        if (event->isAccepted())
            return;
    }
    event->setAccepted(sendKey(event));
    if (event->isAccepted())
        return;
    // This catches Ctrl+Q, with or without the keypad flag, as well as the platform's Quit
    // shortcut.
    const bool ctrlQ = event->key() == Qt::Key_Q &&
                       (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    if (ctrlQ || event->matches(QKeySequence::Quit)) {
        event->accept();
        close(); // through the close guard, as the window manager's close
        return;
    }
    // Unused keys go to QWidget's handler rather than QGraphicsView's, which would pass them to
    // the scene again.
    QWidget::keyPressEvent(event);
}

void Window::keyReleaseEvent(QKeyEvent* event)
{
    if (m_scene.focusItem()) {
        event->ignore();
        QGraphicsView::keyReleaseEvent(event);
        if (event->isAccepted())
            return;
    }
    event->setAccepted(sendKey(event));
}

// Drops ----------------------------------------------------------------------

View* Window::dropTaker(const QMimeData& mime) const
{
    // The drop chain starts at the key responder, not at the drop position.
    for (View* v = keyResponder(); v; v = v->superview())
        if (v->canTakeDrop(mime))
            return v;
    return nullptr;
}

bool Window::handleDrag(QDropEvent* event, bool drop)
{
    const QMimeData* mime = event->mimeData();
    if (!mime)
        return false;
    if (View* taker = dropTaker(*mime)) {
        event->acceptProposedAction();
        if (drop)
            taker->takeDrop(*mime);
        return true;
    }
    // The fallback is asked only when no view in the chain takes the data; it accepts the drop by
    // returning true.
    if (m_dropFallback && m_dropFallback(*mime, drop)) {
        event->acceptProposedAction();
        return true;
    }
    return false;
}

void Window::dragEnterEvent(QDragEnterEvent* event)
{
    if (!handleDrag(event, false))
        event->ignore();
}

void Window::dragMoveEvent(QDragMoveEvent* event)
{
    if (!handleDrag(event, false))
        event->ignore();
}

void Window::dropEvent(QDropEvent* event)
{
    if (!handleDrag(event, true))
        event->ignore();
}

// Closing --------------------------------------------------------------------

void Window::closeEvent(QCloseEvent* event)
{
    // closeNow sets m_closingNow, which skips the guard; otherwise a guard returning false keeps
    // the window open.
    if (!m_closingNow && m_closeGuard && !m_closeGuard()) {
        event->ignore();
        return;
    }
    QGraphicsView::closeEvent(event);
}

void Window::closeNow()
{
    m_closingNow = true;
    close();
    // The flag is reset so the next close asks the guard again.
    m_closingNow = false;
}

void Window::paintEvent(QPaintEvent* event)
{
    // Pending layouts run before the scene paints, so each frame draws views at their current
    // frames.
    LayoutQueue::flush();
    QGraphicsView::paintEvent(event);
}

} // namespace halvane
