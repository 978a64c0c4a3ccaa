#pragma once

#include "platform/views/View.h"

#include <QImage>
#include <QPixmap>

namespace halvane {

// A picture placed in the bounds by a content mode. As a template it draws
// only the picture's alpha, in the tint colour. The picture is scaled once
// to the size it is drawn at and reused until that size or the tint changes.
class ImageView : public View {
    Q_OBJECT
public:
    enum class ContentMode { ScaleToFill, AspectFit, AspectFill, Center };
    enum { TintColorProperty = FirstSubclassProperty };

    explicit ImageView(const QRectF& frame = {});
    // Sized to the picture (its device pixel ratio gives points).
    explicit ImageView(const QImage& image);

    QImage image() const { return m_image; }
    void setImage(const QImage& image);
    ContentMode contentMode() const { return m_mode; }
    void setContentMode(ContentMode mode);
    bool isTemplate() const { return m_template; }
    void setTemplate(bool isTemplate);
    QColor tintColor() const { return m_tint; }
    void setTintColor(const QColor& color);
    // Where the picture lands, in this view's coordinates.
    QRectF imageRect() const { return imageRectIn(bounds()); }

    QSizeF sizeThatFits(QSizeF size) const override;
    QRectF boundingRect() const override;

protected:
    void draw(QPainter& painter, const QRectF& rect) override;
    void applyPresentation(int property, const AnimatableValue& value) override;

private:
    QRectF imageRectIn(const QRectF& rect) const;
    QSizeF imagePointSize() const;
    void invalidate();

    QImage m_image;
    ContentMode m_mode = ContentMode::ScaleToFill;
    bool m_template = false;
    QColor m_tint = Qt::black;
    QColor m_presentedTint = Qt::black;
    QPixmap m_cache;
    QRgb m_cacheTint = 0;
};

} // namespace halvane
