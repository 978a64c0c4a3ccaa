/*
 * Builds the cancel / OK bar. It holds two tinted buttons at the ends of one row, and after
 * setLayerName it also holds a centred label with the working layer's name. The row's centre is 30
 * above the bottom edge, raised by the inset from Util::adjustForiPhoneX. Button releases go
 * through private trampolines to the virtual cancelButtonPressed and okButtonPressed, so
 * subclasses can replace what each end of the edit does. Both default actions act on the
 * LayerEngine singleton and then ask the parent toolbar, if it still exists, to swap the slider
 * back for the tools bar.
 */
#include "darkroom/ToolbarSliderButtons.h"

#include "darkroom/DarkroomToolbarView.h"
#include "foundation/Util.h"
#include "layers/LayerEngine.h"
#include "platform/views/Label.h"
#include "widgets/MyButton.h"
#include "widgets/WidgetStyle.h"

namespace halvane {

ToolbarSliderButtons::ToolbarSliderButtons(const QRectF& frame)
    : View(frame)
{
    setBackgroundColor(WidgetStyle::almostWhite());
    // The buttons are placed against the frame given here; resized moves the ones that depend on
    // the width.
    const double y = buttonCenterY();

    auto cancel = MyButton::initWithImage("toolbar_cancel");
    cancel->setTintColor(WidgetStyle::almostBlack());
    // The cancel button sits a fixed 22.5 from the left edge, so resizing never has to move it.
    cancel->setCenter({22.5, y});
    cancel->setMethodToRunWhenReleased(&ToolbarSliderButtons::cancelPressed, this);
    m_cancelButton = addSubview(std::move(cancel));

    auto ok = MyButton::initWithImage("toolbar_ok");
    ok->setTintColor(WidgetStyle::almostBlack());
    ok->setCenter({width() - 22.5, y});
    ok->setMethodToRunWhenReleased(&ToolbarSliderButtons::okPressed, this);
    m_okButton = addSubview(std::move(ok));
}

void ToolbarSliderButtons::resized(QSizeF)
{
    // Only the OK button and the label follow the width; the cancel button stays where the
    // constructor put it.
    const double y = buttonCenterY();
    m_okButton->setCenter({width() - 22.5, y});
    if (m_layerLabel) {
        m_layerLabel->setBounds(QRectF(0, 0, width(), 45));
        m_layerLabel->setCenter({width() / 2, y});
    }
}

int ToolbarSliderButtons::getToolbarHeight()
{
    // The bar is 60 tall plus the inset, which puts buttonCenterY at 30 above the inset. With an
    // inset of 34 the bar is 94 and the centre is 94 - 30 - 34 = 30.
    return int(Util::adjustForiPhoneX() + 60);
}

double ToolbarSliderButtons::buttonCenterY() const
{
    return height() - 30 - Util::adjustForiPhoneX();
}

void ToolbarSliderButtons::setParent(DarkroomToolbarView* parent)
{
    m_parent = parent;
}

void ToolbarSliderButtons::setLayerName()
{
    // Calling this again replaces the old label instead of stacking a second one on top.
    if (m_layerLabel)
        m_layerLabel->removeFromSuperview();
    auto label = std::make_unique<Label>(QRectF(0, 0, width(), 45));
    label->setCenter({width() / 2, buttonCenterY()});
    label->setAlignment(Qt::AlignCenter);
    label->setFont(WidgetStyle::fontWithName("Arial-BoldMT", 10));
    label->setTextColor(WidgetStyle::almostBlack());
    label->setBackgroundColor(Qt::transparent);
    // The label lies over the buttons' row; touches must still reach them.
    label->setUserInteractionEnabled(false);
    const DarkroomLayerRef layer = LayerEngine::getInstance().getCurrentWorkingLayer();
    // With no working layer the label is left empty.
    label->setText(layer ? QString::fromStdString(layer->getLayerName()).toUpper() : QString());
    m_layerLabel = addSubview(std::move(label));
}

void ToolbarSliderButtons::cancelButtonPressed()
{
    // The parent is a QPointer, so a toolbar that has already been destroyed is skipped rather
    // than called.
    LayerEngine::getInstance().cancelAnyChangesInCurrentEditingLayer();
    if (m_parent)
        m_parent->hideToolbarssliderAndShowToolstoolbar();
}

void ToolbarSliderButtons::okButtonPressed()
{
    LayerEngine& engine = LayerEngine::getInstance();
    // Without a working layer nothing is kept or deleted, but the slider still closes below.
    if (const DarkroomLayerRef layer = engine.getCurrentWorkingLayer()) {
        // Exactly 0 means the setting does nothing: the layer goes.
        if (layer->getFilterValue() != 0.0)
            engine.useAnyChangesInCurrentEditingLayer();
        else
            engine.deleteLayer(layer);
    }
    if (m_parent)
        m_parent->hideToolbarssliderAndShowToolstoolbar();
}

void ToolbarSliderButtons::cancelKeepingWorkingLayer()
{
    LayerEngine& engine = LayerEngine::getInstance();
    const DarkroomLayerRef layer = engine.getCurrentWorkingLayer();
    if (!layer)
        return;
    // The cached pictures from this layer onward are dropped before its value is restored.
    engine.invalidateCachedImageAndEveryOneAfterLayer(layer.get());
    engine.cancelAnyChangesInCurrentEditingLayer();
    // The same layer is made the working layer again after the cancel, so it stays open for
    // editing.
    engine.setWorkingLayer(layer);
}

void ToolbarSliderButtons::okKeepingWorkingLayer()
{
    LayerEngine& engine = LayerEngine::getInstance();
    const DarkroomLayerRef layer = engine.getCurrentWorkingLayer();
    if (!layer)
        return;
    if (layer->getFilterValue() != 0.0) {
        engine.useAnyChangesInCurrentEditingLayer();
        engine.setWorkingLayer(layer);
    } else {
        // A deleted layer is not made the working layer again.
        engine.deleteLayer(layer);
    }
}

DarkroomToolbarView* ToolbarSliderButtons::getParent() const
{
    return m_parent.data();
}

} // namespace halvane
