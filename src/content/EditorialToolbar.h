#pragma once

#include "platform/views/View.h"

namespace halvane {

class MyButton;

// The bar along the bottom of the article screen: a round button standing
// out above its top edge that opens the photo screen, and the settings
// button. Each button posts the notification named by its metadata.
class EditorialToolbar : public View {
    Q_OBJECT
public:
    explicit EditorialToolbar(const QRectF& frame);

    // The bottom safe inset + 45 where there is one, else 60.
    static double getHeight();

    void buttonPressed(MyButton* button);
    // A point on any button goes to it, even outside the bar (the part of the
    // centre button above the bar).
    View* hitTest(QPointF point) override;

    MyButton* centerButton() const { return m_centerButton; }
    MyButton* settingsButton() const { return m_settingsButton; }

protected:
    void resized(QSizeF old) override;

private:
    MyButton* m_centerButton = nullptr;
    MyButton* m_settingsButton = nullptr;
};

} // namespace halvane
