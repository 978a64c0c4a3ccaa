/*
 * Declares a progress bar whose drawn fill is an animatable property of its own, numbered from the
 * first subclass property slot.
 */
#pragma once

#include "platform/views/View.h"

namespace halvane {

// A thin bar filled from the left to the progress (0 to 1).
class ProgressView : public View {
    Q_OBJECT
public:
    // Property id passed to changeProperty and matched in applyPresentation.
    enum { ProgressProperty = FirstSubclassProperty };

    explicit ProgressView(const QRectF& frame = {});

    double progress() const { return m_progress; }
    void setProgress(double progress, bool animated = false);
    QColor progressTintColor() const { return m_tint; }
    void setProgressTintColor(const QColor& color);
    QColor trackTintColor() const { return m_track; }
    void setTrackTintColor(const QColor& color);

protected:
    void draw(QPainter& painter, const QRectF& rect) override;
    void applyPresentation(int property, const AnimatableValue& value) override;

private:
    double m_progress = 0.0;
    // The fraction actually drawn; it lags m_progress while an animated change runs and changes
    // only in applyPresentation.
    double m_presented = 0.0;
    QColor m_tint = QColor(0x00, 0x7a, 0xff);
    QColor m_track = QColor(0xb6, 0xb6, 0xb6, 0x80);
};

} // namespace halvane
