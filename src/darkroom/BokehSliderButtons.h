#pragma once

#include "darkroom/ToolbarSliderButtons.h"

namespace halvane {

// Cancel / OK of the bokeh slider: the texture layer stays the working layer
// and the bokeh picker comes back.
class BokehSliderButtons : public ToolbarSliderButtons {
    Q_OBJECT
public:
    explicit BokehSliderButtons(const QRectF& frame = {});

    void cancelButtonPressed() override;
    void okButtonPressed() override;
};

} // namespace halvane
