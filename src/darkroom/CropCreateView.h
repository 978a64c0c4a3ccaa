#pragma once

#include "layers/DarkroomCropLayer.h"
#include "platform/views/Tween.h"
#include "platform/views/View.h"

#include <QImage>

#include <functional>

namespace halvane {

// The crop rectangle editor over the photograph: the outside darkened, a
// white frame, corner handles (and edge handles in the free mode). One
// finger drags a corner, an edge or the whole rectangle; the result is
// written to the working crop layer when the drag ends.
class CropCreateView : public View {
    Q_OBJECT
public:
    enum class GestureState { Began, Changed, Ended, Cancelled };
    // What a drag moves.
    enum Direction {
        None = 0,
        TopLeft = 1,
        TopRight = 2,
        BottomLeft = 3,
        BottomRight = 4,
        TopEdge = 5,
        BottomEdge = 6,
        LeftEdge = 7,
        RightEdge = 8,
        Move = 9,
    };
    static constexpr double handleSize = 50;
    static constexpr double animationSeconds = 0.25;

    explicit CropCreateView(const QRectF& frame = {});

    // The rectangle as fractions of the photograph, origin top-left.
    CropRect getCropProcRect() const;
    // Each side truncated to whole points.
    void setCropProcRect(const CropRect& rect);
    void setMaxRect(const QRectF& rect);
    QRectF maxRect() const { return m_maxRect; }
    QRectF intRect() const { return m_intRect; }

    // The drag (one finger), in this view's points.
    void panning(GestureState state, QPointF at);
    // The rect grown by 25 on every side.
    static QRectF enlargeCGRectByTwo(const QRectF& rect);
    int getPredefiniedCropSize() const { return m_cropType; }
    double cropRatio() const { return m_cropRatio; }
    int movingDirection() const { return m_movingDirection; }
    // Takes up the type (and its ratio); with animation a fixed ratio eases
    // to the largest such rectangle centred in the photograph.
    void usePredefinedCropSize(int type, bool animate);
    // Eases the rectangle to (x, y, width, height) over a quarter second,
    // then writes it to the crop layer.
    void adjustRectangleWithAnimation(double x, double y, double width, double height);
    bool isAnimating() const { return m_tween.isRunning(); }
    // A running ease jumps to its end (and is written), e.g. before OK.
    void finishAnimation();
    bool isPortrait() const { return m_maxRect.width() < m_maxRect.height(); }

    // The arrow keys: the rectangle moves by whole points within the photograph.
    void nudge(double dx, double dy);

    // The 50 x 50 squares around the corners and edge midpoints.
    QRectF tlRect() const;
    QRectF trRect() const;
    QRectF blRect() const;
    QRectF brRect() const;
    QRectF tcRect() const;
    QRectF bcRect() const;
    QRectF lcRect() const;
    QRectF rcRect() const;

    // A drag with the right button turns the photograph instead (the desktop's
    // stand-in for two fingers); the overlay takes it.
    void setRotationDragHandler(std::function<void(GestureState, QPointF)> handler)
    {
        m_rotationDrag = std::move(handler);
    }
    // While two fingers turn the photograph, one-finger drags are ignored.
    void setRotating(bool rotating) { m_rotating = rotating; }

    void touchesBegan(const Touch& touch) override;
    void touchesMoved(const Touch& touch) override;
    void touchesEnded(const Touch& touch) override;
    void touchesCancelled(const Touch& touch) override;

protected:
    void draw(QPainter& painter, const QRectF& rect) override;

private:
    void chooseDirection(QPointF at);
    // False when the event was refused (nothing changes).
    bool moveCorner(double dx, double dy);
    bool moveEdge(double dx, double dy);
    void moveWhole(double dx, double dy);
    void writeToLayer() const;
    void setIntRect(const QRectF& rect);
    void endTouch(const Touch& touch, bool cancelled);

    QRectF m_intRect;
    QRectF m_maxRect;
    QImage m_topLeft, m_topRight, m_bottomLeft, m_bottomRight, m_topCenter, m_bottomCenter, m_leftCenter,
        m_rightCenter;
    int m_cropType = 1;
    double m_cropRatio = 1.0;
    QRectF m_startRect;
    QPointF m_startPoint;
    int m_movingDirection = None;

    Tween m_tween;
    QRectF m_animationTarget;
    std::function<void(GestureState, QPointF)> m_rotationDrag;
    int m_touchId = -1;
    bool m_touchRotates = false;
    bool m_touchMoved = false;
    bool m_rotating = false;
};

} // namespace halvane
