#pragma once

#include "platform/views/View.h"

#include <utility>
#include <vector>

namespace halvane {

// Rule-of-thirds lines over the preview; takes no touches.
class CameraGrid : public View {
    Q_OBJECT
public:
    explicit CameraGrid(const QRectF& frame);

    // A one-point black line, vertical when the x's are equal.
    void addLineFrom(QPointF from, QPointF to);

protected:
    // The thirds of the new size.
    void resized(QSizeF old) override;

private:
    static QRectF lineFrame(QPointF from, QPointF to);
    // The four lines of the thirds for this size, in the order they are made.
    static std::vector<std::pair<QPointF, QPointF>> thirds(QSizeF size);
};

} // namespace halvane
