#pragma once

#include "platform/views/View.h"

#include <QPointer>

class QTimer;

namespace halvane {

class CircleView;
class DarkroomToolbarView;
class Label;
class MyButton;
class Slider;

// The value slider of the working layer: the layer's one setting mapped onto
// the control's travel. A range that goes below zero is two-sided: it has a
// detent, so the 0.04 of travel around the middle all mean the middle of the
// range. The value rides above the thumb and a drawn line fills the track
// from the origin of the range to the thumb.
class ToolbarSlider : public View {
    Q_OBJECT
public:
    explicit ToolbarSlider(const QRectF& frame = {});

    static int getToolbarHeight() { return 65; }

    // Set the minimum first: it decides whether the range is two-sided.
    void setSliderMinValue(double value);
    void setSliderMaxValue(double value);
    // Puts the thumb where the value lies and applies it to the layer.
    void setSliderValue(double value);
    // The control's position (not the layer's value).
    double getSliderValue() const;
    // The control moved: the layer takes the value and the chain is remade.
    void valueChanged();
    // The value label and fill where the thumb is.
    void placeValueMarks();
    void placeValueMarks(double position, double normalised);
    // The finger left the control: a value still waiting for the picture
    // under way is rendered now.
    void sliderExit();
    void deleteButtonPressed();

    DarkroomToolbarView* getParent() const;
    void setParent(DarkroomToolbarView* parent);

    double minValue() const { return m_minValue; }
    double maxValue() const { return m_maxValue; }
    bool isTwoSided() const { return m_minValue < 0.0; }

    Slider* slider() const { return m_slider; }
    Label* valueView() const { return m_valueView; }
    View* lineView() const { return m_lineView; }
    CircleView* circleView() const { return m_circleView; }
    // Nothing for the texture sliders, which have no delete button.
    MyButton* deleteButton() const { return m_deleteButton; }

    // The slider's position for a layer value, with the detent.
    double positionForValue(double value) const;
    // Moves the slider by `steps` steps of the value's shown precision
    // (the arrow keys); the detent is never stepped over or into by halves.
    void stepValue(int steps);

protected:
    void resized(QSizeF old) override;
    // The texture sliders have no delete button.
    void removeDeleteButton();

private:
    double thumbCenterXInSelf(double position) const;
    // Remakes the chain for the layer's value, or, while the finger moves
    // and a picture is under way, lets that picture finish and renders the
    // newest value after it, so the photograph keeps following the thumb.
    void renderValue();
    void renderPendingValue();
    void deletePressed(MyButton*) { deleteButtonPressed(); }

    View* m_panel = nullptr;
    View* m_reference = nullptr;
    Slider* m_slider = nullptr;
    Label* m_valueView = nullptr;
    View* m_lineView = nullptr;
    CircleView* m_circleView = nullptr;
    MyButton* m_deleteButton = nullptr;
    double m_minValue = 0.0;
    // Whether a layer's range and value have been shown (the origin dot and
    // the value follow them; until then they stay where they were built).
    bool m_rangeShown = false;
    bool m_valueShown = false;
    double m_maxValue = 1.0;
    bool m_renderPending = false;
    QTimer* m_pendingTimer = nullptr;
    QPointer<DarkroomToolbarView> m_parent;
};

} // namespace halvane
