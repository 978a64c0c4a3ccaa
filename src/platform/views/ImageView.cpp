/*
 * Places a picture in the view's bounds by content mode and draws it from a pixmap cached at the
 * exact device size. The tint is animated through `applyPresentation`. As a template, the cache
 * holds the picture's alpha filled with the presented tint. Setters that change where the picture
 * lands also report a geometry change, because `boundingRect` depends on that placement.
 */
#include "platform/views/ImageView.h"

#include <QPainter>

#include <cmath>

namespace halvane {

ImageView::ImageView(const QRectF& frame)
    : View(frame)
{
    // The view takes no touches by default.
    setUserInteractionEnabled(false);
}

ImageView::ImageView(const QImage& image)
    : ImageView(QRectF())
{
    setImage(image);
    // For example, a 200×100 picture at pixel ratio 2 gives a frame of 100×50 at the origin.
    setFrame(QRectF(QPointF(0, 0), imagePointSize()));
}

QSizeF ImageView::imagePointSize() const
{
    if (m_image.isNull())
        return {};
    return QSizeF(m_image.size()) / m_image.devicePixelRatio();
}

void ImageView::invalidate()
{
    // Clearing the cache makes the next draw rescale the picture.
    m_cache = QPixmap();
    update();
}

void ImageView::setImage(const QImage& image)
{
    // The picture rect feeds `boundingRect`, so the scene must be told before it changes.
    prepareGeometryChange();
    m_image = image;
    invalidate();
}

void ImageView::setContentMode(ContentMode mode)
{
    prepareGeometryChange();
    m_mode = mode;
    invalidate();
}

void ImageView::setTemplate(bool isTemplate)
{
    m_template = isTemplate;
    invalidate();
}

void ImageView::setTintColor(const QColor& color)
{
    // The same colour is still applied while an animation runs, so that the animation is
    // retargeted.
    if (color == m_tint && !isAnimating(TintColorProperty))
        return;
    m_tint = color;
    // The animation starts from the colour on screen, not from the previous model colour.
    changeProperty(TintColorProperty, AnimatableValue::of(m_presentedTint), AnimatableValue::of(color));
}

void ImageView::applyPresentation(int property, const AnimatableValue& value)
{
    if (property == TintColorProperty) {
        m_presentedTint = value.color();
        // A picture that is not a template does not use the tint, so nothing needs redrawing.
        if (m_template)
            update();
        return;
    }
    if (property == BoundsProperty)
        prepareGeometryChange();
    View::applyPresentation(property, value);
}

QSizeF ImageView::sizeThatFits(QSizeF) const
{
    return imagePointSize();
}

QRectF ImageView::imageRectIn(const QRectF& rect) const
{
    const QSizeF img = imagePointSize();
    if (img.isEmpty())
        return {};
    QSizeF s = img;
    switch (m_mode) {
    case ContentMode::ScaleToFill:
        return rect;
    case ContentMode::AspectFit:
        // For example, a 100×50 picture fitted into 80×80 becomes 80×40, centred at y 20. Filling
        // instead gives 160×80, which starts at x −40.
        s = img.scaled(rect.size(), Qt::KeepAspectRatio);
        break;
    case ContentMode::AspectFill:
        s = img.scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
        break;
    case ContentMode::Center:
        break;
    }
    QRectF r(QPointF(0, 0), s);
    r.moveCenter(rect.center());
    return r;
}

QRectF ImageView::boundingRect() const
{
    // A filled or centred picture may reach beyond the bounds.
    return View::boundingRect().united(imageRectIn(presentedBounds()));
}

void ImageView::draw(QPainter& painter, const QRectF& rect)
{
    if (m_image.isNull())
        return;
    const QRectF target = imageRectIn(rect);
    if (target.isEmpty())
        return;
    const QTransform& wt = painter.worldTransform();
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The length of the transform's x axis, times the device pixel ratio, gives pixels per point.
    // For example, 80×40 at scale 1 on a ratio-2 screen wants 160×80.
    const double scale = std::hypot(wt.m11(), wt.m12()) * dpr;
    const QSize want(std::max(1, int(std::lround(target.width() * scale))),
        std::max(1, int(std::lround(target.height() * scale))));
    // Zero when the view is not a template, so only real tint changes make the cache stale.
    const QRgb tint = m_template ? m_presentedTint.rgba() : 0;
    const bool resizing = isAnimating(BoundsProperty) || isAnimating(TransformProperty);
    // A size change alone is ignored while the bounds or transform animate, and the cache is
    // redrawn once the animation has finished.
    const bool stale = m_cache.isNull() || tint != m_cacheTint || (m_cache.size() != want && !resizing);
    if (stale) {
        // Scaled once to its drawn size; while the view is being resized the
        // old one is stretched instead of rescaling every frame.
        QImage scaled = (want == m_image.size())
            ? m_image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
            : m_image.scaled(want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (m_template) {
            QPainter p(&scaled);
            // `SourceIn` keeps each pixel's alpha and replaces its colour with the tint.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(scaled.rect(), m_presentedTint);
        }
        m_cache = QPixmap::fromImage(std::move(scaled));
        m_cacheTint = tint;
    }
    // Only pure translation and scale qualify. A rotated or sheared painter takes the stretched
    // path below.
    if (m_cache.size() == want && wt.type() <= QTransform::TxScale) {
        // At its own size it is copied, never resampled (which also waits
        // for Qt's span threads).
        m_cache.setDevicePixelRatio(scale);
        painter.drawPixmap(target.topLeft(), m_cache);
        return;
    }
    m_cache.setDevicePixelRatio(1.0);
    // Drawn stretched into the target at ratio 1.
    painter.drawPixmap(target, m_cache, QRectF(m_cache.rect()));
}

} // namespace halvane
