#pragma once

#include "platform/views/Tween.h"
#include "platform/views/View.h"

#include <QString>

namespace halvane {

// A banner asked of the window's presenter ("showToastMessage"): it slides in
// and, after `seconds` (0: until closed), out again. A screen with controls
// along its top puts it below them.
struct ToastMessage {
    QString title;
    QString subtitle;
    double seconds = 0.0;
    // Where its middle stands, in window points from the top; 0: near the top.
    double centreY = 0.0;
};

class ImageView;
class MyButton;
class TextView;

// A banner that slides in from the left with a title and a subtitle and
// slides out again when closed. The toast view itself is only the frame the
// banner (holder) moves in; out of sight the holder waits at x = -1.5 W.
class ToastBarView : public View {
    Q_OBJECT
public:
    static constexpr double slideSeconds = 0.5;
    static constexpr double outDelaySeconds = 0.25;

    explicit ToastBarView(const QRectF& frame);

    void setTitle(const QString& title, const QString& subTitle);
    // Slides the holder to the middle, decelerating (cubic ease-out).
    void animateIn();
    // After a short pause slides it out to the left, accelerating (cubic
    // ease-in), then leaves the superview.
    void animateOut();

    View* holder() const { return m_holder; }
    TextView* titleView() const { return m_title; }
    TextView* subTitleView() const { return m_subTitle; }
    MyButton* closeButton() const { return m_close; }
    ImageView* iconView() const { return m_icon; }
    // Where the holder waits out of sight, and where it shows.
    QPointF hiddenCenter() const;
    QPointF shownCenter() const;

private:
    TextView* makeText(const QRectF& frame, const QFont& font, const QColor& color);
    void closePressed(MyButton*);

    View* m_holder = nullptr;
    ImageView* m_icon = nullptr;
    MyButton* m_close = nullptr;
    TextView* m_title = nullptr;
    TextView* m_subTitle = nullptr;
    Tween m_tween;
};

} // namespace halvane
