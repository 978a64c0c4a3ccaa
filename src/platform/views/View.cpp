/*
 * Implements the View base: a QGraphicsObject rectangle that keeps model values (centre, bounds,
 * alpha, transform, colours) apart from the values it draws. Setters update the model and pass
 * each change to the animator through changeProperty, and the animator calls back
 * applyPresentation to push drawn values into the item's position, transform, opacity and
 * decoration. The m_subviews vector mirrors Qt's parent and stacking order, so each hierarchy
 * operation updates both. Layout is deferred: setNeedsLayout queues the view in LayoutQueue, and a
 * later layoutIfNeeded runs resized and layoutSubviews.
 */
#include "platform/views/View.h"

#include "platform/views/LayoutQueue.h"
#include "platform/views/Window.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>

namespace halvane {

// m_placedSize starts at the built size, so the first layout pass calls resized only once the size
// really changes.
View::View(const QRectF& frame)
    : m_center(frame.center())
    , m_bounds(QPointF(0, 0), frame.size())
    , m_presentedCenter(m_center)
    , m_presentedBounds(m_bounds)
    , m_animator(*this)
    , m_placedSize(frame.size())
{
    // The item's origin sits on the centre, and updateItemTransform shifts by minus the bounds'
    // centre. For frame (10,20,100,50), pos is (60,45) and the shift is (-50,-25), so local (0,0)
    // lands at (10,20) in the superview.
    setPos(m_center);
    updateItemTransform();
    updateBoundingRect();
    // Children are drawn in the order they were added, above their parent.
    setFlag(ItemUsesExtendedStyleOption, false);
}

// Each child's destructor erases itself from m_subviews, which is what lets this loop end.
View::~View()
{
    // Children go first, while this view is still whole.
    while (!m_subviews.empty())
        delete m_subviews.back();
    // Unlinks from the superview's list so it keeps no pointer to a deleted view.
    if (m_superview) {
        auto& siblings = m_superview->m_subviews;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        m_superview = nullptr;
    }
}

// Geometry -------------------------------------------------------------------

QRectF View::frame() const
{
    // A bounds-sized rectangle centred on the origin is mapped through the model transform and
    // then moved to the centre, so a 100x50 view turned 90 degrees has a 50x100 frame.
    QRectF r(QPointF(0, 0), m_bounds.size());
    r.moveCenter(QPointF(0, 0));
    if (!m_transform.isIdentity())
        r = m_transform.toQTransform().mapRect(r);
    return r.translated(m_center);
}

QRectF View::presentedFrame() const
{
    QRectF r(QPointF(0, 0), m_presentedBounds.size());
    r.moveCenter(QPointF(0, 0));
    if (!m_presentedTransform.isIdentity())
        r = m_presentedTransform.toQTransform().mapRect(r);
    return r.translated(m_presentedCenter);
}

// The bounds origin (scroll offset) is kept and only its size changes; that size is taken
// untransformed.
void View::setFrame(const QRectF& frame)
{
    setBounds(QRectF(m_bounds.topLeft(), frame.size()));
    setCenter(frame.center());
}

void View::setCenter(QPointF center)
{
    // An equal value is still passed on while that property animates, so the running animation is
    // replaced and the view ends at this value.
    if (center == m_center && !isAnimating(CenterProperty))
        return;
    m_center = center;
    // The animation starts from the drawn centre, so an interrupted animation continues from where
    // it is seen.
    changeProperty(CenterProperty, AnimatableValue::of(m_presentedCenter), AnimatableValue::of(center));
}

void View::setBounds(const QRectF& bounds)
{
    if (bounds == m_bounds && !isAnimating(BoundsProperty))
        return;
    const QRectF old = m_bounds;
    m_bounds = bounds;
    changeProperty(BoundsProperty, AnimatableValue::of(m_presentedBounds), AnimatableValue::of(bounds));
    // Runs only on a real model change, not when the same value replaces an animation.
    if (old != bounds)
        boundsChanged(old);
}

void View::boundsChanged(const QRectF& old)
{
    // Origin-only changes such as scrolling do not trigger layout.
    if (old.size() != m_bounds.size())
        setNeedsLayout();
}

void View::setViewTransform(const ViewTransform& transform)
{
    if (transform == m_transform && !isAnimating(TransformProperty))
        return;
    m_transform = transform;
    changeProperty(TransformProperty, m_presentedTransform.toValue(), transform.toValue());
}

// Moves only the drawn origin, bypassing the model and the animator; m_bounds keeps its value.
void View::setPresentedBoundsOrigin(QPointF origin)
{
    m_presentedBounds.moveTopLeft(origin);
    updateItemTransform();
    updateBoundingRect();
}

// Appearance -----------------------------------------------------------------

void View::setAlpha(double alpha)
{
    // Clamping comes before the comparison, so 1.5 counts as equal to a current 1.0.
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha == m_alpha && !isAnimating(AlphaProperty))
        return;
    m_alpha = alpha;
    changeProperty(AlphaProperty, AnimatableValue::of(m_presentedAlpha), AnimatableValue::of(alpha));
}

