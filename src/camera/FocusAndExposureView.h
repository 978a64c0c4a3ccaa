#pragma once

#include "platform/views/View.h"

namespace halvane {

class Slider;

// The focus square: a yellow frame with a vertical exposure scale to its
// left, a sun on the scale at the exposure bias and two lines that leave a
// gap around the sun. It only shows; touches go through to the camera screen.
class FocusAndExposureView : public View {
    Q_OBJECT
public:
    static constexpr double side = 90;
    static constexpr double sunGap = 45;

    explicit FocusAndExposureView(const QRectF& frame);

    void setMinimalExposureValue(float value);
    void setMaximalExposureValue(float value);
    // Moves the sun to the value and the lines around it.
    void setExposureValue(double value);
    void setShowExposure(bool show);

    double exposureValue() const;
    Slider* slider() const { return m_slider; }
    View* aboveLine() const { return m_aboveLine; }
    View* belowLine() const { return m_belowLine; }

private:
    Slider* m_slider = nullptr;
    View* m_aboveLine = nullptr;
    View* m_belowLine = nullptr;
};

} // namespace halvane
