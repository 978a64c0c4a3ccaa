/*
 * Builds the bar under the save chooser: one button covering the whole view, with a cancel icon
 * and a capitalised Cancel label drawn over it that take no input, so every tap reaches the
 * button. A press asks the DarkroomToolbarView host, while it is alive, to remove the saving
 * dialog.
 */
#include "darkroom/SaveToolbarButtons.h"

#include "darkroom/DarkroomToolbarView.h"
#include "foundation/Util.h"
#include "platform/Localization.h"
#include "platform/views/ImageView.h"
#include "platform/views/Label.h"
#include "widgets/MyButton.h"
#include "widgets/WidgetImages.h"
#include "widgets/WidgetStyle.h"

namespace halvane {

// 60 points plus the adjustment Util reports, which the constructor leaves free at the bottom.
int SaveToolbarButtons::getToolbarHeight() { return int(Util::adjustForiPhoneX() + 60); }

SaveToolbarButtons::SaveToolbarButtons(const QRectF& frame) : View(frame) {
    const double W = frame.width();
    // Icon and label are centred 30 points above that adjustment, the middle of the 60-point
    // strip.
    const double y = frame.height() - 30 - Util::adjustForiPhoneX();
    setBackgroundColor(WidgetStyle::almostWhite());

    // The button spans the full frame, so a tap anywhere on the bar cancels.
    m_cancel = addSubview(std::make_unique<MyButton>(QRectF(0, 0, W, frame.height())));
    m_cancel->setTypeOfButton(136);
    m_cancel->setMethodToRunWhenReleased(&SaveToolbarButtons::cancelButtonPressed, this);

    auto* icon = addSubview(std::make_unique<ImageView>(WidgetImages::imageNamed("toolbar_cancel")));
    icon->setTemplate(true);
    icon->setTintColor(WidgetStyle::almostBlack());
    icon->setCenter(QPointF(33.75, y));
    icon->setUserInteractionEnabled(false);

    m_label = addSubview(std::make_unique<Label>(QRectF(0, 0, W - 67.5, 45)));
    m_label->setCenter(QPointF(W / 2 + 33.75, y));
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_label->setTextColor(WidgetStyle::almostBlack());
    m_label->setFont(WidgetStyle::fontWithName("HelveticaNeue-Bold", 14));
    m_label->setText(QString::fromStdString(localized("Cancel")).toUpper());
    m_label->setUserInteractionEnabled(false);
}

void SaveToolbarButtons::resized(QSizeF) {
    const double W = width();
    // The button keeps covering the whole view; the label keeps its height and vertical centre and
    // only follows the width.
    m_cancel->setFrame(QRectF(0, 0, W, height()));
    m_label->setBounds(QRectF(0, 0, W - 67.5, 45));
    m_label->setCenter(QPointF(W / 2 + 33.75, m_label->center().y()));
}

void SaveToolbarButtons::cancelButtonPressed(MyButton*) {
    if (auto* host = parent()) host->removeSavingDialog();
}

void SaveToolbarButtons::setParent(DarkroomToolbarView* parent) {
    m_parent = parent;
}

DarkroomToolbarView* SaveToolbarButtons::parent() const {
    // Null when the host is gone or is not a DarkroomToolbarView, in which case a press does
    // nothing.
    return qobject_cast<DarkroomToolbarView*>(m_parent.data());
}

} // namespace halvane
