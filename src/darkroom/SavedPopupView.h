#pragma once

#include <QPointer>

#include "platform/views/View.h"

namespace halvane {

class Label;
class MyButton;
class TextView;
class ImageView;

// The card that slides in from the left once a picture has been saved, over
// a dimmed screen, and leaves with its OK button.
class SavedPopupView : public View {
    Q_OBJECT
public:
    static constexpr double slideSeconds = 0.5;
    static constexpr double outDelaySeconds = 0.25;
    static constexpr double fadeSeconds = 0.25;

    explicit SavedPopupView(const QRectF& frame);

    // The card's vertical centre.
    void setCenterForPopUpAt(double y);
    void animateIn();
    // Also the OK button's action.
    void animateOut(MyButton* = nullptr);
    bool isLeaving() const { return m_leaving; }

    void setParent(QObject* parent) { m_parent = parent; }
    QObject* parent() const { return m_parent.data(); }

    View* background() const { return m_background; }
    View* holder() const { return m_holder; }
    TextView* textView() const { return m_text; }
    MyButton* okButton() const { return m_ok; }
    Label* okLabel() const { return m_okLabel; }

private:
    View* m_background = nullptr;
    View* m_holder = nullptr;
    ImageView* m_image = nullptr;
    TextView* m_text = nullptr;
    Label* m_okLabel = nullptr;
    MyButton* m_ok = nullptr;
    QPointer<QObject> m_parent;
    bool m_leaving = false;
};

} // namespace halvane