void View::setHidden(bool hidden)
{
    // Not animated; setVisible hides the item and its children at once.
    m_hidden = hidden;
    setVisible(!hidden);
}

void View::setClipsToBounds(bool clips)
{
    m_clipsToBounds = clips;
    // Both flags are needed: one clips the children, the other clips this item's own painting to
    // shape().
    setFlag(ItemClipsChildrenToShape, clips);
    setFlag(ItemClipsToShape, clips);
}

void View::setBackgroundColor(const QColor& color)
{
    if (color == m_backgroundColor && !isAnimating(BackgroundColorProperty))
        return;
    m_backgroundColor = color;
    changeProperty(BackgroundColorProperty, AnimatableValue::of(m_decoration.background), AnimatableValue::of(color));
}

void View::setCornerRadius(double radius)
{
    // Corner radius and border width are not animatable; negative values become 0 and the view
    // repaints.
    m_decoration.cornerRadius = std::max(0.0, radius);
    update();
}

void View::setBorderWidth(double width)
{
    m_decoration.borderWidth = std::max(0.0, width);
    update();
}

void View::setBorderColor(const QColor& color)
{
    if (color == m_borderColor && !isAnimating(BorderColorProperty))
        return;
    m_borderColor = color;
    changeProperty(BorderColorProperty, AnimatableValue::of(m_decoration.borderColor), AnimatableValue::of(color));
}

void View::setShadowColor(const QColor& color)
{
    if (color == m_shadowColor && !isAnimating(ShadowColorProperty))
        return;
    m_shadowColor = color;
    changeProperty(ShadowColorProperty, AnimatableValue::of(m_decoration.shadowColor), AnimatableValue::of(color));
}

void View::setShadowOpacity(double opacity)
{
    // Shadow settings change the decoration's outset, so the bounding rectangle must be
    // recomputed.
    m_decoration.shadowOpacity = std::clamp(opacity, 0.0, 1.0);
    updateBoundingRect();
}

void View::setShadowRadius(double radius)
{
    m_decoration.shadowRadius = std::max(0.0, radius);
    updateBoundingRect();
}

void View::setShadowOffset(QPointF offset)
{
    m_decoration.shadowOffset = offset;
    updateBoundingRect();
}

View* View::viewWithTag(int tag)
{
    // A pre-order search; because the default tag is 0, viewWithTag(0) returns an untagged
    // receiver itself.
    if (m_tag == tag)
        return this;
    for (View* v : m_subviews)
        if (View* found = v->viewWithTag(tag))
            return found;
    return nullptr;
}

// Presentation ---------------------------------------------------------------

void View::applyPresentation(int property, const AnimatableValue& value)
{
    // Called by the animator on each frame, or once when a change is not animated. Property
    // numbers not listed here are ignored and are left to subclasses.
    switch (property) {
    case CenterProperty:
        m_presentedCenter = value.point();
        setPos(m_presentedCenter);
        break;
    case BoundsProperty: {
        const QRectF r = value.rect();
        // Skipping an unchanged rectangle avoids a geometry change and a repaint on every frame.
        if (r == m_presentedBounds)
            break;
        m_presentedBounds = r;
        updateItemTransform();
        updateBoundingRect();
        update();
        break;
    }
    case AlphaProperty:
        // Clamped because eased interpolation can overshoot 0..1 with some QEasingCurve types.
        m_presentedAlpha = std::clamp(value.scalar(), 0.0, 1.0);
        setOpacity(m_presentedAlpha);
        break;
    case TransformProperty:
        m_presentedTransform = ViewTransform::fromValue(value);
        updateItemTransform();
        break;
    case BackgroundColorProperty:
        m_decoration.background = value.color();
        update();
        break;
    case BorderColorProperty:
        m_decoration.borderColor = value.color();
        update();
        break;
    case ShadowColorProperty:
        m_decoration.shadowColor = value.color();
        // The shadow lies outside the bounds; updateBoundingRect also repaints.
        updateBoundingRect();
        break;
    default:
        break;
    }
}

