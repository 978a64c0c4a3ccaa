#pragma once

#include <QColor>
#include <QImage>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace halvane {

// A view's background, corner radius, border and shadow, and the drawing of
// them. The blurred shadow is made once per size and style and reused.
class ViewDecoration {
public:
    QColor background = QColor(0, 0, 0, 0);
    double cornerRadius = 0.0;
    double borderWidth = 0.0;
    QColor borderColor = Qt::black;
    QColor shadowColor = Qt::black;
    double shadowOpacity = 0.0;
    double shadowRadius = 3.0;
    QPointF shadowOffset {0.0, -3.0};

    bool hasShadow() const { return shadowOpacity > 0.0 && shadowColor.alpha() > 0; }
    // How far the shadow reaches beyond the bounds.
    QMarginsF outset() const;

    void paintBackground(QPainter& painter, const QRectF& rect);
    void paintBorder(QPainter& painter, const QRectF& rect) const;

private:
    void paintShadow(QPainter& painter, const QRectF& rect);

    // A rounded shape drawn once into a picture at the device's scale and
    // copied from then on (see paintBackground).
    struct ShapeCache {
        QImage picture;
        QSizeF size;
        double scale = 0.0;
        double radius = -1.0;
        QRgb colour = 0;
        double width = -1.0;
    };
    template <class Paint>
    static void paintCached(QPainter& painter, const QRectF& rect, ShapeCache& cache, QRgb colour, double width,
                            double radius, Paint paint);
    ShapeCache m_fill;
    mutable ShapeCache m_border;

    QImage m_shadow;
    QSizeF m_shadowSize;
    double m_shadowScale = 0.0;
    double m_shadowRadius = -1.0;
    double m_shadowCorner = -1.0;
};

} // namespace halvane
