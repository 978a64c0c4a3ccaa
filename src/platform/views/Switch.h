#pragma once

#include "platform/views/View.h"

#include <functional>

namespace halvane {

// An on/off switch drawn by the view (51 x 31 points); a tap flips it with
// a short slide of the knob.
class Switch : public View {
    Q_OBJECT
public:
    enum { KnobProperty = FirstSubclassProperty };
    static constexpr QSizeF defaultSize {51.0, 31.0};

    explicit Switch(QPointF origin = {});

    bool isOn() const { return m_on; }
    // No callback runs.
    void setOn(bool on, bool animated = false);
    QColor onTintColor() const { return m_onTint; }
    void setOnTintColor(const QColor& color);

    // After a tap changed the state.
    std::function<void()> onValueChanged;
    // What a tap does (the keyboard's Space on a marked switch).
    void toggle();

    void touchesBegan(const Touch& touch) override;
    void touchesEnded(const Touch& touch) override;
    void touchesCancelled(const Touch& touch) override;

protected:
    void draw(QPainter& painter, const QRectF& rect) override;
    void applyPresentation(int property, const AnimatableValue& value) override;

private:
    bool m_on = false;
    bool m_pressed = false;
    double m_knob = 0.0; // 0 off .. 1 on, as drawn
    QColor m_onTint = QColor(0x34, 0xc7, 0x59);
};

} // namespace halvane
