/*
 * Builds a focus square that ignores touches, with a yellow border, two one-pixel yellow lines and
 * a sun-thumbed slider turned upright. All three sit on x = kLineX, left of the frame. The slider
 * holds the exposure range, and setExposureValue uses that range to place the sun and size the
 * lines around it, so the minimum and maximum should be set before a value.
 */
#include "camera/FocusAndExposureView.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/views/Slider.h"
#include "platform/views/ViewTransform.h"
#include "widgets/WidgetImages.h"

namespace halvane {

namespace {
const QColor kYellow(255, 204, 0);
constexpr double kLineX = -22.5;
} // namespace

FocusAndExposureView::FocusAndExposureView(const QRectF& frame) : View(frame) {
    setUserInteractionEnabled(false);
    setBorderColor(kYellow);
    setBorderWidth(1);
    setCornerRadius(6);
    const double h = frame.height();

    auto line = [this](QRectF rect) {
        auto view = std::make_unique<View>(rect);
        view->setBackgroundColor(kYellow);
        view->setUserInteractionEnabled(false);
        return addSubview(std::move(view));
    };
    // Both lines start with no height; setExposureValue gives them their lengths.
    m_aboveLine = line(QRectF(kLineX, 0, 1, 0));
    m_belowLine = line(QRectF(kLineX, h, 1, 0));

    // A horizontal slider turned a quarter clockwise runs down, its minimum at the top.
    auto slider = std::make_unique<Slider>(QRectF(0, 0, h + sunGap, sunGap));
    slider->setCenter({kLineX, h / 2});
    slider->setViewTransform(ViewTransform::rotated(M_PI / 2));
    slider->setMinimumTrackTintColor(Qt::transparent);
    slider->setMaximumTrackTintColor(Qt::transparent);
    slider->setBackgroundColor(Qt::transparent);
    slider->setThumbImage(WidgetImages::imageNamed("exposure_sun"));
    slider->setUserInteractionEnabled(false);
    m_slider = addSubview(std::move(slider));
}

void FocusAndExposureView::setMinimalExposureValue(float value) { m_slider->setMinimumValue(value); }

void FocusAndExposureView::setMaximalExposureValue(float value) { m_slider->setMaximumValue(value); }

void FocusAndExposureView::setExposureValue(double value) {
    const double h = bounds().height();
    const double min = m_slider->minimumValue();
    const double max = m_slider->maximumValue();
    // f is the value's place in the range: with min -2, max 2 and value 0 it is 0.5. An empty or
    // reversed range puts the sun in the middle.
    const double f = max > min ? (value + std::fabs(min)) / (max - min) : 0.5;
    // With h 90 and sunGap 45, f 0.5 leaves a gap from 22.5 to 67.5. At f 1, a is 67.5 and g caps
    // the gap's top at 45, so the lower line starts at 90 with no height.
    const double a = f * h - sunGap / 2;
    m_aboveLine->setFrame(QRectF(kLineX, 0, 1, std::max(0.0, a)));
    const double g = std::min(a, h - sunGap);
    const double belowTop = g + sunGap;
    m_belowLine->setFrame(QRectF(kLineX, belowTop, 1, std::max(0.0, h - belowTop)));
    m_slider->setValue(value);
}

double FocusAndExposureView::exposureValue() const { return m_slider->value(); }

void FocusAndExposureView::setShowExposure(bool show) { m_slider->setAlpha(show ? 1.0 : 0.0); }

} // namespace halvane
