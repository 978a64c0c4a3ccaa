/*
 * Draws a view's decoration: the shadow first, then the background fill, with the border painted
 * by its own call. The shadow is a black rounded mask, blurred once and kept in m_shadow until the
 * size, device scale, blur radius or corner radius changes; its colour and opacity are applied at
 * each draw. Rounded fills and borders go through paintCached, which keeps one ShapeCache per kind
 * and redraws it only when the size, scale, colour, width or radius differs. outset reports how
 * far the blurred shadow reaches past the bounds.
 */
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
    // This padding matches paintShadow's pad: 1.5 blur radii plus one point. With the default
    // radius 3 and offset (0, -3), r = 5.5, so the margins are left 5.5, top 8.5, right 5.5 and
    // bottom 2.5. An offset larger than r clamps that side to zero.
    const double r = shadowRadius * 1.5 + 1.0;
    return QMarginsF(std::max(0.0, r - shadowOffset.x()), std::max(0.0, r - shadowOffset.y()),
        std::max(0.0, r + shadowOffset.x()), std::max(0.0, r + shadowOffset.y()));
}

// Qt's span filler hands the spans of any antialiased shape taller than a
// few rows to a thread pool and waits for it, so a frame of many small
// rounded panels waits more than it draws. Small shapes are drawn once into
// a picture at the device's scale and copied after, which never waits.
template <class Paint>
void ViewDecoration::paintCached(QPainter& painter, const QRectF& rect, ShapeCache& cache, QRgb colour, double width,
    double radius, Paint paint)
{
    constexpr double largestCachedArea = 600.0 * 600.0;
    const QTransform device = painter.deviceTransform();
    const double scale = device.m11();
    // The picture is copied axis-aligned, so only a pure scale with equal x and y factors can use
    // it. Anything rotated or sheared, and any shape over 600×600 device pixels, is painted
    // directly.
    const bool plainScale = device.type() <= QTransform::TxScale && scale > 0.0 && scale == device.m22();
    if (!plainScale || rect.width() * rect.height() * scale * scale > largestCachedArea) {
        paint(painter, rect);
        return;
    }
    // A change in size, scale, colour, border width or radius redraws the picture. The null image
    // and the -1 defaults in ShapeCache force a draw on the first call.
    if (cache.picture.isNull() || cache.size != rect.size() || cache.scale != scale || cache.colour != colour
        || cache.width != width || cache.radius != radius) {
        // The size is in device pixels, rounded up, with at least one. A 100.3×40 rect at scale 2
        // gives a 201×80 image, which its device pixel ratio draws back as 100.5×40 points.
        QImage picture(std::max(1, int(std::ceil(rect.width() * scale))), std::max(1, int(std::ceil(rect.height() * scale))),
            QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(scale);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        paint(p, QRectF(QPointF(0, 0), rect.size()));
        p.end();
        cache = ShapeCache{std::move(picture), rect.size(), scale, radius, colour, width};
    }
    painter.drawImage(rect.topLeft(), cache.picture);
}

void ViewDecoration::paintBackground(QPainter& painter, const QRectF& rect)
{
    if (hasShadow())
        paintShadow(painter, rect);
    if (background.alpha() == 0)
        return;
    // Square corners need no antialiasing and fill quickly, so they bypass the cache.
    if (cornerRadius <= 0.0) {
        painter.fillRect(rect, background);
        return;
    }
    const QColor colour = background;
    const double radius = cornerRadius;
    paintCached(painter, rect, m_fill, colour.rgba(), 0.0, radius, [&](QPainter& p, const QRectF& r) {
        const bool aa = p.testRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(r, radius, radius);
        // The hint is restored because, on the direct path, p is the caller's painter.
        p.setRenderHint(QPainter::Antialiasing, aa);
    });
}

void ViewDecoration::paintBorder(QPainter& painter, const QRectF& rect) const
{
    if (borderWidth <= 0.0 || borderColor.alpha() == 0)
        return;
    const QColor colour = borderColor;
    const double width = borderWidth, radius = cornerRadius;
    auto paint = [&](QPainter& p, const QRectF& bounds) {
        // The border lies inside the bounds.
        const double h = width / 2.0;
        // The stroke is centred on a rect inset by half its width, so a 2-point border covers
        // exactly the outer 2 points of the bounds.
        const QRectF r = bounds.adjusted(h, h, -h, -h);
        const bool aa = p.testRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::Antialiasing, radius > 0.0);
        p.setPen(QPen(colour, width));
        p.setBrush(Qt::NoBrush);
        if (radius > 0.0) {
            // The stroke's centre line sits h inside the edge, so its radius shrinks by h to keep
            // the outer edge on the fill's curve. It is clamped at 0.
            const double cr = std::max(0.0, radius - h);
            p.drawRoundedRect(r, cr, cr);
        } else {
            p.drawRect(r);
        }
        p.setRenderHint(QPainter::Antialiasing, aa);
    };
    if (radius <= 0.0) {
        paint(painter, rect);
        return;
    }
    paintCached(painter, rect, m_border, colour.rgba(), width, radius, paint);
}

void ViewDecoration::paintShadow(QPainter& painter, const QRectF& rect)
{
    // The scale comes from the paint device's pixel ratio, not from the painter's transform as in
    // paintCached. With no device it falls back to 1.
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
            // The shape is placed pad points in from each side, which leaves room for the blur to
            // fade out before the image edge.
            p.drawRoundedRect(QRectF(QPointF(pad, pad), rect.size()), cornerRadius, cornerRadius);
        }
        // The blur radius is converted to device pixels because the mask is drawn at device
        // resolution.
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
    // The effective opacity is the painter's own times the shadow opacity times the colour's
    // alpha. The painter's opacity is restored at the end.
    painter.setOpacity(opacity * shadowOpacity * shadowColor.alphaF());
    // Pure black uses the mask as it is. Any other colour is applied to a copy on every draw:
    // SourceIn keeps the mask's alpha and replaces its colour with the opaque RGB, since alpha is
    // already in the opacity.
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
