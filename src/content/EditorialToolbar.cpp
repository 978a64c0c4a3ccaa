/*
 * Builds the bottom toolbar of the editorial screen: a round centre button with a gradient face
 * and a drawn plus sign, raised partly above the bar, and a settings button at the right edge.
 * Each button carries a notification name as metadata, and buttonPressed posts that name, so the
 * toolbar holds no other navigation logic. resized keeps both buttons placed for a new width.
 * hitTest lets a button take a point anywhere in its frame before normal hit testing.
 */
#include "content/EditorialToolbar.h"
#include "foundation/NotificationNames.h"

#include "foundation/Util.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/views/Label.h"
#include "widgets/MyButton.h"
#include "widgets/WidgetStyle.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

namespace halvane {

namespace {


// The centre button's face: a vertical gradient.
class GradientFace : public View {
public:
    GradientFace(const QRectF& frame, QColor top, QColor bottom)
        : View(frame)
        , m_top(top)
        , m_bottom(bottom)
    {
        // Takes no input, so presses reach the button it sits in.
        setUserInteractionEnabled(false);
    }

protected:
    void draw(QPainter& painter, const QRectF& rect) override
    {
        // The gradient runs from the top to the bottom of the rect being drawn.
        QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
        gradient.setColorAt(0.0, m_top);
        gradient.setColorAt(1.0, m_bottom);
        painter.fillRect(rect, gradient);
    }

private:
    QColor m_top;
    QColor m_bottom;
};

} // namespace

double EditorialToolbar::getHeight() {
    const double inset = Util::adjustForiPhoneX();
    // A nonzero inset gives inset + 45, so 34 gives 79; zero gives 60.
    return inset != 0.0 ? inset + 45.0 : 60.0;
}

EditorialToolbar::EditorialToolbar(const QRectF& frame)
    : View(frame)
{
    setBackgroundColor(WidgetStyle::almostWhite());
    const double w = width();
    const bool dark = Util::useDarkMode();

    auto center = std::make_unique<MyButton>(QRectF(0, 0, 64, 64));
    center->setTypeOfButton(MyButton::PushButton);
    // The centre y is 0.3 × 64 = 19.2, so the 64-high button's top is at −12.8 and that much
    // stands above the bar's top edge.
    center->setCenter(QPointF(w / 2.0, 0.3 * 64.0));
    // A radius of half the side makes the button a circle, and clipping keeps the square face
    // inside it.
    center->setCornerRadius(32.0);
    center->setClipsToBounds(true);
    center->setMetaData(notification::showNormalStartPage);
    auto* face = center->addSubview(std::make_unique<GradientFace>(center->bounds(),
        WidgetStyle::colorFromHexString(dark ? "#ffffff" : "#000000"),
        WidgetStyle::colorFromHexString(dark ? "#eeeeee" : "#282326")));
    // Two bars 22.5 long and 1 thick, crossed at the face's centre, draw the plus sign.
    for (const QSizeF bar : {QSizeF(22.5, 1.0), QSizeF(1.0, 22.5)}) {
        auto line = std::make_unique<View>(QRectF(QPointF(0, 0), bar));
        line->setCenter(face->bounds().center());
        line->setBackgroundColor(WidgetStyle::almostWhite());
        line->setUserInteractionEnabled(false);
        face->addSubview(std::move(line));
    }
    center->setMethodToRunWhenReleased([this](MyButton* b) { buttonPressed(b); }, WeakReceiver(this));
    m_centerButton = addSubview(std::move(center));

    auto settings = MyButton::initWithImage("toolbar_main_settings", QString::fromStdString(localized("Settings")));
    settings->setTypeOfButton(MyButton::PushButton | MyButton::NeverSelected);
    settings->setTintColor(WidgetStyle::almostBlack());
    if (Label* caption = settings->label()) {
        caption->setTextColor(WidgetStyle::almostBlack());
        // A longer word than "Settings" (Swedish) takes a smaller caption, not an ellipsis:
        // the button stands at the screen's edge and cannot widen.
        QFont font = caption->font();
        // Shrinks one pixel at a time until the caption fits its label's width or reaches 6 px. A
        // font sized in points reports a pixelSize of −1, so the loop does not run for it.
        while (font.pixelSize() > 6 && QFontMetricsF(font).horizontalAdvance(caption->text()) > caption->width()) {
            font.setPixelSize(font.pixelSize() - 1);
            caption->setFont(font);
        }
    }
    const QSizeF size = settings->size();
    // Flush with the right edge, with the button's top at the bar's top.
    settings->setCenter(QPointF(w - size.width() / 2.0, size.height() / 2.0));
    settings->setMetaData(notification::showSettings);
    settings->setMethodToRunWhenReleased([this](MyButton* b) { buttonPressed(b); }, WeakReceiver(this));
    m_settingsButton = addSubview(std::move(settings));
}

void EditorialToolbar::resized(QSizeF) {
    const double w = width();
    // Only x changes; both buttons keep the vertical place set at construction.
    m_centerButton->setCenter(QPointF(w / 2.0, m_centerButton->center().y()));
    m_settingsButton->setCenter(QPointF(w - m_settingsButton->width() / 2.0, m_settingsButton->center().y()));
}

void EditorialToolbar::buttonPressed(MyButton* button) {
    // A null button posts nothing.
    if (!button) return;
    NotificationCenter::defaultCenter().post(button->getMetaData());
}

View* EditorialToolbar::hitTest(QPointF point) {
    // A hidden, disabled or nearly transparent toolbar takes no points.
    if (isHidden() || !isUserInteractionEnabled() || presentedAlpha() < 0.01) return nullptr;
    // Walks the subviews from the topmost down, so a button drawn on top wins. Frames are in the
    // toolbar's coordinates, so a point above the bar can still hit the raised centre button.
    for (auto it = subviews().rbegin(); it != subviews().rend(); ++it) {
        auto* button = qobject_cast<MyButton*>(*it);
        if (button && !button->isHidden() && button->presentedAlpha() >= 0.01 && button->frame().contains(point))
            return button;
    }
    return View::hitTest(point);
}

} // namespace halvane
