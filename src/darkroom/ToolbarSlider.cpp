/*
 * Lets the user set the current working layer's filter value. The control's raw position maps onto
 * the m_minValue to m_maxValue range. When isTwoSided() holds, the control runs from -0.02 to
 * 1.02, and positions between 0.48 and 0.52 are held at 0.5. Each change writes the value to the
 * layer, asks for a render, updates the delete button, value label and fill line. While the
 * renderer is busy during a drag, rendering is retried on a 2 ms single-shot timer, and lifting
 * the finger forces the final render. setSliderMinValue must come before setSliderMaxValue, which
 * reads m_minValue.
 */
#include "darkroom/ToolbarSlider.h"

#include "darkroom/DarkroomToolbarView.h"
#include "foundation/Util.h"
#include "layers/DarkroomRenderer.h"
#include "layers/LayerEngine.h"
#include "platform/Localization.h"
#include "platform/views/Label.h"
#include "platform/views/Slider.h"
#include "widgets/CircleView.h"
#include "widgets/MyButton.h"
#include "widgets/WidgetStyle.h"

#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace halvane {

namespace {

// Travel ends of the control: a two-sided range lends 0.02 at each end to
// the detent in the middle.
constexpr double kDetentLow = 0.48;
// With the detent, values in (0.48, 0.52) of the range show as the exact middle.
constexpr double kDetentHigh = 0.52;
// The outer halves are shifted by this amount: values 0..0.48 map to positions -0.02..0.46, and
// 0.52..1 map to 0.54..1.02.
constexpr double kEndAllowance = 0.02;

// Decimals of the last number in a shown value ("EV 0.5" -> 1, "12" -> 0).
int decimalsOf(const std::string& text)
{
    // Only digits directly after the last dot count: "1.25" gives 2, and "12." gives 0.
    const size_t dot = text.rfind('.');
    if (dot == std::string::npos)
        return 0;
    int n = 0;
    for (size_t i = dot + 1; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        ++n;
    return n;
}

} // namespace

ToolbarSlider::ToolbarSlider(const QRectF& frame)
    : View(frame)
{
    const double w = width();

    // In dark mode there is no panel and m_panel stays null, which resized checks.
    if (!Util::useDarkMode()) {
        auto panel = std::make_unique<View>(QRectF(5, 0, w - 10, 60));
        panel->setBackgroundColor(WidgetStyle::almostWhite());
        WidgetStyle::applyLightPanelLook(*panel);
        m_panel = addSubview(std::move(panel));
    }

    // The track spans from 12 to 45 short of the right margin, which leaves room for the delete
    // button: with w = 320 it runs from 12 to 263.
    auto reference = std::make_unique<View>(QRectF(12, 42.5, w - 24 - 45, 1));
    // Black vanishes on the dark appearance's background: there the track is
    // drawn in its foreground colour.
    reference->setBackgroundColor(Util::useDarkMode() ? WidgetStyle::almostBlack() : QColor(Qt::black));
    reference->setAlpha(0.1);
    reference->setUserInteractionEnabled(false);
    m_reference = addSubview(std::move(reference));

    // The fill and the origin dot lie under the thumb.
    auto line = std::make_unique<View>();
    line->setBackgroundColor(WidgetStyle::almostBlack());
    line->setUserInteractionEnabled(false);
    m_lineView = addSubview(std::move(line));

    auto circle = std::make_unique<CircleView>(QRectF(0, 0, 8, 8));
    circle->setColor(WidgetStyle::almostBlack());
    // The origin dot starts in the middle; setSliderMinValue moves it for a one-sided range.
    circle->setCenter({w / 2, 30.5});
    circle->setUserInteractionEnabled(false);
    m_circleView = addSubview(std::move(circle));

    // The control is 45 narrower than the view and shifted left by 22.5, keeping the right 45 free
    // for the delete button.
    auto slider = std::make_unique<Slider>(QRectF(0, 0, w - 45, 45));
    slider->setCenter({w / 2 - 22.5, 42.5});
    // The control starts with the two-sided limits, at the middle position 0.5.
    slider->setMinimumValue(-kEndAllowance);
    slider->setMaximumValue(1.0 + kEndAllowance);
    slider->setValue(0.5);
    slider->setBackgroundColor(Qt::transparent);
    // The control's own tracks are hidden; m_lineView draws the fill.
    slider->setMinimumTrackTintColor(Qt::transparent);
    slider->setMaximumTrackTintColor(Qt::transparent);
    slider->onValueChanged = [this] { valueChanged(); };
    slider->onTouchEnded = [this] { sliderExit(); };
    m_slider = addSubview(std::move(slider));

    auto value = std::make_unique<Label>(QRectF(0, 0, 45, 45));
    value->setCenter({w / 2, 12});
    value->setFont(WidgetStyle::fontWithName("HelveticaNeue-Bold", 10));
    value->setAlignment(Qt::AlignCenter);
    value->setTextColor(WidgetStyle::almostBlack());
    value->setUserInteractionEnabled(false);
    m_valueView = addSubview(std::move(value));

    auto del = MyButton::initWithImage("toolbar_delete_icon");
    del->setTintColor(WidgetStyle::almostBlack());
    del->setCenter({w - 22.5, 42.5});
    del->setMethodToRunWhenReleased(&ToolbarSlider::deletePressed, this);
    m_deleteButton = addSubview(std::move(del));

    // Parented to this view, so it is deleted with it.
    m_pendingTimer = new QTimer(this);
    m_pendingTimer->setSingleShot(true);
    m_pendingTimer->setInterval(2);
    connect(m_pendingTimer, &QTimer::timeout, this, [this] { renderPendingValue(); });
}

void ToolbarSlider::removeDeleteButton()
{
    if (!m_deleteButton)
        return;
    m_deleteButton->removeFromSuperview();
    m_deleteButton = nullptr;
}

// A non-negative minimum makes the range one-sided: the control starts at 0 and the dot sits at
// the thumb's centre in its lowest position. A negative minimum keeps the -0.02 limit and puts the
// dot at the control's centre.
void ToolbarSlider::setSliderMinValue(double value)
{
    m_minValue = value;
    m_rangeShown = true;
    const double x = m_slider->frame().x();
    if (value >= 0.0) {
        m_slider->setMinimumValue(0.0);
        m_circleView->setCenter({x + Slider::thumbDiameter / 2, m_circleView->center().y()});
    } else {
        m_slider->setMinimumValue(-kEndAllowance);
        m_circleView->setCenter({width() / 2 - 22.5, m_circleView->center().y()});
    }
}

// Repeats the constructor's geometry for the new width. The dot's place depends on whether
// setSliderMinValue has run and on the minimum it stored.
void ToolbarSlider::resized(QSizeF)
{
    const double w = width();
    if (m_panel)
        m_panel->setFrame(QRectF(5, 0, w - 10, 60));
    m_reference->setFrame(QRectF(12, 42.5, w - 24 - 45, 1));
    m_slider->setFrame(QRectF(0, 0, w - 45, 45));
    m_slider->setCenter({w / 2 - 22.5, 42.5});
    if (m_deleteButton)
        m_deleteButton->setCenter({w - 22.5, 42.5});
    const double x = m_slider->frame().x();
    double dotX = w / 2;
    if (m_rangeShown)
        dotX = m_minValue >= 0.0 ? x + Slider::thumbDiameter / 2 : w / 2 - 22.5;
    m_circleView->setCenter({dotX, m_circleView->center().y()});
    // Once the value has been shown, the label and fill are placed again for the new geometry.
    if (m_valueShown)
        placeValueMarks();
    else
        m_valueView->setCenter({w / 2, m_valueView->center().y()});
}

void ToolbarSlider::setSliderMaxValue(double value)
{
    m_maxValue = value;
    // A one-sided range ends exactly at 1.0; a two-sided one keeps the extra 0.02.
    m_slider->setMaximumValue(m_minValue >= 0.0 ? 1.0 : 1.0 + kEndAllowance);
}

double ToolbarSlider::positionForValue(double value) const
{
    // A zero range gives n = 0 instead of dividing by zero.
    const double r = m_maxValue - m_minValue;
    const double n = r != 0.0 ? (value - m_minValue) / r : 0.0;
    if (!isTwoSided())
        return n;
    // With min -2 and max 2: the value 0.05 (n 0.5125) gives 0.5, the value 1 (n 0.75) gives 0.77,
    // and the value -1 (n 0.25) gives 0.23.
    if (n > kDetentLow && n < kDetentHigh)
        return 0.5;
    return n <= kDetentLow ? n - kEndAllowance : n + kEndAllowance;
}

void ToolbarSlider::setSliderValue(double value)
{
    // valueChanged is called directly so the layer, label and marks follow. A round trip keeps -1
    // exact, but 0.05 comes back as 0.
    m_slider->setValue(positionForValue(value), false);
    valueChanged();
}

double ToolbarSlider::getSliderValue() const
{
    // The raw position, allowance included (-0.02 to 1.02 when two-sided), not the layer's value.
    return m_slider->value();
}

double ToolbarSlider::thumbCenterXInSelf(double position) const
{
    // Converts the control's thumb centre into this view's coordinates.
    return m_slider->frame().x() + m_slider->thumbCenterX(position) - m_slider->bounds().left();
}

void ToolbarSlider::valueChanged()
{
    LayerEngine& engine = LayerEngine::getInstance();
    const DarkroomLayerRef layer = engine.getCurrentWorkingLayer();

    const double p = m_slider->value();
    double n = p;
    if (isTwoSided()) {
        // Writing 0.5 back makes the thumb jump to the middle while the finger stays in the
        // detent.
        if (p > kDetentLow && p < kDetentHigh) {
            m_slider->setValue(0.5, false);
            n = 0.5;
        } else if (p < 0.5) {
            n = p + kEndAllowance;
        } else {
            n = p - kEndAllowance;
        }
    }

    if (layer) {
        // With min -2 and max 2, the position 0.77 gives n = 0.75 and the value -2 + 0.75 * 4 = 1.
        layer->setFilterValue(m_minValue + n * (m_maxValue - m_minValue));
        renderValue();
        // Judged on the value just set, so a single step off the default
        // (a key, a tap on the track) enables it at once.
        if (m_deleteButton)
            m_deleteButton->setDisabled(layer->getDefaultFilterValue() == layer->getFilterValue());
        // The label shows the layer's own localised value format.
        m_valueView->setText(QString::fromStdString(localized(layer->getFilterValueFormat())));
    }
    // The marks move even when there is no current layer.
    placeValueMarks(p, n);
}

// Works out n as valueChanged does, but neither snaps the thumb nor touches the layer; resized
// uses it.
void ToolbarSlider::placeValueMarks()
{
    const double p = m_slider->value();
    double n = p;
    if (isTwoSided())
        n = p > kDetentLow && p < kDetentHigh ? 0.5 : p < 0.5 ? p + kEndAllowance : p - kEndAllowance;
    placeValueMarks(p, n);
}

void ToolbarSlider::placeValueMarks(double p, double n)
{
    m_valueShown = true;
    // The label follows the finger, not the detent.
    const double labelX = thumbCenterXInSelf(p);
    m_valueView->setCenter({labelX, m_valueView->center().y()});

    // A 2-high line centred on the control's middle line.
    const double top = m_slider->center().y() - 1;
    if (isTwoSided()) {
        const double mid = m_slider->center().x();
        // When two-sided, the fill runs from the control's centre to the thumb, on whichever side
        // it is.
        if (n > 0.5)
            m_lineView->setFrame(QRectF(mid, top, labelX - mid, 2));
        else
            m_lineView->setFrame(QRectF(labelX, top, mid - labelX, 2));
    } else {
        // When one-sided, the fill starts at the thumb's lowest centre, and its width never goes
        // below zero.
        const double start = m_slider->frame().x() + Slider::thumbDiameter / 2;
        m_lineView->setFrame(QRectF(start, top, std::max(0.0, labelX - start), 2));
    }
}

void ToolbarSlider::renderValue()
{
    LayerEngine& engine = LayerEngine::getInstance();
    const auto& renderer = engine.getRenderer();
    // A newer render cancels the one under way: while the finger keeps
    // moving faster than a picture takes, none would ever arrive.
    if (renderer && renderer->isBusy() && m_slider->isTracking()) {
        // Restarting the single-shot timer on every change keeps only one retry pending.
        m_renderPending = true;
        m_pendingTimer->start();
        return;
    }
    m_renderPending = false;
    engine.remakeTargetChain();
}

// The layer already holds the newest value, so the retry renders that. It keeps retrying every 2
// ms while the renderer is busy and the finger is down.
void ToolbarSlider::renderPendingValue()
{
    if (!m_renderPending)
        return;
    const auto& renderer = LayerEngine::getInstance().getRenderer();
    if (renderer && renderer->isBusy() && m_slider->isTracking()) {
        m_pendingTimer->start();
        return;
    }
    m_renderPending = false;
    LayerEngine::getInstance().remakeTargetChain();
}

// Runs when the touch ends.
void ToolbarSlider::sliderExit()
{
    // The exact final value, at once.
    if (m_renderPending) {
        m_renderPending = false;
        m_pendingTimer->stop();
        LayerEngine::getInstance().remakeTargetChain();
    }
}

void ToolbarSlider::stepValue(int steps)
{
    const DarkroomLayerRef layer = LayerEngine::getInstance().getCurrentWorkingLayer();
    if (!layer || steps == 0)
        return;
    // One unit of the last shown decimal: "EV 0.5" gives 0.1, and "12" gives 1.
    const double step = std::pow(10.0, -decimalsOf(layer->getFilterValueFormat()));
    const double value = layer->getFilterValue();
    // Snaps onto the step grid: a value of 0.47 with step 0.1 and one step up gives 0.57, rounded
    // to 0.6.
    double target = std::round((value + steps * step) / step) * step;
    if (isTwoSided()) {
        const double r = m_maxValue - m_minValue;
        const double mid = m_minValue + r / 2;
        auto inDetent = [&](double v) {
            const double n = (v - m_minValue) / r;
            return n > kDetentLow && n < kDetentHigh;
        };
        const double direction = steps > 0 ? 1.0 : -1.0;
        // With min -2, max 2 and step 0.01, the detent holds values strictly between -0.08 and
        // 0.08. Stepping down from 0.08 lands on 0.07, so the value stops at 0. Stepping up from 0
        // skips ahead to 0.08.
        if (inDetent(target)) {
            if ((mid - value) * direction > 0)
                target = mid; // coming towards the middle: stop on it
            else
                while (inDetent(target)) // leaving the middle: past the detent
                    target += direction * step;
        }
    }
    // Clamped to the range; setSliderValue then turns the value into a position.
    setSliderValue(std::clamp(target, m_minValue, m_maxValue));
}

// Without a host nothing happens.
void ToolbarSlider::deleteButtonPressed()
{
    if (m_parent)
        m_parent->deleteCurrentLayer();
}

DarkroomToolbarView* ToolbarSlider::getParent() const
{
    return m_parent.data();
}

void ToolbarSlider::setParent(DarkroomToolbarView* parent)
{
    m_parent = parent;
}

} // namespace halvane
