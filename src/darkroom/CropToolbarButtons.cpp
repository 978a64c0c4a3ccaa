/*
 * A bar holding Cancel, a centred "CROP" label and OK, placed 30 points above the bottom inset.
 * Cancel discards the layer engine's edits to the current layer and rebuilds grain and the target
 * chain. OK first lets any crop animation finish in a CropManagerView beside the parent toolbar,
 * then keeps the edits. Both then ask the parent to swap back to the tools bar; the parent is held
 * through a QPointer and skipped when gone.
 */
#include "darkroom/CropToolbarButtons.h"

#include "darkroom/CropManagerView.h"
#include "darkroom/DarkroomToolbarView.h"
#include "foundation/Util.h"
#include "layers/LayerEngine.h"
#include "platform/Localization.h"
#include "platform/views/Label.h"
#include "widgets/MyButton.h"
#include "widgets/WidgetStyle.h"

namespace halvane {

CropToolbarButtons::CropToolbarButtons(const QRectF& frame)
    : View(frame)
{
    setBackgroundColor(WidgetStyle::almostWhite());
    // The button row sits 30 points above the bottom edge less the inset. This matches
    // getToolbarHeight's inset + 60, which centres the row in the 60 points above the inset.
    const double y = height() - 30 - Util::adjustForiPhoneX();

    auto cancel = MyButton::initWithImage("toolbar_cancel");
    cancel->setTintColor(WidgetStyle::almostBlack());
    cancel->setCenter({22.5, y});
    cancel->setMethodToRunWhenReleased(&CropToolbarButtons::cancelPressed, this);
    m_cancelButton = addSubview(std::move(cancel));

    auto ok = MyButton::initWithImage("toolbar_ok");
    ok->setTintColor(WidgetStyle::almostBlack());
    ok->setCenter({width() - 22.5, y});
    ok->setMethodToRunWhenReleased(&CropToolbarButtons::okPressed, this);
    m_okButton = addSubview(std::move(ok));

    auto label = std::make_unique<Label>(QRectF(0, 0, width(), 45));
    label->setCenter({width() / 2, y});
    label->setAlignment(Qt::AlignCenter);
    label->setFont(WidgetStyle::fontWithName("Arial-BoldMT", 10));
    label->setTextColor(WidgetStyle::almostBlack());
    label->setBackgroundColor(Qt::transparent);
    // It lies over the buttons' row; touches must still reach them.
    label->setUserInteractionEnabled(false);
    label->setText(QString::fromStdString(localized("Crop")).toUpper());
    m_layerLabel = addSubview(std::move(label));
}

// Cancel stays at x = 22.5, so only OK and the label follow the width.
void CropToolbarButtons::resized(QSizeF)
{
    const double y = height() - 30 - Util::adjustForiPhoneX();
    m_okButton->setCenter({width() - 22.5, y});
    m_layerLabel->setBounds(QRectF(0, 0, width(), 45));
    m_layerLabel->setCenter({width() / 2, y});
}

int CropToolbarButtons::getToolbarHeight()
{
    return int(Util::adjustForiPhoneX() + 60);
}

DarkroomToolbarView* CropToolbarButtons::getParent() const
{
    return m_parent.data();
}

void CropToolbarButtons::setParent(DarkroomToolbarView* parent)
{
    m_parent = parent;
}

void CropToolbarButtons::cancelButtonPressed()
{
    LayerEngine& engine = LayerEngine::getInstance();
    // The discard comes first, so the grain and the target chain are rebuilt from the restored
    // layer.
    engine.cancelAnyChangesInCurrentEditingLayer();
    engine.forceRecreateGrainImageInCurrentFilm();
    engine.remakeTargetChain();
    if (m_parent)
        m_parent->hideCropToolbarAndShowToolstoolbar();
}

void CropToolbarButtons::okButtonPressed()
{
    // A choice still easing into place is kept as it was going to end.
    if (m_parent && m_parent->superview())
        for (View* view : m_parent->superview()->subviews())
            if (auto* overlay = qobject_cast<CropManagerView*>(view))
                overlay->cropView()->finishAnimation();
    LayerEngine::getInstance().useAnyChangesInCurrentEditingLayer();
    if (m_parent)
        m_parent->hideCropToolbarAndShowToolstoolbar();
}

} // namespace halvane
