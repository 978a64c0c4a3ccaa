#pragma once

#include "darkroom/ToolbarSliderButtons.h"

namespace halvane {

// Cancel / OK of the lightLeak slider: the texture layer stays the working layer
// and the lightLeak picker comes back.
class LightLeakSliderButtons : public ToolbarSliderButtons {
    Q_OBJECT
public:
    explicit LightLeakSliderButtons(const QRectF& frame = {});

    void cancelButtonPressed() override;
    void okButtonPressed() override;
};

} // namespace halvane
