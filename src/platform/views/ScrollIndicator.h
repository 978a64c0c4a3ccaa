#pragma once

#include "platform/views/Tween.h"

#include <QGraphicsItem>

namespace halvane {

// The thin bar that shows where a scroll view is; drawn above its content,
// it appears while scrolling and fades out after.
class ScrollIndicator final : public QGraphicsItem {
public:
    explicit ScrollIndicator(QGraphicsItem* parent);

    void setBar(const QRectF& rect); // in the scroll view's coordinates
    void flash();                      // show now, fade out after a moment

    QRectF boundingRect() const override { return m_rect; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    QRectF m_rect;
    Tween m_fade;
};

} // namespace halvane