void View::updateItemTransform()
{
    // Local (bounds) coordinates: the bounds' centre sits on the item's
    // position, the transform turns and scales about it.
    const QPointF c = m_presentedBounds.center();
    // With QTransform's multiplication order, points are first shifted so the bounds' centre is at
    // 0,0 and then turned or scaled about it; setPos then adds the centre.
    QTransform t = QTransform::fromTranslate(-c.x(), -c.y());
    if (!m_presentedTransform.isIdentity())
        t *= m_presentedTransform.toQTransform();
    // Setting an equal transform would still cause a needless geometry change.
    if (t != transform())
        setTransform(t);
}

void View::updateBoundingRect()
{
    // The bounds are grown by the decoration's outset so the shadow is inside the painted area;
    // prepareGeometryChange must come before the new value so the scene's index stays correct.
    const QRectF r = m_presentedBounds + m_decoration.outset();
    if (r != m_boundingRect) {
        prepareGeometryChange();
        m_boundingRect = r;
    }
    update();
}

// Hierarchy ------------------------------------------------------------------

View* View::addSubview(View* view)
{
    // Null, this view, or one of its ancestors (which would make a cycle) is returned unchanged
    // without being added.
    if (!view || view == this || isDescendantOf(view))
        return view;
    // Re-adding a current child only moves it to the front.
    if (view->m_superview == this) {
        bringSubviewToFront(view);
        return view;
    }
    // Detaching without orphaning, plus clearing m_orphaned, cancels any deletion still pending
    // from an earlier removeFromSuperview.
    view->detach(false);
    view->m_orphaned = false;
    view->m_superview = this;
    m_subviews.push_back(view);
    // Qt stacks a new child item on top, which matches push_back.
    view->setParentItem(this);
    view->didMoveToSuperview();
    return view;
}

// The view is first appended at the front (or brought there), then moved to the clamped index.
// With 3 children after the add, index 5 becomes 2, which is the view itself, so it stays last.
void View::insertSubview(View* view, int index)
{
    addSubview(view);
    if (!view || view->m_superview != this)
        return;
    index = std::clamp(index, 0, int(m_subviews.size()) - 1);
    View* before = m_subviews[std::size_t(index)];
    if (before == view)
        return;
    // stackBefore puts the view under the child now at that index; pop_back removes the view from
    // the end where addSubview put it.
    view->stackBefore(before);
    m_subviews.pop_back();
    m_subviews.insert(m_subviews.begin() + index, view);
}

// A sibling that is not a child makes this a plain addSubview.
void View::insertSubviewBelow(View* view, View* sibling)
{
    auto it = std::find(m_subviews.begin(), m_subviews.end(), sibling);
    if (it == m_subviews.end()) {
        addSubview(view);
        return;
    }
    const int index = int(it - m_subviews.begin());
    const bool wasHere = view && view->m_superview == this;
    if (wasHere) {
        // Removing the view from its old place shifts the sibling's index.
        auto own = std::find(m_subviews.begin(), m_subviews.end(), view);
        // For [A,V,B,C] below C (index 3), bringing V to the front gives [A,B,C,V], so C is now at
        // 2 and the result is [A,B,V,C].
        if (own - m_subviews.begin() < index) {
            insertSubview(view, index - 1);
            return;
        }
    }
    insertSubview(view, index);
}

void View::insertSubviewAbove(View* view, View* sibling)
{
    auto it = std::find(m_subviews.begin(), m_subviews.end(), sibling);
    // Above the last child, or above a missing sibling, simply means in front of all.
    if (it == m_subviews.end() || it + 1 == m_subviews.end()) {
        addSubview(view);
        return;
    }
    insertSubviewBelow(view, *(it + 1));
}

void View::bringSubviewToFront(View* view)
{
    auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
    if (it == m_subviews.end() || it + 1 == m_subviews.end())
        return;
    // Each later sibling steps in front of the view, leaving it last.
    for (auto s = it + 1; s != m_subviews.end(); ++s)
        (*s)->stackBefore(view);
    // Moves the view to the end of the vector to match the new stacking.
    std::rotate(it, it + 1, m_subviews.end());
}

