#pragma once

#include "platform/views/View.h"

namespace halvane {

// A dot half the view's size, centred in it: the marker of the active film,
// texture or ISO step. White until told otherwise; an outline is optional.
class CircleView : public View {
    Q_OBJECT
public:
    explicit CircleView(const QRectF& frame = {});

    QColor color() const { return m_fill; }
    void setColor(const QColor& color);
    // A 1-point outline in that colour.
    QColor strokeColor() const { return m_stroke; }
    void setStrokeColor(const QColor& color);
    // The dot's rectangle in the view's own coordinates.
    QRectF dotRect() const;

protected:
    void draw(QPainter& painter, const QRectF& rect) override;

private:
    QColor m_fill = Qt::white;
    QColor m_stroke = Qt::transparent;
};

} // namespace halvane
