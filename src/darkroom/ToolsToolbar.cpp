/*
 * Builds the sideways-scrolling strip of tool buttons, one for each kind in LayerKinds::tools, in
 * the registry's order. Each button is tagged with its layer type. A press asks LayerEngine to
 * make or reuse a layer of that type. The parent DarkroomToolbarView then opens the slider, or the
 * crop view for the crop tool. showCircleBelowButtonsThatHasActiveLayer rebuilds the dots from
 * scratch each time it is called, so it must be called again whenever the visible layers change.
 */
#include "darkroom/ToolsToolbar.h"

#include "darkroom/DarkroomToolbarView.h"
#include "foundation/Util.h"
#include "layers/LayerEngine.h"
#include "layers/LayerKinds.h"
#include "darkroom/FilmToolbar.h"
#include "platform/views/ScrollView.h"
#include "widgets/CircleView.h"
#include "widgets/MyButton.h"
#include "widgets/WidgetImages.h"
#include "widgets/WidgetStyle.h"

#include <cmath>

namespace halvane {

int ToolsToolbar::getToolbarHeight()
{
    const QImage image = WidgetImages::imageNamed("toolbar_crop");
    // The icon's height in points is its pixel height divided by the device pixel ratio. An
    // 88-pixel icon at ratio 2 is 44, which makes the bar 64.
    return int(image.height() / image.devicePixelRatio() + 20);
}

ToolsToolbar::ToolsToolbar(const QRectF& frame)
    : View(frame)
{
    setBackgroundColor(WidgetStyle::almostWhite());
    if (!Util::useDarkMode())
        WidgetStyle::applyLightPanelLook(*this);

    // Wider than the window: the wheel turns it sideways, as the film strip.
    auto scroll = std::make_unique<FilmStripScrollView>(bounds());
    scroll->setShowsHorizontalScrollIndicator(false);
    scroll->setShowsVerticalScrollIndicator(false);
    m_scroll = addSubview(std::move(scroll));

    // One button per kind with a tool icon, in the registry's order.
    const std::vector<const LayerKind*> tools = LayerKinds::tools();
    // This holds the last button's width, and the content size below is worked out from it.
    double buttonWidth = 0;
    for (int k = 0; k < int(tools.size()); ++k) {
        auto button = MyButton::initWithImage(tools[size_t(k)]->toolIcon);
        button->setTintColor(WidgetStyle::almostBlack());
        button->setTag(tools[size_t(k)]->type);
        buttonWidth = button->width();
        // Each button is centred at (2k+1)·w/2 from its own width w. With w = 50 the centres fall
        // at 25, 75, 125 and so on, with no gaps between buttons.
        button->setCenter({(2 * k + 1) * buttonWidth / 2, height() / 2});
        if (tools[size_t(k)]->type == kLayerCrop)
            button->setMethodToRunWhenReleased(&ToolsToolbar::cropButtonPressed, this);
        else
            button->setMethodToRunWhenReleased(&ToolsToolbar::adjustmentButtonPressed, this);
        m_buttons.push_back(m_scroll->addSubview(std::move(button)));
    }
    // With no tools, buttonWidth stays 0 and the content has no width.
    m_scroll->setContentSize({buttonWidth * double(m_buttons.size()), height()});
}

MyButton* ToolsToolbar::buttonForLayerType(int type) const
{
    // The first button with a matching tag is returned; a type with no tool gives nullptr.
    for (MyButton* button : m_buttons)
        if (button->tag() == type)
            return button;
    return nullptr;
}

void ToolsToolbar::showCircleBelowButtonsThatHasActiveLayer()
{
    // The loop runs over a copy of the subviews, so removing the old dots does not disturb it.
    const std::vector<View*> before = m_scroll->subviews();
    for (View* view : before)
        if (qobject_cast<CircleView*>(view))
            view->removeFromSuperview();

    const std::vector<DarkroomLayerRef> visible = LayerEngine::getInstance().getAllVisibleLayers();
    for (MyButton* button : m_buttons) {
        // One dot is added for each visible layer of the button's type. Two visible layers of one
        // type put two dots at the same spot.
        for (const DarkroomLayerRef& layer : visible) {
            if (layer->getLayerType() != button->tag())
                continue;
            auto dot = std::make_unique<CircleView>(QRectF(0, 0, 8, 8));
            dot->setColor(WidgetStyle::almostBlack());
            // The dot is centred on the button's bottom edge.
            dot->setCenter({button->center().x(), button->center().y() + button->height() / 2});
            // Touches on the dot pass through to the button beneath it.
            dot->setUserInteractionEnabled(false);
            m_scroll->addSubview(std::move(dot));
        }
    }
}

void ToolsToolbar::adjustmentButtonPressed(MyButton* button)
{
    // The button's tag is used as the layer type, and the layer is given an empty name.
    LayerEngine::getInstance().createOrReuseLayerOfType(button->tag(), "");
    if (m_parent)
        m_parent->showToolbarsliderForCurrentLayer();
}

void ToolsToolbar::cropButtonPressed(MyButton*)
{
    // Without a crop bar to edit it in, the tool makes no layer.
    if (!m_parent || !m_parent->hasCropTool())
        return;
    // The crop tool opens the crop view instead of the value slider.
    LayerEngine::getInstance().createOrReuseLayerOfType(kLayerCrop, "");
    m_parent->showCropView();
}

DarkroomToolbarView* ToolsToolbar::getParent() const
{
    return m_parent.data();
}

void ToolsToolbar::setParent(DarkroomToolbarView* parent)
{
    m_parent = parent;
}

} // namespace halvane
