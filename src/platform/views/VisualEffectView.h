#pragma once

#include "platform/views/View.h"

#include <QImage>

namespace halvane {

// Frosted glass: a blurred snapshot of what lies below the view in the
// window, washed with the style's tint. The snapshot is taken by refresh()
// (after the content below changed), not every frame.
class VisualEffectView : public View {
    Q_OBJECT
public:
    enum class Style { Light, ExtraLight, Dark };

    explicit VisualEffectView(Style style, const QRectF& frame = {});

    Style style() const { return m_style; }
    void setStyle(Style style);
    double blurRadius() const { return m_radius; }
    void setBlurRadius(double radius) { m_radius = radius; }

    void refresh();
    bool hasSnapshot() const { return !m_snapshot.isNull(); }

protected:
    void draw(QPainter& painter, const QRectF& rect) override;

private:
    QColor tint() const;

    Style m_style;
    double m_radius = 30.0;
    QImage m_snapshot;
};

} // namespace halvane
