#pragma once

#include "platform/views/AnimatableValue.h"
#include "platform/views/Touch.h"
#include "platform/views/ViewAnimator.h"
#include "platform/views/ViewDecoration.h"
#include "platform/views/ViewTransform.h"

#include <QEasingCurve>
#include <QGraphicsObject>

class QKeyEvent;
class QMimeData;
class QInputEvent;

#include <functional>
#include <memory>
#include <vector>

namespace halvane {

class Window;

// The base of everything on screen: a rectangle placed by its centre and
// bounds in its superview, with alpha, colours, corner radius, border,
// shadow and a transform about its centre. Children may lie outside the
// bounds and still draw and take touches unless clipsToBounds is set.
//
// Coordinates: a view's own coordinates are its bounds (a scroll view moves
// the bounds origin to scroll); the frame is the bounds' rectangle in the
// superview. Setters change the model at once; inside View::animate what is
// drawn (the presentation) moves there over time.
class View : public QGraphicsObject {
    Q_OBJECT
public:
    // Animatable properties; subclasses number theirs from FirstSubclassProperty.
    enum Property {
        CenterProperty,
        BoundsProperty,
        AlphaProperty,
        TransformProperty,
        BackgroundColorProperty,
        BorderColorProperty,
        ShadowColorProperty,
        FirstSubclassProperty = 16,
    };

    explicit View(const QRectF& frame = {});
    ~View() override;

    // Geometry (model values).
    QRectF frame() const;
    void setFrame(const QRectF& frame);
    QPointF center() const { return m_center; }
    void setCenter(QPointF center);
    QRectF bounds() const { return m_bounds; }
    void setBounds(const QRectF& bounds);
    QSizeF size() const { return m_bounds.size(); }
    double width() const { return m_bounds.width(); }
    double height() const { return m_bounds.height(); }
    ViewTransform viewTransform() const { return m_transform; }
    void setViewTransform(const ViewTransform& transform);

    // What is drawn at this moment.
    QPointF presentedCenter() const { return m_presentedCenter; }
    QRectF presentedBounds() const { return m_presentedBounds; }
    QRectF presentedFrame() const;
    double presentedAlpha() const { return m_presentedAlpha; }
    ViewTransform presentedTransform() const { return m_presentedTransform; }
    QColor presentedBackgroundColor() const { return m_decoration.background; }