void View::sendSubviewToBack(View* view)
{
    auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
    if (it == m_subviews.end() || it == m_subviews.begin())
        return;
    // Stacks the view under the current first child, then rotates it to the front of the vector,
    // shifting the others back by one.
    view->stackBefore(m_subviews.front());
    std::rotate(m_subviews.begin(), it, it + 1);
}

void View::detach(bool orphan)
{
    if (m_superview) {
        auto& siblings = m_superview->m_subviews;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        m_superview = nullptr;
        setParentItem(nullptr);
    }
    // A view without a parent item can still be a top-level item in a scene; it is taken out of
    // that scene too.
    if (QGraphicsScene* s = scene())
        s->removeItem(this);
    // The flag stops a second deletion from being scheduled. Because this view is the timer's
    // context, Qt drops the timer if the view is deleted first; re-adding the view clears the flag
    // so it survives.
    if (orphan && !m_orphaned) {
        m_orphaned = true;
        QTimer::singleShot(0, this, [this] {
            if (m_orphaned)
                delete this;
        });
    }
}

// A view without a superview is never scheduled for deletion. didMoveToSuperview runs after the
// detach, so subclasses already see a null superview.
void View::removeFromSuperview()
{
    if (!m_superview)
        return;
    detach(true);
    didMoveToSuperview();
}

std::unique_ptr<View> View::takeFromSuperview()
{
    // Clearing m_orphaned cancels any deletion still pending, even when there was no superview;
    // the caller owns the view from then on.
    detach(false);
    m_orphaned = false;
    didMoveToSuperview();
    return std::unique_ptr<View>(this);
}

bool View::isDescendantOf(const View* view) const
{
    // The walk starts at this view, so a view counts as its own descendant.
    for (const View* v = this; v; v = v->m_superview)
        if (v == view)
            return true;
    return false;
}

Window* View::window() const
{
    // The first QGraphicsView showing the scene is taken; the result is null when it is not a
    // Window.
    QGraphicsScene* s = scene();
    if (!s || s->views().isEmpty())
        return nullptr;
    return qobject_cast<Window*>(s->views().first());
}

// Layout ---------------------------------------------------------------------

void View::setNeedsLayout()
{
    // The flag keeps the view from being queued twice; layoutIfNeeded clears it.
    if (m_needsLayout)
        return;
    m_needsLayout = true;
    LayoutQueue::enqueue(this);
}

void View::layoutIfNeeded()
{
    if (!m_needsLayout)
        return;
    // Cleared before the work so layoutSubviews can call setNeedsLayout to queue another pass.
    m_needsLayout = false;
    // Built at 100x50 and now 200x50: resized receives 100x50. Built without a size, the first
    // size is only recorded.
    if (m_bounds.size() != m_placedSize) {
        const QSizeF old = m_placedSize;
        m_placedSize = m_bounds.size();
        if (!old.isEmpty())
            resized(old);
    }
    layoutSubviews();
}

void View::resized(QSizeF old)
{
    // Only children whose frame exactly equals the old full rectangle follow. With an old size of
    // 100x50 and a new one of 200x50, a child at (0,0,100,50) becomes (0,0,200,50), while one
    // inset by a point stays as it is.
    const QRectF whole(QPointF(0, 0), old);
    for (View* child : m_subviews)
        if (child->frame() == whole)
            child->setFrame(QRectF(QPointF(0, 0), size()));
}

QSizeF View::sizeThatFits(QSizeF) const
{
    return m_bounds.size();
}

void View::sizeToFit()
{
    // 1e6 serves as an unlimited offer; the frame's top-left is kept, so the view grows right and
    // down.
    const QSizeF s = sizeThatFits(QSizeF(1e6, 1e6));
    const QRectF f = frame();
    setFrame(QRectF(f.topLeft(), s));
}

// Touches --------------------------------------------------------------------

bool View::pointInside(QPointF point) const
{
    // Model bounds are used here, not the drawn ones.
    return m_bounds.contains(point);
}

