#pragma once

#include "platform/views/View.h"

namespace halvane {

// A coloured overlay with a transparent round hole in its middle: the
// launch mask. Screens grow or shrink the hole step by step with
// forceUpdateInValue.
class HollowCircleView : public View {
    Q_OBJECT
public:
    explicit HollowCircleView(const QRectF& frame = {});

    QColor outsideColor() const { return m_outsideColor; }
    void setOutsideColor(const QColor& color);
    // The hole's diameter in points; 0 covers everything.
    void forceUpdateInValue(double diameter);
    double getHoleSize() const { return m_penSize; }
    // The hole in the view's own coordinates: the circle of the given
    // diameter centred in the view, or, where that square reaches past the
    // bounds, the ellipse inscribed in the part of it inside them.
    QRectF holeRect() const;

protected:
    void draw(QPainter& painter, const QRectF& rect) override;

private:
    QRectF holeRectIn(const QRectF& bounds) const;

    double m_penSize = 0.0;
    QColor m_outsideColor;
};

} // namespace halvane