    // Appearance.
    double alpha() const { return m_alpha; }
    void setAlpha(double alpha);
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);
    bool clipsToBounds() const { return m_clipsToBounds; }
    void setClipsToBounds(bool clips);
    bool isUserInteractionEnabled() const { return m_userInteraction; }
    void setUserInteractionEnabled(bool enabled) { m_userInteraction = enabled; }
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);
    double cornerRadius() const { return m_decoration.cornerRadius; }
    void setCornerRadius(double radius);
    double borderWidth() const { return m_decoration.borderWidth; }
    void setBorderWidth(double width);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor& color);
    QColor shadowColor() const { return m_shadowColor; }
    void setShadowColor(const QColor& color);
    double shadowOpacity() const { return m_decoration.shadowOpacity; }
    void setShadowOpacity(double opacity);
    double shadowRadius() const { return m_decoration.shadowRadius; }
    void setShadowRadius(double radius);
    QPointF shadowOffset() const { return m_decoration.shadowOffset; }
    void setShadowOffset(QPointF offset);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    // This view or the first descendant with the tag, depth first.
    View* viewWithTag(int tag);

    // Hierarchy. A view owns its subviews; the superview pointer is a plain
    // back reference.
    View* addSubview(View* view);
    template<class T> T* addSubview(std::unique_ptr<T> view)
    {
        T* raw = view.release();
        addSubview(static_cast<View*>(raw));
        return raw;
    }
    void insertSubview(View* view, int index);
    void insertSubviewBelow(View* view, View* sibling);
    void insertSubviewAbove(View* view, View* sibling);
    // Detaches the view; it is deleted when control returns to the event loop
    // unless it was added to another view by then.
    void removeFromSuperview();
    // Detaches the view and hands it to the caller.
    std::unique_ptr<View> takeFromSuperview();
    View* superview() const { return m_superview; }
    const std::vector<View*>& subviews() const { return m_subviews; }
    void bringSubviewToFront(View* view);
    void sendSubviewToBack(View* view);
    bool isDescendantOf(const View* view) const;
    Window* window() const;

    // Layout and drawing.
    void setNeedsLayout();
    void layoutIfNeeded();
    void setNeedsDisplay() { update(); }
    virtual QSizeF sizeThatFits(QSizeF size) const;
    void sizeToFit();

    // Touches. hitTest takes a point in this view's coordinates and returns
    // the front-most visible, interactive, not transparent view under it.
    virtual View* hitTest(QPointF point);
    virtual bool pointInside(QPointF point) const;
    virtual void touchesBegan(const Touch& touch);
    virtual void touchesMoved(const Touch& touch);
    virtual void touchesEnded(const Touch& touch);
    virtual void touchesCancelled(const Touch& touch);
    // True while this view owns the current touch outright (a dragged thumb,
    // a scroll in progress): no ancestor may take it over.
    virtual bool holdsTouch() const { return false; }
    // Ancestors that watch their descendants' touches (scroll views) see
    // every phase first and may take a moving touch over.
    bool watchesDescendantTouches() const { return m_watchesTouches; }
    virtual void descendantTouch(TouchPhase phase, const Touch& touch);
    virtual bool shouldTakeOverTouch(const Touch& touch);
    // The wheel: true when used; otherwise it goes to the superview.
    virtual bool scrollWheel(const WheelInput& input);
    // Views that are real Qt controls get the mouse and keyboard as they are.
    virtual bool handlesNativeInput() const { return false; }

    // Keys (a responder chain): the window gives a key to the front-most
    // shown view that accepts keys; what it does not use (false) goes on up
    // its superviews. A screen overrides these and knows nothing of the
    // screens over it.
    virtual bool acceptsKeys() const { return false; }
    virtual bool keyPressed(QKeyEvent* event);
    virtual bool keyReleased(QKeyEvent* event);
    // Files dragged onto the window go the same way: the first view up the
    // chain that can take them does.
    virtual bool canTakeDrop(const QMimeData& mime) const;
    virtual void takeDrop(const QMimeData& mime);
    // Touchpad gestures (rotation) and touch-screen events with their
    // fingers go to the view under them, then up; true stops a gesture there
    // (touches go on to their views whatever is answered).
    virtual bool gestureEvent(QInputEvent* event);
    // The front-most shown view under this one (itself included) that
    // accepts keys and lies at least partly inside `visible` (scene
    // coordinates): views paged or slid out of sight are passed over.
    View* frontmostKeyResponder(const QRectF& visible);
    // The bounds in window coordinates where the model puts them (not where
    // a running animation draws them); transforms are not applied.
    QRectF modelFrameInWindow() const;

    // Coordinate conversion; nullptr stands for the window.
    QPointF convertPointTo(QPointF point, const View* to) const;
    QPointF convertPointFrom(QPointF point, const View* from) const;
    QRectF convertRectTo(const QRectF& rect, const View* to) const;
    QRectF convertRectFrom(const QRectF& rect, const View* from) const;

    // Block animations: the animatable properties set inside `changes`
    // (centre, frame, bounds, alpha, transform, colours) are drawn moving
    // from their old to their new values; completion(finished) runs exactly
    // once, with false when a later change of the same property replaced or
    // cut short one of the block's animations.
    static void animate(double duration, const std::function<void()>& changes,
        std::function<void(bool)> completion = {});
    static void animate(double duration, double delay, const QEasingCurve& easing,
        const std::function<void()>& changes, std::function<void(bool)> completion = {});
    bool isAnimating() const { return m_animator.isAnimating(); }
    bool isAnimating(int property) const { return m_animator.isAnimating(property); }
    // Jumps every running animation of this view to its end.
    void finishAnimations() { m_animator.finishAll(); }

    // QGraphicsItem
    QRectF boundingRect() const override { return m_boundingRect; }
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    // Custom drawing in this view's coordinates, over the background and
    // under the border and the subviews.
    virtual void draw(QPainter& painter, const QRectF& rect);
    virtual void layoutSubviews() {}
    // The view now has another size than the one its subviews were placed
    // for (built at, or last resized to): place them again for this size,
    // keeping what they show. Runs in the layout pass, parents first. By
    // default subviews that covered the whole view keep covering it (screens
    // over screens, backgrounds); nothing runs for a view built without a size.
    virtual void resized(QSizeF old);
    // The drawn value of a property has changed (per animation frame).
    virtual void applyPresentation(int property, const AnimatableValue& value);
    // Records a change of an animatable property from its drawn value.
    void changeProperty(int property, const AnimatableValue& from, const AnimatableValue& to)
    {
        m_animator.change(property, from, to);
    }
    virtual void boundsChanged(const QRectF& old);
    virtual void didMoveToSuperview() {}
    void setWatchesDescendantTouches(bool watch) { m_watchesTouches = watch; }
    void setPresentedBoundsOrigin(QPointF origin);

private:
    friend class ViewAnimator;
    void detach(bool orphan);
    void updateItemTransform();
    void updateBoundingRect();

    QPointF m_center;
    QRectF m_bounds;
    double m_alpha = 1.0;
    ViewTransform m_transform;
    QColor m_backgroundColor = QColor(0, 0, 0, 0);
    QColor m_borderColor = Qt::black;
    QColor m_shadowColor = Qt::black;

    QPointF m_presentedCenter;
    QRectF m_presentedBounds;
    double m_presentedAlpha = 1.0;
    ViewTransform m_presentedTransform;
    QRectF m_boundingRect;

    ViewDecoration m_decoration;
    ViewAnimator m_animator;
    View* m_superview = nullptr;
    std::vector<View*> m_subviews;
    int m_tag = 0;
    bool m_hidden = false;
    bool m_clipsToBounds = false;
    bool m_userInteraction = true;
    QSizeF m_placedSize;
    bool m_needsLayout = false;
    bool m_orphaned = false;
    bool m_watchesTouches = false;
};

} // namespace halvane