View* View::hitTest(QPointF point)
{
    // The check uses the drawn alpha, so a view faded below 0.01 and its whole subtree take no
    // touches.
    if (m_hidden || !m_userInteraction || m_presentedAlpha < 0.01)
        return nullptr;
    const bool inside = pointInside(point);
    // Without clipping, children lying outside the bounds can still be hit.
    if (m_clipsToBounds && !inside)
        return nullptr;
    // Front-most children come first; mapFromParent goes through the child's drawn position and
    // transform.
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it) {
        View* child = *it;
        if (View* hit = child->hitTest(child->mapFromParent(point)))
            return hit;
    }
    return inside ? this : nullptr;
}

// The defaults ignore every input; the handlers that return false report it as unused.
void View::touchesBegan(const Touch&) {}
void View::touchesMoved(const Touch&) {}
void View::touchesEnded(const Touch&) {}
void View::touchesCancelled(const Touch&) {}
void View::descendantTouch(TouchPhase, const Touch&) {}

bool View::shouldTakeOverTouch(const Touch&)
{
    return false;
}

bool View::scrollWheel(const WheelInput&)
{
    return false;
}

bool View::keyPressed(QKeyEvent*)
{
    return false;
}

bool View::keyReleased(QKeyEvent*)
{
    return false;
}

bool View::canTakeDrop(const QMimeData&) const
{
    return false;
}

void View::takeDrop(const QMimeData&) {}

bool View::gestureEvent(QInputEvent*)
{
    return false;
}

QRectF View::modelFrameInWindow() const
{
    QRectF rect = m_bounds;
    for (const View* v = this; v; v = v->m_superview)
        rect.translate(v->frame().topLeft() - v->m_bounds.topLeft());
    return rect;
}

View* View::frontmostKeyResponder(const QRectF& visible)
{
    // The model alpha is used here, unlike hitTest, so a view still fading in can already take
    // keys.
    if (m_hidden || m_alpha <= 0.01)
        return nullptr;
    // A descendant in front wins over this view.
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it)
        if (View* found = (*it)->frontmostKeyResponder(visible))
            return found;
    if (!acceptsKeys())
        return nullptr;
    // Where the model puts it (not where an animation draws it now): a
    // screen sliding in takes keys at once.
    const QRectF shown = modelFrameInWindow().intersected(visible);
    // At least a 1x1 overlap with the visible area is required.
    return shown.width() >= 1.0 && shown.height() >= 1.0 ? this : nullptr;
}

// Conversion -----------------------------------------------------------------

QPointF View::convertPointTo(QPointF point, const View* to) const
{
    // Null maps to scene coordinates.
    return to ? mapToItem(to, point) : mapToScene(point);
}

QPointF View::convertPointFrom(QPointF point, const View* from) const
{
    return from ? mapFromItem(from, point) : mapFromScene(point);
}

QRectF View::convertRectTo(const QRectF& rect, const View* to) const
{
    return to ? mapRectToItem(to, rect) : mapRectToScene(rect);
}

QRectF View::convertRectFrom(const QRectF& rect, const View* from) const
{
    return from ? mapRectFromItem(from, rect) : mapRectFromScene(rect);
}

// Animation ------------------------------------------------------------------

void View::animate(double duration, const std::function<void()>& changes, std::function<void(bool)> completion)
{
    // The short form uses no delay and an InOutQuad curve.
    ViewAnimator::animate(duration, 0.0, QEasingCurve(QEasingCurve::InOutQuad), changes, std::move(completion));
}

void View::animate(double duration, double delay, const QEasingCurve& easing,
    const std::function<void()>& changes, std::function<void(bool)> completion)
{
    ViewAnimator::animate(duration, delay, easing, changes, std::move(completion));
}

// Painting -------------------------------------------------------------------

QPainterPath View::shape() const
{
    // Uses the drawn bounds; Qt relies on this path for clipping and for its own hit tests.
    QPainterPath path;
    if (m_decoration.cornerRadius > 0.0)
        path.addRoundedRect(m_presentedBounds, m_decoration.cornerRadius, m_decoration.cornerRadius);
    else
        path.addRect(m_presentedBounds);
    return path;
}

void View::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // Background, then the custom drawing, then the border; Qt paints the child items afterwards,
    // over all three.
    m_decoration.paintBackground(*painter, m_presentedBounds);
    draw(*painter, m_presentedBounds);
    m_decoration.paintBorder(*painter, m_presentedBounds);
}

void View::draw(QPainter&, const QRectF&) {}

} // namespace halvane
