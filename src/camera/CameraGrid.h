#pragma once

#include "platform/views/View.h"

namespace halvane {

// Rule-of-thirds lines over the preview; takes no touches.
class CameraGrid : public View {
    Q_OBJECT
public:
    explicit CameraGrid(const QRectF& frame);

    // A one-point black line, vertical when the x's are equal.
    void addLineFrom(QPointF from, QPointF to);
};

} // namespace halvane
