/*
 * Shows the notice that a picture has been saved: a full-frame dimming layer plus a white card
 * that starts wholly off the left edge. animateIn fades the dimming in and slides the card to the
 * horizontal centre, keeping whatever vertical centre setCenterForPopUpAt gave it, so that call
 * should come first. animateOut, which is also the OK button's release action, runs once only. It
 * slides the card back off to the left after a short delay, then fades the dimming, and only then
 * removes the popup from its superview.
 */
#include "darkroom/SavedPopupView.h"

#include <QEasingCurve>

#include "foundation/Util.h"
#include "platform/Localization.h"
#include "platform/views/ImageView.h"
#include "platform/views/Label.h"
#include "platform/views/TextView.h"
#include "widgets/MyButton.h"
#include "widgets/ScreenOperations.h"
#include "widgets/WidgetImages.h"
#include "widgets/WidgetStyle.h"

namespace halvane {

namespace {
// The OK button and its label both sit 45 above the card's bottom edge, at y = 270 - 45 = 225.
constexpr double kCardHeight = 270.0;
}

SavedPopupView::SavedPopupView(const QRectF& frame) : View(frame) {
    const double W = frame.width();
    const double H = frame.height();

    // Covers the whole frame and starts fully transparent; animateIn's fade to alpha 1 brings out
    // the 40% black colour.
    m_background = addSubview(std::make_unique<View>(QRectF(0, 0, W, H)));
    m_background->setBackgroundColor(QColor(0, 0, 0, int(0.4 * 255)));
    m_background->setAlpha(0.0);

    // A narrower side margin on that device: with W = 320 the card is 275 wide, against W - 135
    // elsewhere.
    const double cardWidth = Util::isIPhone_5() ? W - 45 : W - 135;
    m_holder = addSubview(std::make_unique<View>(QRectF(0, 0, cardWidth, kCardHeight)));
    m_holder->setBackgroundColor(WidgetStyle::almostWhite());
    m_holder->setCornerRadius(6);
    m_holder->setBorderWidth(1);
    m_holder->setBorderColor(Qt::white);
    m_holder->setClipsToBounds(true);
    // Centred at -1.5 W, the card is fully off screen: for W = 375 its centre is at x = -562.5,
    // and half its width is less than 187.5.
    m_holder->setCenter(QPointF(-1.5 * W, H / 2));

    m_image = m_holder->addSubview(std::make_unique<ImageView>(WidgetImages::imageNamed("saved")));
    const double imageHeight = m_image->height();
    // Centred across the card, with the image's top edge 11.25 below the card's top.
    m_image->setCenter(QPointF(cardWidth / 2, imageHeight / 2 + 11.25));

    // The text starts 22.5 below the image and is inset 45 on each side, hence the width cardWidth
    // - 90.
    m_text = m_holder->addSubview(
        std::make_unique<TextView>(QRectF(45, m_image->frame().bottom() + 22.5, cardWidth - 90, 135)));
    m_text->setEditable(false);
    m_text->setSelectable(false);
    m_text->setAlignment(Qt::AlignHCenter);
    m_text->setFont(WidgetStyle::fontWithName("Arial-BoldMT", 14));
    m_text->setTextColor(WidgetStyle::almostBlack());
    m_text->setBackgroundColor(Qt::transparent);
    m_text->setUserInteractionEnabled(false);
    m_text->setText(QString::fromStdString(localized("Your edited photograph\nhas been saved.")));

    m_ok = m_holder->addSubview(std::make_unique<MyButton>(QRectF(0, 0, 127.5, 42.5)));
    m_ok->setCenter(QPointF(cardWidth / 2, kCardHeight - 45));
    m_ok->setBackgroundColor(WidgetStyle::colorFromHexString("#129d60"));
    m_ok->setCornerRadius(21.25);
    // Releasing OK starts the exit sequence.
    m_ok->setMethodToRunWhenReleased(&SavedPopupView::animateOut, this);

    // As wide as the card and centred on the same point as the button, so the centred text sits in
    // the middle of the button.
    m_okLabel = m_holder->addSubview(std::make_unique<Label>(QRectF(0, 0, cardWidth, 45)));
    m_okLabel->setCenter(QPointF(cardWidth / 2, kCardHeight - 45));
    m_okLabel->setFont(WidgetStyle::fontWithName("HelveticaNeue-Medium", 18));
    m_okLabel->setAlignment(Qt::AlignCenter);
    m_okLabel->setTextColor(WidgetStyle::almostWhite());
    m_okLabel->setText(QString::fromStdString(localized("Ok")).toUpper());
    // The label lies over the button; touches go through to it.
    m_okLabel->setUserInteractionEnabled(false);
}

// Only y changes; x stays off screen until animateIn moves it.
void SavedPopupView::setCenterForPopUpAt(double y) {
    m_holder->setCenter(QPointF(m_holder->center().x(), y));
}

void SavedPopupView::animateIn() {
    ScreenOperations::fadeView(m_background, 1.0);
    const QPointF to(width() / 2, m_holder->center().y());
    // The target x is half the popup's width; y is read before the animation, so the card moves
    // only sideways.
    View::animate(slideSeconds, 0.0, QEasingCurve(QEasingCurve::OutCubic), [&] { m_holder->setCenter(to); });
}

void SavedPopupView::animateOut(MyButton*) {
    // Guards against a second press while the card is leaving, which would start a second exit
    // chain.
    if (m_leaving) return;
    m_leaving = true;
    // Each completion step checks this pointer, so nothing runs on a popup that has been destroyed
    // in the meantime.
    QPointer<SavedPopupView> self(this);
    const QPointF to(-1.5 * width(), m_holder->center().y());
    // Total time before removal: 0.25 delay + 0.5 slide + 0.25 fade = 1 second.
    View::animate(slideSeconds, outDelaySeconds, QEasingCurve(QEasingCurve::InCubic),
                  [&] { m_holder->setCenter(to); },
                  [self](bool) {
                      if (!self) return;
                      View::animate(fadeSeconds, 0.0, QEasingCurve(QEasingCurve::Linear),
                                    [&] { self->m_background->setAlpha(0.0); },
                                    [self](bool) {
                                        // Removal happens last, after the dimming has faded out.
                                        if (self) self->removeFromSuperview();
                                    });
                  });
}

} // namespace halvane
