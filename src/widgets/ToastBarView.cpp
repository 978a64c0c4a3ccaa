/*
 * Builds the banner's holder, icon, close button and two read-only texts, and slides the holder
 * between its hidden and shown centres with one tween. The holder starts out of sight. setTitle
 * fills the texts and animateIn brings the holder in. Releasing the close button runs animateOut,
 * which ends by removing the toast from its superview.
 */
#include "widgets/ToastBarView.h"

#include "platform/views/ImageView.h"
#include "platform/views/TextView.h"
#include "widgets/MyButton.h"
#include "widgets/WidgetImages.h"
#include "widgets/WidgetStyle.h"

#include <QPointer>

namespace halvane {

ToastBarView::ToastBarView(const QRectF& frame)
    : View(frame)
{
    const double w = width();
    const double h = height();
    m_holder = addSubview(std::make_unique<View>(QRectF(0, 0, w, h)));
    // Starts hidden: for a 300-point-wide toast the holder's centre is at x = -450, wholly off the
    // left edge, since the holder is as wide as the toast.
    m_holder->setCenter(hiddenCenter());
    m_holder->setBackgroundColor(WidgetStyle::almostWhite());
    m_holder->setCornerRadius(6);
    m_holder->setBorderWidth(1);
    m_holder->setBorderColor(Qt::white);

    m_icon = m_holder->addSubview(std::make_unique<ImageView>(WidgetImages::imageNamed("Icon-App-29x29")));
    m_icon->setCenter(QPointF(22.5, h / 2));

    std::unique_ptr<MyButton> close = MyButton::initWithImage("toolbar_cancel");
    close->setTintColor(WidgetStyle::almostBlack());
    close->setCenter(QPointF(w - 22.5, h / 2));
    // Bound through a QPointer to this toast, so a release after the toast is deleted runs
    // nothing.
    close->setMethodToRunWhenReleased(&ToastBarView::closePressed, this);
    m_close = m_holder->addSubview(std::move(close));
}

QPointF ToastBarView::hiddenCenter() const
{
    return QPointF(-1.5 * width(), height() / 2);
}

QPointF ToastBarView::shownCenter() const
{
    return QPointF(width() / 2, height() / 2);
}

TextView* ToastBarView::makeText(const QRectF& frame, const QFont& font, const QColor& color)
{
    auto* text = m_holder->addSubview(std::make_unique<TextView>(frame));
    text->setEditable(false);
    text->setSelectable(false);
    text->setUserInteractionEnabled(false);
    text->setAlignment(Qt::AlignLeft);
    text->setBackgroundColor(Qt::transparent);
    text->setFont(font);
    text->setTextColor(color);
    return text;
}

void ToastBarView::setTitle(const QString& title, const QString& subTitle)
{
    const double w = width();
    // The text views are made on the first call only; later calls just replace their texts.
    if (!m_title) {
        m_title = makeText(QRectF(45, 4.5, w - 90, 45), WidgetStyle::fontWithName("Arial-BoldMT", 14),
            WidgetStyle::colorFromHexString("#358f80"));
        m_subTitle = makeText(QRectF(45, 30, w - 90, 90), WidgetStyle::fontWithName("Arial-BoldMT", 12),
            WidgetStyle::almostBlack());
    }
    m_title->setText(title);
    m_subTitle->setText(subTitle);
}

void ToastBarView::animateIn()
{
    QPointer<View> holder = m_holder;
    const QPointF from = m_holder->center();
    // Only x changes, to the middle; y stays where the holder already is.
    m_tween.start(from, QPointF(width() / 2, from.y()), slideSeconds, QEasingCurve(QEasingCurve::OutCubic),
        [holder](QPointF p) {
            if (holder)
                holder->setCenter(p);
        });
}

void ToastBarView::animateOut()
{
    // Held weakly so that the tween's steps and its final removal skip a toast deleted before they
    // run.
    QPointer<ToastBarView> self = this;
    const QPointF from = m_holder->center();
    m_tween.start(from, QPointF(-1.5 * width(), from.y()), slideSeconds, QEasingCurve(QEasingCurve::InCubic),
        [self](QPointF p) {
            if (self)
                self->m_holder->setCenter(p);
        },
        [self] {
            if (self)
                self->removeFromSuperview();
        },
        outDelaySeconds);
}

void ToastBarView::closePressed(MyButton*)
{
    animateOut();
}

} // namespace halvane
