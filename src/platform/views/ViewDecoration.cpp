#include "platform/views/ViewDecoration.h"

#include "platform/views/ImageBlur.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace halvane {

QMarginsF ViewDecoration::outset() const
{
    if (!hasShadow())
        return {};
    const double r = shadowRadius * 1.5 + 1.0;
    return QMarginsF(std::max(0.0, r - shadowOffset.x()), std::max(0.0, r - shadowOffset.y()),
        std::max(0.0, r + shadowOffset.x()), std::max(0.0, r + shadowOffset.y()));
}

void ViewDecoration::paintBackground(QPainter& painter, const QRectF& rect)
{
    if (hasShadow())
        paintShadow(painter, rect);
    if (background.alpha() == 0)
        return;
    if (cornerRadius <= 0.0) {
        painter.fillRect(rect, background);
        return;
    }
    const bool aa = painter.testRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(rect, cornerRadius, cornerRadius);
    painter.setRenderHint(QPainter::Antialiasing, aa);
}

void ViewDecoration::paintBorder(QPainter& painter, const QRectF& rect) const
{
    if (borderWidth <= 0.0 || borderColor.alpha() == 0)
        return;
    // The border lies inside the bounds.
    const double h = borderWidth / 2.0;
    const QRectF r = rect.adjusted(h, h, -h, -h);
    const bool aa = painter.testRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::Antialiasing, cornerRadius > 0.0);
    painter.setPen(QPen(borderColor, borderWidth));
    painter.setBrush(Qt::NoBrush);
    if (cornerRadius > 0.0) {
        const double cr = std::max(0.0, cornerRadius - h);
        painter.drawRoundedRect(r, cr, cr);
    } else {
        painter.drawRect(r);
    }
    painter.setRenderHint(QPainter::Antialiasing, aa);
}

void ViewDecoration::paintShadow(QPainter& painter, const QRectF& rect)
{
    const double scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const double pad = shadowRadius * 1.5 + 1.0;
    if (m_shadow.isNull() || m_shadowSize != rect.size() || m_shadowScale != scale
        || m_shadowRadius != shadowRadius || m_shadowCorner != cornerRadius) {
        const QSizeF logical = rect.size() + QSizeF(2 * pad, 2 * pad);
        QImage mask(std::max(1, int(std::ceil(logical.width() * scale))),
            std::max(1, int(std::ceil(logical.height() * scale))), QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        {
            QPainter p(&mask);
            p.scale(scale, scale);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawRoundedRect(QRectF(QPointF(pad, pad), rect.size()), cornerRadius, cornerRadius);
        }
        ImageBlur::blur(mask, shadowRadius * scale);
        m_shadow = mask;
        m_shadowSize = rect.size();
        m_shadowScale = scale;
        m_shadowRadius = shadowRadius;
        m_shadowCorner = cornerRadius;
    }
    // The mask is black; colour and opacity go on at drawing time.
    const QRectF target(rect.topLeft() + shadowOffset - QPointF(pad, pad),
        rect.size() + QSizeF(2 * pad, 2 * pad));
    const double opacity = painter.opacity();
    painter.setOpacity(opacity * shadowOpacity * shadowColor.alphaF());
    if (shadowColor.red() == 0 && shadowColor.green() == 0 && shadowColor.blue() == 0) {
        painter.drawImage(target, m_shadow);
    } else {
        QImage tinted = m_shadow;
        QPainter tp(&tinted);
        tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tp.fillRect(tinted.rect(), QColor(shadowColor.red(), shadowColor.green(), shadowColor.blue()));
        tp.end();
        painter.drawImage(target, tinted);
    }
    painter.setOpacity(opacity);
}

} // namespace halvane
