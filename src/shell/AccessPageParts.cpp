/*
 * Builds the two pieces of an access page: a read-only, centred block of explanation text and a
 * rounded black button placed below that text.
 */
#include "shell/AccessPageParts.h"

#include "platform/views/TextView.h"
#include "widgets/MyButton.h"
#include "widgets/WidgetStyle.h"

namespace halvane::AccessPageParts {

std::unique_ptr<TextView> makeExplanation(const QRectF& frame, const QString& text) {
    auto view = std::make_unique<TextView>(frame);
    view->setFont(WidgetStyle::fontWithName("HelveticaNeue-Thin", 20));
    view->setAlignment(Qt::AlignHCenter);
    view->setTextColor(Qt::black);
    view->setBackgroundColor(Qt::transparent);
    view->setEditable(false);
    view->setSelectable(false);
    // The view is display-only: not editable, not selectable, not interactive, and with no scroll
    // indicator.
    view->setUserInteractionEnabled(false);
    view->setShowsVerticalScrollIndicator(false);
    view->setText(text);
    return view;
}

std::unique_ptr<MyButton> makeButton(double pageWidth, double textBottom, const QString& text,
                                     std::function<void()> pressed, WeakReceiver receiver) {
    // The button is half the page wide and 45 tall. Centring it at pageWidth/2 and textBottom + 45
    // puts its top edge 22.5 below the text.
    auto button = std::make_unique<MyButton>(QRectF(0, 0, pageWidth / 2, 45));
    button->setCenter(QPointF(pageWidth / 2, textBottom + 45));
    button->setTypeOfButton(136);
    // The label is shown in upper case.
    button->setFont(WidgetStyle::fontWithName("HelveticaNeue-Thin", 20), text.toUpper());
    button->setTextAlignment(Qt::AlignCenter);
    button->setTextColor(Qt::white);
    button->setBackgroundColor(Qt::black);
    // 22.5 is half the 45 height, so both ends are fully round.
    button->setCornerRadius(22.5);
    // The button pointer passed to the action is ignored, and `receiver` is handed to the button
    // along with the action.
    button->setMethodToRunWhenReleased([pressed = std::move(pressed)](MyButton*) { pressed(); }, std::move(receiver));
    return button;
}

} // namespace halvane::AccessPageParts
