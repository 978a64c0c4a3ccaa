#pragma once

#include "darkroom/ToolbarSliderButtons.h"

namespace halvane {

// Cancel / OK of the dust slider: the texture layer stays the working layer
// and the dust picker comes back.
class DustSliderButtons : public ToolbarSliderButtons {
    Q_OBJECT
public:
    explicit DustSliderButtons(const QRectF& frame = {});

    void cancelButtonPressed() override;
    void okButtonPressed() override;
};

} // namespace halvane
