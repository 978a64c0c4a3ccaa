#pragma once

#include "platform/views/View.h"

#include <QImage>

#include <functional>

namespace halvane {

// A horizontal slider drawn by the view: a track with a filled part left of
// a round thumb. A press on the thumb drags it; a press elsewhere on the
// track moves the thumb there and drags from there.
class Slider : public View {
    Q_OBJECT
public:
    enum { ValueProperty = FirstSubclassProperty };
    static constexpr double thumbDiameter = 28.0;

    explicit Slider(const QRectF& frame = {});

    double minimumValue() const { return m_min; }
    void setMinimumValue(double value);
    double maximumValue() const { return m_max; }
    void setMaximumValue(double value);
    double value() const { return m_value; }
    // Clamped to the range; no callback runs.
    void setValue(double value, bool animated = false);
    bool isContinuous() const { return m_continuous; }
    void setContinuous(bool continuous) { m_continuous = continuous; }
    bool isTracking() const { return m_tracking; }

    QColor minimumTrackTintColor() const { return m_minTrack; }
    void setMinimumTrackTintColor(const QColor& color);
    QColor maximumTrackTintColor() const { return m_maxTrack; }
    void setMaximumTrackTintColor(const QColor& color);
    QColor thumbTintColor() const { return m_thumb; }
    void setThumbTintColor(const QColor& color);
    // A picture drawn as the thumb instead of the round one.
    void setThumbImage(const QImage& image);

    // The thumb's centre x for a value, in this view's coordinates.
    double thumbCenterX(double value) const;
    double valueForX(double x) const;

    // While the value moves under the finger (or once at the end when not
    // continuous), and when the finger lifts or the touch is cancelled.
    std::function<void()> onValueChanged;
    std::function<void()> onTouchEnded;

    void touchesBegan(const Touch& touch) override;
    void touchesMoved(const Touch& touch) override;
    void touchesEnded(const Touch& touch) override;
    void touchesCancelled(const Touch& touch) override;
    bool holdsTouch() const override { return m_tracking; }

protected:
    void draw(QPainter& painter, const QRectF& rect) override;
    void applyPresentation(int property, const AnimatableValue& value) override;

private:
    void moveTo(double x);
    void endTracking();

    double m_min = 0.0;
    double m_max = 1.0;
    double m_value = 0.0;
    double m_presentedValue = 0.0;
    bool m_continuous = true;
    bool m_tracking = false;
    bool m_changedWhileTracking = false;
    double m_grabOffset = 0.0;
    QColor m_minTrack = QColor(0x00, 0x7a, 0xff);
    QColor m_maxTrack = QColor(0xb6, 0xb6, 0xb6);
    QColor m_thumb = Qt::white;
    QImage m_thumbImage;
};

} // namespace halvane
