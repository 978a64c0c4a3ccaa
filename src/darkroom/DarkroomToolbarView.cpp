/*
 * Runs the darkroom's bottom controls: a fixed main bar of six buttons plus a stack of panels
 * (film group, tools, three texture pickers, crop, save, and the sliders and button bars that open
 * over them). Each panel slides between a waiting spot just below the host and a raised spot above
 * the main bar or the bottom edge. m_current records which bar is up and m_open which setting
 * sheet is raised, and the open and close pairs keep both in step with panel positions while
 * asking m_parent to reposition the image or hide its top buttons. handleKey sends keys either to
 * a focus ring over the main-bar row and the raised bar's buttons, or to the open sheet's slider
 * and OK/cancel bar. Many checks treat a panel whose center lies above the host's height as
 * raised.
 */
#include "darkroom/DarkroomToolbarView.h"

#include <algorithm>
#include <cmath>

#include "foundation/NotificationNames.h"
#include "platform/views/ScrollView.h"

#include "darkroom/BokehSlider.h"
#include "darkroom/BokehSliderButtons.h"
#include "darkroom/BokehToolbar.h"
#include "darkroom/CropToolbar.h"
#include "darkroom/CropToolbarButtons.h"
#include "darkroom/DustSlider.h"
#include "darkroom/DustSliderButtons.h"
#include "darkroom/DustToolbar.h"
#include "darkroom/FilmControlButtons.h"
#include "darkroom/FilmControls.h"
#include "darkroom/FilmGroupToolbar.h"
#include "darkroom/FilmToolbar.h"
#include "darkroom/LightLeakSlider.h"
#include "darkroom/LightLeakSliderButtons.h"
#include "darkroom/LightLeakToolbar.h"
#include "darkroom/SaveToolbar.h"
#include "darkroom/SaveToolbarButtons.h"
#include "darkroom/ToolbarSlider.h"
#include "darkroom/ToolbarSliderButtons.h"
#include "darkroom/ToolsToolbar.h"
#include "foundation/Util.h"
#include "layers/DarkroomCropLayer.h"
#include "layers/LayerEngine.h"
#include "platform/NotificationCenter.h"
#include "widgets/CircleView.h"
#include "widgets/MyButton.h"
#include "widgets/WidgetImages.h"
#include "widgets/WidgetStyle.h"

#include <QKeyEvent>

namespace halvane {

namespace {

// The texture pickers' class height: their first thumbnail + 20.
int pickerHeight(const char* thumbnail)
{
    // A missing image gives a null QImage, so the height falls back to the bare 20 margin.
    // Dividing by devicePixelRatio turns pixels into points: a 200-pixel image at ratio 2 gives
    // 100 + 20 = 120.
    const QImage image = WidgetImages::imageNamed(thumbnail);
    return image.isNull() ? 20 : int(image.height() / image.devicePixelRatio() + 20);
}

} // namespace

int DarkroomToolbarView::getToolbarHeight()
{
    // Sums the Util adjustment, the 60-point main bar and 180 + 10 above it; with an adjustment of
    // 0 the host is 250 tall.
    return int(Util::adjustForiPhoneX() + 60 + 180 + 10);
}

DarkroomToolbarView::DarkroomToolbarView(const QRectF& frame)
    : View(frame)
{
    const double w = width();
    // The width is truncated to an int before 10 is taken off, so 375.5 becomes 365. With the
    // 5-point x origin used below, this leaves a 5-point margin on each side.
    const double barWidth = double(int(w)) - 10;

    // Build order is drawing order: every button bar covers the main bar.
    {
        // The film-group bar goes in through addSubview rather than addPanel, so it is not parked
        // below; it is placed at its raised spot at the end of the constructor.
        auto film = std::make_unique<FilmGroupToolbar>(QRectF(5, 0, w - 10, FilmGroupToolbar::getToolbarHeight()));
        // The cast picks the FilmPickerParent side of the host for this setParent call.
        film->setParent(static_cast<FilmPickerParent*>(this));
        m_filmToolbar = addSubview(std::move(film));
    }
    {
        auto tools = std::make_unique<ToolsToolbar>(QRectF(5, 0, barWidth, ToolsToolbar::getToolbarHeight()));
        tools->setParent(this);
        m_toolsToolbar = addPanel(std::move(tools));
    }
    {
        // All four sliders share one frame, and addPanel parks each one below the host.
        const QRectF sliderFrame(0, 0, w, ToolbarSlider::getToolbarHeight());
        m_toolbarSlider = addPanel(std::make_unique<ToolbarSlider>(sliderFrame));
        m_lightLeakSlider = addPanel(std::make_unique<LightLeakSlider>(sliderFrame));
        m_dustSlider = addPanel(std::make_unique<DustSlider>(sliderFrame));
        m_bokehSlider = addPanel(std::make_unique<BokehSlider>(sliderFrame));
        // Each subclass pointer is cast to ToolbarSlider so the initializer list has a single
        // element type.
        for (ToolbarSlider* slider : {m_toolbarSlider, static_cast<ToolbarSlider*>(m_lightLeakSlider),
                 static_cast<ToolbarSlider*>(m_dustSlider), static_cast<ToolbarSlider*>(m_bokehSlider)})
            slider->setParent(this);
    }
    {
        auto crop = std::make_unique<CropToolbar>(QRectF(0, 0, w, CropToolbar::getToolbarHeight()));
        crop->setParent(this);
        m_cropToolbar = addPanel(std::move(crop));
    }
    {
        auto lightLeak = std::make_unique<LightLeakToolbar>(QRectF(5, 0, barWidth, LightLeakToolbar::getToolbarHeight()));
        lightLeak->setParent(this);
        m_lightLeakToolbar = addPanel(std::move(lightLeak));
        auto dust = std::make_unique<DustToolbar>(QRectF(5, 0, barWidth, DustToolbar::getToolbarHeight()));
        dust->setParent(this);
        m_dustToolbar = addPanel(std::move(dust));
        auto bokeh = std::make_unique<BokehToolbar>(QRectF(5, 0, barWidth, BokehToolbar::getToolbarHeight()));
        bokeh->setParent(this);
        m_bokehToolbar = addPanel(std::move(bokeh));
    }
    // The film controls are the one panel without the host as parent.
    m_filmControls = addPanel(std::make_unique<FilmControls>(QRectF(0, 0, w, ToolbarSlider::getToolbarHeight())));
    // The main bar is built after the sliders and pickers and before the button bars, so in
    // drawing order it covers the former and lies under the latter.
    buildMainToolbar();
    {
        const QRectF barFrame(0, 0, w, ToolbarSliderButtons::getToolbarHeight());
        m_toolbarSliderButtons = addPanel(std::make_unique<ToolbarSliderButtons>(barFrame));
        m_lightLeakSliderButtons = addPanel(std::make_unique<LightLeakSliderButtons>(barFrame));
        m_dustSliderButtons = addPanel(std::make_unique<DustSliderButtons>(barFrame));
        m_bokehSliderButtons = addPanel(std::make_unique<BokehSliderButtons>(barFrame));
        for (ToolbarSliderButtons* bar :
            {m_toolbarSliderButtons, static_cast<ToolbarSliderButtons*>(m_lightLeakSliderButtons),
                static_cast<ToolbarSliderButtons*>(m_dustSliderButtons),
                static_cast<ToolbarSliderButtons*>(m_bokehSliderButtons)})
            bar->setParent(this);
    }
    {
        // Film control buttons take the slider button bar's height, and the host is passed to
        // setParent as its FilmPickerParent side.
        auto bar = std::make_unique<FilmControlButtons>(QRectF(0, 0, w, ToolbarSliderButtons::getToolbarHeight()));
        bar->setParent(static_cast<FilmPickerParent*>(this));
        m_filmControlButtons = addPanel(std::move(bar));
    }
    {
        auto cropButtons = std::make_unique<CropToolbarButtons>(QRectF(0, 0, w, CropToolbarButtons::getToolbarHeight()));
        cropButtons->setParent(this);
        m_cropToolbarButtons = addPanel(std::move(cropButtons));
    }
    {
        auto save = std::make_unique<SaveToolbarButtons>(QRectF(0, 0, w, SaveToolbarButtons::getToolbarHeight()));
        save->setParent(this);
        m_saveToolbarButtons = addPanel(std::move(save));
    }

    // At start the film-group bar is up with the film button active.
    m_filmToolbar->setCenter({w / 2, height() - 60 - Util::adjustForiPhoneX() - m_filmToolbar->height() / 2});
    // The film-group bar was centered just above so that its bottom meets the main bar's top,
    // without the 5-point gap shownCenterY leaves. m_current is set directly, and setActiveButton
    // relies on buildMainToolbar having made m_filmButton.
    m_current = Bar::FilmGroup;
    setActiveButton(m_filmButton);
}

DarkroomToolbarView::~DarkroomToolbarView() = default;

void DarkroomToolbarView::resized(QSizeF)
{
    // The host's height does not depend on the window: every panel keeps its
    // place up or waiting below, and only its width follows the window's.
    const double w = width();
    const double barWidth = double(int(w)) - 10;
    // Keeps the panel's current center y, so raised and waiting panels both stay where they are,
    // then resets only the width and re-centers horizontally. A null panel is skipped;
    // m_saveToolbar stays null until the first save dialog.
    auto widen = [w](View* panel, double panelWidth) {
        if (!panel)
            return;
        const double y = panel->center().y();
        panel->setBounds(QRectF(0, 0, panelWidth, panel->height()));
        panel->setCenter({w / 2, y});
    };
    // The film-group bar keeps the w - 10 width it was built with.
    widen(m_filmToolbar, w - 10);
    for (View* bar : {static_cast<View*>(m_toolsToolbar), static_cast<View*>(m_lightLeakToolbar),
             static_cast<View*>(m_dustToolbar), static_cast<View*>(m_bokehToolbar)})
        widen(bar, barWidth);
    for (View* panel : {static_cast<View*>(m_toolbarSlider), static_cast<View*>(m_lightLeakSlider),
             static_cast<View*>(m_dustSlider), static_cast<View*>(m_bokehSlider), static_cast<View*>(m_cropToolbar),
             static_cast<View*>(m_filmControls), static_cast<View*>(m_toolbarSliderButtons),
             static_cast<View*>(m_lightLeakSliderButtons), static_cast<View*>(m_dustSliderButtons),
             static_cast<View*>(m_bokehSliderButtons), static_cast<View*>(m_filmControlButtons),
             static_cast<View*>(m_cropToolbarButtons), static_cast<View*>(m_saveToolbarButtons),
             static_cast<View*>(m_saveToolbar)})
        widen(panel, w);

    // The main bar is re-anchored to the host's bottom at the new window width.
    const double b = mainToolbarHeight();
    m_mainToolbar->setFrame(QRectF(0, height() - b, int(w), b));
    // The six main buttons sit at k·w/7 with integer division; for w = 375 their x values are 53,
    // 107, 160, 214, 267 and 321.
    const int k0 = int(w);
    int k = 1;
    for (MyButton* button : {m_filmButton, m_toolsButton, m_lightLeakButton, m_dustButton, m_bokehButton, m_dateButton})
        button->setCenter({double((k++ * k0) / 7), button->center().y()});
    // The selection circle follows the active button, whose x has just changed.
    if (m_activeButton)
        m_circleView->setCenter(m_activeButton->center());
    // The focus ring is refitted only while it is visible, because its button moved.
    if (m_keyRing && !m_keyRing->isHidden())
        placeKeyRing();
}

template<class T>
T* DarkroomToolbarView::addPanel(std::unique_ptr<T> panel)
{
    // Every panel added here starts parked below the host, centered horizontally. The returned raw
    // pointer is owned by the view tree.
    panel->setCenter({width() / 2, waitingCenterY(panel.get())});
    return addSubview(std::move(panel));
}

double DarkroomToolbarView::mainToolbarHeight() const
{
    // Truncated to a whole number of points; with an adjustment of 0 the main bar is 60 tall.
    return double(int(Util::adjustForiPhoneX() + 60));
}

double DarkroomToolbarView::waitingCenterY(const View* panel) const
{
    // Puts the panel's top exactly on the host's bottom edge, fully outside the bounds. This is
    // why "center y < height" serves elsewhere as the test for a raised panel.
    return height() + panel->height() / 2;
}

double DarkroomToolbarView::shownCenterY(const View* panel) const
{
    // Puts the panel's bottom 5 points above the main bar. Example: host 250, main bar 60, panel
    // 100 gives 250 - 60 - 50 - 5 = 135, so the panel spans 85 to 185.
    return height() - mainToolbarHeight() - panel->height() / 2 - 5;
}

void DarkroomToolbarView::buildMainToolbar()
{
    const int w = int(width());
    const double b = mainToolbarHeight();
    auto bar = std::make_unique<View>(QRectF(0, height() - b, w, b));
    bar->setBackgroundColor(WidgetStyle::almostWhite());
    m_mainToolbar = addSubview(std::move(bar));

    // The circle's diameter is the film icon's width in points plus 40. It is added before the
    // buttons so it draws behind them.
    const double diameter = WidgetImages::imageNamed("toolbar_main_film").width()
            / WidgetImages::imageNamed("toolbar_main_film").devicePixelRatio()
        + 40;
    auto circle = std::make_unique<CircleView>(QRectF(0, 0, diameter, diameter));
    circle->setColor(WidgetStyle::almostBlack());
    // With interaction off, taps on the circle reach the button on top of it.
    circle->setUserInteractionEnabled(false);
    m_circleView = m_mainToolbar->addSubview(std::move(circle));

    // Positions 1 to 6 feed the same k·w/7 spread that resized() recomputes.
    m_filmButton = addMainButton("toolbar_main_film", 1, &DarkroomToolbarView::filmPressed);
    m_toolsButton = addMainButton("toolbar_main_tools", 2, &DarkroomToolbarView::toolsPressed);
    m_lightLeakButton = addMainButton("toolbar_main_light_leak", 3, &DarkroomToolbarView::lightLeakPressed);
    m_dustButton = addMainButton("toolbar_main_dust", 4, &DarkroomToolbarView::dustPressed);
    m_bokehButton = addMainButton("toolbar_main_bokeh", 5, &DarkroomToolbarView::bokehPressed);
    m_dateButton = addMainButton("toolbar_main_date", 6, &DarkroomToolbarView::datePressed);
}

MyButton* DarkroomToolbarView::addMainButton(
    const char* image, int k, void (DarkroomToolbarView::*action)(MyButton*))
{
    const int w = int(width());
    auto button = MyButton::initWithImage(image);
    button->setTypeOfButton(MyButton::PushButton);
    button->setTintColor(WidgetStyle::almostBlack());
    // The y value is relative to the main bar: mainToolbarHeight - 30 - adjustment. With an
    // adjustment of 0 this gives 30, the middle of a 60-point bar.
    button->setCenter({double((k * w) / 7), mainToolbarHeight() - 30 - Util::adjustForiPhoneX()});
    button->setMethodToRunWhenReleased(action, this);
    return m_mainToolbar->addSubview(std::move(button));
}

View* DarkroomToolbarView::hitTest(QPointF point)
{
    // A point that lands only on the host's own empty area returns null, so the touch falls
    // through to views beneath; hits on children come back as usual.
    View* hit = View::hitTest(point);
    return hit == this ? nullptr : hit;
}

View* DarkroomToolbarView::viewForBar(Bar bar) const
{
    // None maps to null, and Save maps to null until the save dialog has been built once.
    switch (bar) {
    case Bar::FilmGroup:
        return m_filmToolbar;
    case Bar::Tools:
        return m_toolsToolbar;
    case Bar::LightLeak:
        return m_lightLeakToolbar;
    case Bar::Dust:
        return m_dustToolbar;
    case Bar::Bokeh:
        return m_bokehToolbar;
    case Bar::Crop:
        return m_cropToolbar;
    case Bar::Save:
        return m_saveToolbar;
    case Bar::None:
        break;
    }
    return nullptr;
}

double DarkroomToolbarView::getCurrentToolBarTotalHeight() const
{
    // The height measured from the bottom that the current bar takes up: main bar plus 10 plus the
    // bar. Example: a dust thumbnail 80 points tall with an adjustment of 0 gives 70 + 100 = 170.
    const double base = Util::adjustForiPhoneX() + 60 + 10;
    switch (m_current) {
    case Bar::FilmGroup:
        return base + FilmToolbar::getFilmToolbarHeight();
    case Bar::Tools:
        return base + ToolsToolbar::getToolbarHeight();
    case Bar::LightLeak:
        return base + pickerHeight("light_leak_thumbnail_1");
    case Bar::Dust:
        return base + pickerHeight("dust_thumbnail_1");
    case Bar::Bokeh:
        return base + pickerHeight("bokeh_thumbnail_1");
    case Bar::Save:
        // The save sheet is raised from the bottom edge over its button bar, so the main bar is
        // not counted. The built sheet's height is used if it exists, otherwise the height its
        // choices would give.
        return (m_saveToolbar ? int(m_saveToolbar->height()) : SaveToolbar::getToolbarHeightForChoices(saveChoices()))
            + SaveToolbarButtons::getToolbarHeight() + 10;
    case Bar::Crop:
    case Bar::None:
        break;
    }
    // Crop and None fall through to the bare 10.
    return 10;
}

double DarkroomToolbarView::photographPlacingHeight() const
{
    // Crop gets 10 from getCurrentToolBarTotalHeight, so the image is placed as though the tools
    // bar were up.
    if (m_current == Bar::Crop)
        return Util::adjustForiPhoneX() + 60 + 10 + ToolsToolbar::getToolbarHeight();
    return getCurrentToolBarTotalHeight();
}

// ---- panels -------------------------------------------------------------------

void DarkroomToolbarView::movePanel(View* panel, double centerY)
{
    // A null panel is ignored. The target x resets the panel to the host's center while y animates
    // over panelSeconds.
    if (!panel)
        return;
    const QPointF target(width() / 2, centerY);
    View::animate(panelSeconds, [&] { panel->setCenter(target); });
}

void DarkroomToolbarView::showToolbar(Bar bar)
{
    // m_current changes even when no panel moves, for example for None or for Save before its
    // sheet exists.
    m_current = bar;
    if (View* panel = viewForBar(bar))
        movePanel(panel, shownCenterY(panel));
}

void DarkroomToolbarView::hideToolbar(View* panel)
{
    if (panel)
        movePanel(panel, waitingCenterY(panel));
}

void DarkroomToolbarView::raiseWithButtonBar(View* panel, View* buttonBar)
{
    // The button bar sits flush with the host's bottom, covering the main bar, and the panel rests
    // right on top of it. Example: host 250, bar 60, panel 120 gives bar center 220 and panel
    // center 130, spanning 70 to 190.
    const double barHeight = buttonBar ? buttonBar->height() : 0.0;
    if (buttonBar)
        movePanel(buttonBar, height() - barHeight / 2);
    if (panel)
        movePanel(panel, height() - panel->height() / 2 - barHeight);
}

void DarkroomToolbarView::hideTexturePickers(View* except)
{
    // Every texture picker except the given one slides down; one already waiting is animated to
    // the same spot.
    for (View* picker : {static_cast<View*>(m_lightLeakToolbar), static_cast<View*>(m_dustToolbar),
             static_cast<View*>(m_bokehToolbar)})
        if (picker != except)
            hideToolbar(picker);
}

// ---- main bar -----------------------------------------------------------------

void DarkroomToolbarView::setActiveButton(MyButton* button)
{
    // All six buttons go dark first, so at most one is light. A null button leaves all of them
    // dark and keeps the old m_activeButton and circle position.
    for (MyButton* b : {m_filmButton, m_toolsButton, m_lightLeakButton, m_dustButton, m_bokehButton, m_dateButton})
        b->setTintColor(WidgetStyle::almostBlack());
    if (!button)
        return;
    button->setTintColor(WidgetStyle::almostWhite());
    m_circleView->setCenter(button->center());
    m_activeButton = button;
}

void DarkroomToolbarView::filmButtonPressed()
{
    setActiveButton(m_filmButton);
    // When the film-group bar is already raised, a press asks it to revert to its own group view,
    // and no other panel or the image is touched.
    if (m_filmToolbar->center().y() < height()) {
        m_filmToolbar->removeFilmToolbarAndShowUsSelfAgain();
        return;
    }
    hideToolbar(m_toolsToolbar);
    hideTexturePickers();
    showToolbar(Bar::FilmGroup);
    if (m_parent)
        m_parent->positionImageInMiddleOfPhoneWithAnimation(true);
}

void DarkroomToolbarView::toolsButtonPressed()
{
    // The tools bar refreshes its marker under the button of the active layer before it rises.
    setActiveButton(m_toolsButton);
    m_toolsToolbar->showCircleBelowButtonsThatHasActiveLayer();
    hideToolbar(m_filmToolbar);
    hideTexturePickers();
    showToolbar(Bar::Tools);
    if (m_parent)
        m_parent->positionImageInMiddleOfPhoneWithAnimation(true);
}

void DarkroomToolbarView::showTexturePicker(Bar bar, MyButton* button, View* picker)
{
    // Pressing the button of the bar already up does nothing, so the picker is not marked again.
    if (m_current == bar || !picker)
        return;
    setActiveButton(button);
    // The picker is marked active before it animates in, and the other pickers are hidden while
    // this one is excluded.
    static_cast<TexturePickerToolbar*>(picker)->markActive();
    hideToolbar(m_filmToolbar);
    hideToolbar(m_toolsToolbar);
    hideTexturePickers(picker);
    showToolbar(bar);
    if (m_parent)
        m_parent->positionImageInMiddleOfPhoneWithAnimation(true);
}

void DarkroomToolbarView::lightLeakButtonPressed()
{
    showTexturePicker(Bar::LightLeak, m_lightLeakButton, m_lightLeakToolbar);
}

void DarkroomToolbarView::dustButtonPressed()
{
    showTexturePicker(Bar::Dust, m_dustButton, m_dustToolbar);
}

void DarkroomToolbarView::bokehButtonPressed()
{
    showTexturePicker(Bar::Bokeh, m_bokehButton, m_bokehToolbar);
}

void DarkroomToolbarView::dateButtonPressed()
{
    // Only posts the notification; the raised bar and the active button stay as they are.
    NotificationCenter::defaultCenter().post(notification::showHideDateText);
}

// ---- opening and closing a setting --------------------------------------------

void DarkroomToolbarView::showToolbarsliderForCurrentLayer()
{
    // Without a current working layer nothing opens and m_open is unchanged.
    const DarkroomLayerRef layer = LayerEngine::getInstance().getCurrentWorkingLayer();
    if (!layer)
        return;
    m_toolbarSliderButtons->setLayerName();
    // Min and max are set before the value, so the value is applied against the layer's own range.
    m_toolbarSlider->setSliderMinValue(layer->getFilterMinValue());
    m_toolbarSlider->setSliderMaxValue(layer->getFilterMaxValue());
    m_toolbarSlider->setSliderValue(layer->getFilterValue());
    // m_current stays Tools, which is the bar the close method raises again.
    hideToolbar(m_toolsToolbar);
    raiseWithButtonBar(m_toolbarSlider, m_toolbarSliderButtons);
    m_open = Setting::Adjustment;
}

void DarkroomToolbarView::openTextureSlider(
    ToolbarSlider* slider, ToolbarSliderButtons* buttons, View* picker, Setting setting)
{
    // Same sequence as the adjustment slider, except the picker is hidden and the parent's top
    // buttons go away; m_current stays the picker's bar for closeTextureSlider.
    const DarkroomLayerRef layer = LayerEngine::getInstance().getCurrentWorkingLayer();
    if (!layer)
        return;
    buttons->setLayerName();
    slider->setSliderMinValue(layer->getFilterMinValue());
    slider->setSliderMaxValue(layer->getFilterMaxValue());
    slider->setSliderValue(layer->getFilterValue());
    hideToolbar(picker);
    if (m_parent)
        m_parent->hideButtonsInTop();
    raiseWithButtonBar(slider, buttons);
    m_open = setting;
}

void DarkroomToolbarView::showLightLeakSlider()
{
    openTextureSlider(m_lightLeakSlider, m_lightLeakSliderButtons, m_lightLeakToolbar, Setting::LightLeak);
}

void DarkroomToolbarView::showDustSlider()
{
    openTextureSlider(m_dustSlider, m_dustSliderButtons, m_dustToolbar, Setting::Dust);
}

void DarkroomToolbarView::showBokehSlider()
{
    openTextureSlider(m_bokehSlider, m_bokehSliderButtons, m_bokehToolbar, Setting::Bokeh);
}

void DarkroomToolbarView::showFilmControls()
{
    // Film controls open without a layer check and refresh their information before rising.
    m_filmControlButtons->setLayerName();
    m_filmControls->updateInformation();
    m_filmControlButtons->updateInformation();
    hideToolbar(m_filmToolbar);
    if (m_parent)
        m_parent->hideButtonsInTop();
    raiseWithButtonBar(m_filmControls, m_filmControlButtons);
    m_open = Setting::FilmControls;
}

void DarkroomToolbarView::showCropView()
{
    // With no crop toolbar nothing happens and m_open is left as it was.
    if (!m_cropToolbar)
        return;
    if (m_parent)
        m_parent->showCropView();
    // The crop type is copied only when the current working layer really is a DarkroomCropLayer;
    // otherwise the toolbar keeps its previous type.
    if (auto crop = std::dynamic_pointer_cast<DarkroomCropLayer>(LayerEngine::getInstance().getCurrentWorkingLayer()))
        m_cropToolbar->setCropType(crop->getCropType());
    hideToolbar(m_toolsToolbar);
    hideTexturePickers();
    // m_current is set directly because the crop bar rises with its button bar instead of going to
    // the usual raised spot.
    m_current = Bar::Crop;
    raiseWithButtonBar(m_cropToolbar, m_cropToolbarButtons);
    m_open = Setting::Crop;
}

void DarkroomToolbarView::hideToolbarssliderAndShowToolstoolbar()
{
    // Both the adjustment slider and its button bar go down before the tools bar comes back.
    hideToolbar(m_toolbarSlider);
    hideToolbar(m_toolbarSliderButtons);
    m_open = Setting::None;
    showToolbar(Bar::Tools);
    m_toolsToolbar->showCircleBelowButtonsThatHasActiveLayer();
}

void DarkroomToolbarView::closeTextureSlider(ToolbarSlider* slider, ToolbarSliderButtons* buttons, Bar picker)
{
    // After the slider and its buttons go down, the picker bar rises again and is re-marked
    // active.
    hideToolbar(slider);
    hideToolbar(buttons);
    m_open = Setting::None;
    showToolbar(picker);
    if (m_parent)
        m_parent->showButtonsInTop();
    if (auto* strip = static_cast<TexturePickerToolbar*>(viewForBar(picker)))
        strip->markActive();
}

void DarkroomToolbarView::hideLightLeakSliderAndShowLightLeakToolbar()
{
    closeTextureSlider(m_lightLeakSlider, m_lightLeakSliderButtons, Bar::LightLeak);
}

void DarkroomToolbarView::hideDustSliderAndShowDustToolbar()
{
    closeTextureSlider(m_dustSlider, m_dustSliderButtons, Bar::Dust);
}

void DarkroomToolbarView::hideBokehSliderAndShowBokehToolbar()
{
    closeTextureSlider(m_bokehSlider, m_bokehSliderButtons, Bar::Bokeh);
}

void DarkroomToolbarView::hideFilmControllerAndShowFilmToolbar()
{
    // Film controls close back to the film-group bar, and the parent's top buttons return.
    hideToolbar(m_filmControls);
    hideToolbar(m_filmControlButtons);
    m_open = Setting::None;
    if (m_parent)
        m_parent->showButtonsInTop();
    showToolbar(Bar::FilmGroup);
}

void DarkroomToolbarView::hideCropToolbarAndShowToolstoolbar()
{
    hideToolbar(m_cropToolbar);
    hideToolbar(m_cropToolbarButtons);
    m_open = Setting::None;
    // The parent leaves crop mode and then recomputes the image size for the crop before it
    // centers the image.
    if (m_parent)
        m_parent->hideCropView();
    showToolbar(Bar::Tools);
    m_toolsToolbar->showCircleBelowButtonsThatHasActiveLayer();
    if (m_parent) {
        m_parent->updateImageViewWithNewSizeDueToCrop();
        m_parent->positionImageInMiddleOfPhoneWithAnimation(true);
    }
}

void DarkroomToolbarView::deleteCurrentLayer()
{
    LayerEngine& engine = LayerEngine::getInstance();
    // The engine is updated before the sheet closes, so the tools bar's active-layer marker
    // reflects the removal.
    engine.deleteLayer(engine.getCurrentWorkingLayer());
    // The starting picture may have changed size (a crop went).
    engine.forceRecreateGrainImageInCurrentFilm();
    engine.remakeTargetChain();
    // A raised adjustment slider means that sheet is open; otherwise the crop sheet is the one
    // closed.
    if (m_toolbarSlider->center().y() < height())
        hideToolbarssliderAndShowToolstoolbar();
    else
        hideCropToolbarAndShowToolstoolbar();
}

// ---- saving ---------------------------------------------------------------------

void DarkroomToolbarView::showSavingDialog()
{
    // Any open sheet is cancelled and the current bar hidden first; m_old remembers that bar for
    // removeSavingDialog.
    closeOpenSetting();
    hideToolbar(viewForBar(m_current));
    m_old = m_current;
    const SaveChoices choices = saveChoices();
    // Two choice sets count as equal only when all four fields match.
    const auto same = [](const SaveChoices& a, const SaveChoices& b) {
        return a.modify == b.modify && a.modifyKeepsOriginal == b.modifyKeepsOriginal && a.revert == b.revert
            && a.modifyUnavailableReason == b.modifyUnavailableReason;
    };
    // A sheet built for different choices is dropped and built again.
    if (m_saveToolbar && !same(m_saveToolbarChoices, choices)) {
        // Another photograph came meanwhile (a drop), or this one was saved
        // or reverted: its own choices.
        m_saveToolbar->removeFromSuperview();
        m_saveToolbar = nullptr;
    }
    // A new sheet is parked at the waiting spot before being added, so it slides up from below. An
    // unchanged sheet is reused as it is.
    if (!m_saveToolbar) {
        m_saveToolbarChoices = choices;
        auto chooser = std::make_unique<SaveToolbar>(
            QRectF(0, 0, width(), SaveToolbar::getToolbarHeightForChoices(choices)));
        chooser->setParent(this);
        chooser->setChoices(choices);
        chooser->setCenter({width() / 2, waitingCenterY(chooser.get())});
        m_saveToolbar = addSubview(std::move(chooser));
    }
    m_current = Bar::Save;
    raiseWithButtonBar(m_saveToolbar, m_saveToolbarButtons);
    m_open = Setting::Save;
    if (m_parent)
        m_parent->hideButtonsInTop();
}

void DarkroomToolbarView::closeOpenSetting()
{
    // Sliders and film controls are cancelled through their button bar, and crop through its own
    // cancel; None and Save do nothing here.
    if (ToolbarSliderButtons* bar = openButtonBar()) {
        bar->cancelButtonPressed();
        return;
    }
    if (m_open == Setting::Crop && m_cropToolbarButtons)
        m_cropToolbarButtons->cancelButtonPressed();
}

void DarkroomToolbarView::removeSavingDialog()
{
    hideToolbar(m_saveToolbar);
    hideToolbar(m_saveToolbarButtons);
    m_open = Setting::None;
    // Only the five plain bars come back up. After Crop, Save or None no bar is raised, and
    // m_current is left as it was.
    switch (m_old) {
    case Bar::FilmGroup:
    case Bar::Tools:
    case Bar::LightLeak:
    case Bar::Dust:
    case Bar::Bokeh:
        showToolbar(m_old);
        break;
    default:
        break;
    }
    if (m_parent) {
        m_parent->removeBlurredSavingView();
        m_parent->showButtonsInTop();
    }
}

void DarkroomToolbarView::saveImageToDestination(int destination)
{
    // The dialog is closed before the parent saves.
    removeSavingDialog();
    if (m_parent)
        m_parent->saveImageToDestination(destination);
}

// ---- forwarders -------------------------------------------------------------------

void DarkroomToolbarView::setCurrentFilmButtonForFilm(int filmId, const std::string& group, double scrollPosition)
{
    m_filmToolbar->setCurrentFilmButtonForFilm(filmId, group, scrollPosition);
}

BitmapRef DarkroomToolbarView::getOriginalImage() const
{
    // Without a parent there is no image and the result is null.
    return m_parent ? m_parent->getOriginalImage() : nullptr;
}

void DarkroomToolbarView::revertToOriginalPressed()
{
    removeSavingDialog();
    if (m_parent)
        m_parent->revertToOriginal();
}

SaveChoices DarkroomToolbarView::saveChoices() const
{
    // Without a parent the choices are a default SaveChoices.
    if (m_parent)
        return m_parent->saveChoices();
    return {};
}

bool DarkroomToolbarView::canImageBeSavedAsModifiedImage() const
{
    return m_parent && m_parent->canImageBeSavedAsModifiedImage();
}

// ---- keys ---------------------------------------------------------------------------

ToolbarSlider* DarkroomToolbarView::openSlider() const
{
    // Only the four slider settings have a slider; film controls, crop and save return null.
    switch (m_open) {
    case Setting::Adjustment:
        return m_toolbarSlider;
    case Setting::LightLeak:
        return m_lightLeakSlider;
    case Setting::Dust:
        return m_dustSlider;
    case Setting::Bokeh:
        return m_bokehSlider;
    default:
        return nullptr;
    }
}

ToolbarSliderButtons* DarkroomToolbarView::openButtonBar() const
{
    // FilmControls also maps to a ToolbarSliderButtons bar, so OK and cancel keys work for it,
    // while Crop has none.
    switch (m_open) {
    case Setting::Adjustment:
        return m_toolbarSliderButtons;
    case Setting::LightLeak:
        return m_lightLeakSliderButtons;
    case Setting::Dust:
        return m_dustSliderButtons;
    case Setting::Bokeh:
        return m_bokehSliderButtons;
    case Setting::FilmControls:
        return m_filmControlButtons;
    default:
        return nullptr;
    }
}

bool DarkroomToolbarView::handleKey(QKeyEvent* event)
{
    // Only key presses count; releases and null events are left unhandled.
    if (!event || event->type() != QEvent::KeyPress)
        return false;
    // With no sheet open, or with the save dialog up, the focus ring gets the key first;
    // unconsumed keys fall through to the switch below.
    if ((m_open == Setting::None || m_open == Setting::Save) && handleNavigationKey(event))
        return true;
    // A slider, controls or crop sheet takes the keys, so the ring is hidden.
    if (m_open != Setting::None && m_open != Setting::Save)
        hideKeyRing();
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (ToolbarSlider* slider = openSlider()) {
            // Shift makes each arrow press move 10 steps instead of 1. Auto-repeat is allowed
            // here, so holding a key keeps stepping.
            const int steps = (event->modifiers() & Qt::ShiftModifier) ? 10 : 1;
            slider->stepValue(event->key() == Qt::Key_Left ? -steps : steps);
            return true;
        }
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Held Return or Escape does not confirm or cancel again.
        if (event->isAutoRepeat())
            return false;
        if (ToolbarSliderButtons* bar = openButtonBar()) {
            bar->okButtonPressed();
            return true;
        }
        return false;
    case Qt::Key_Escape:
        if (event->isAutoRepeat())
            return false;
        if (ToolbarSliderButtons* bar = openButtonBar()) {
            bar->cancelButtonPressed();
            return true;
        }
        // Escape closes the save dialog when no slider bar is open and the ring did not take the
        // key.
        if (m_open == Setting::Save) {
            removeSavingDialog();
            return true;
        }
        return false;
    default:
        return false;
    }
}

// ---- the keyboard's ring --------------------------------------------------------------

std::vector<MyButton*> DarkroomToolbarView::keyRow(int row) const
{
    // Row 0 is always the main bar's buttons in order. Row 1 is the raised bar's buttons, and it
    // is empty when the current bar is down or absent.
    std::vector<MyButton*> buttons;
    if (row == 0) {
        for (MyButton* b : {m_filmButton, m_toolsButton, m_lightLeakButton, m_dustButton, m_bokehButton, m_dateButton})
            if (b)
                buttons.push_back(b);
        return buttons;
    }
    View* bar = viewForBar(m_current);
    if (!bar || bar->center().y() >= height())
        return buttons;
    // Every shown button of the bar, in reading order along the strip.
    std::vector<View*> unvisited {bar};
    // Walks depth first with a stack. A hidden, nearly transparent (alpha ≤ 0.01) or
    // non-interactive view prunes its whole subtree.
    while (!unvisited.empty()) {
        View* v = unvisited.back();
        unvisited.pop_back();
        if (v->isHidden() || v->alpha() <= 0.01 || !v->isUserInteractionEnabled())
            continue;
        // A button is collected without looking inside it. The bar itself is always walked, even
        // when it is a MyButton.
        if (auto* b = qobject_cast<MyButton*>(v); b && v != bar) {
            buttons.push_back(b);
            continue;
        }
        for (View* c : v->subviews())
            unvisited.push_back(c);
    }
    std::sort(buttons.begin(), buttons.end(), [](MyButton* a, MyButton* b) {
        const QRectF ra = a->modelFrameInWindow();
        const QRectF rb = b->modelFrameInWindow();
        // Rows go by window top with a 1-point tolerance, then left to right: tops of 100 and
        // 100.5 share a row ordered by left edge, while 100 comes before 102.
        return ra.top() + 1 < rb.top() || (std::abs(ra.top() - rb.top()) <= 1 && ra.left() < rb.left());
    });
    return buttons;
}

MyButton* DarkroomToolbarView::keyFocusButton() const
{
    if (!m_keyRing || m_keyRing->isHidden())
        return nullptr;
    const std::vector<MyButton*> row = keyRow(m_keyRow);
    // The row is rebuilt on every call, so an index left from before buttons disappeared gives
    // null rather than a stale button.
    return m_keyIndex >= 0 && m_keyIndex < int(row.size()) ? row[size_t(m_keyIndex)] : nullptr;
}

void DarkroomToolbarView::hideKeyRing()
{
    if (m_keyRing)
        m_keyRing->setHidden(true);
}

void DarkroomToolbarView::placeKeyRing()
{
    // With no button in focus the ring is hidden rather than left over a stale spot.
    MyButton* button = keyFocusButton();
    if (!button) {
        hideKeyRing();
        return;
    }
    // Scrolled into sight in its strip first.
    for (View* v = button->superview(); v && v != this; v = v->superview())
        if (auto* strip = qobject_cast<ScrollView*>(v)) {
            // The nearest enclosing ScrollView scrolls the button into sight without animation,
            // before its frame is read.
            strip->scrollRectToVisible(button->convertRectTo(button->bounds(), strip), false);
            break;
        }
    // The window frame is converted to host coordinates by subtracting the host's window origin,
    // then grown by 2 points on each side.
    const QRectF frame = button->modelFrameInWindow().translated(-modelFrameInWindow().topLeft());
    m_keyRing->setFrame(frame.adjusted(-2, -2, 2, 2));
    // Brought to the front so the ring draws over panels added after it, such as the save sheet.
    bringSubviewToFront(m_keyRing);
}

bool DarkroomToolbarView::handleNavigationKey(QKeyEvent* event)
{
    const int key = event->key();
    const bool shown = m_keyRing && !m_keyRing->isHidden();
    // The ring is created lazily on first use. A row with no buttons returns false and leaves the
    // focus state unchanged.
    auto show = [this](int row, int index) {
        if (!m_keyRing) {
            auto ring = std::make_unique<View>();
            ring->setBorderWidth(2);
            ring->setBorderColor(QColor(0xff, 0xa2, 0x00));
            ring->setCornerRadius(6);
            ring->setUserInteractionEnabled(false);
            m_keyRing = addSubview(std::move(ring));
        }
        const std::vector<MyButton*> buttons = keyRow(row);
        if (buttons.empty())
            return false;
        m_keyRow = row;
        // Clamping stops at the ends instead of wrapping: with 6 buttons, Right from index 5 asks
        // for 6 and stays at 5.
        m_keyIndex = std::clamp(index, 0, int(buttons.size()) - 1);
        m_keyRing->setHidden(false);
        placeKeyRing();
        return true;
    };
    switch (key) {
    // The first Tab starts on row 1 during the save dialog, where the save sheet is the current
    // bar, and on the main row otherwise. Tab and Backtab both switch rows.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        if (!shown)
            return show(m_open == Setting::Save ? 1 : 0, 0);
        // The other row, when there is one up.
        const int other = m_keyRow == 0 ? 1 : 0;
        // When the other row is empty, the ring stays where it is and is refitted.
        if (!keyRow(other).empty())
            return show(other, 0);
        return show(m_keyRow, m_keyIndex);
    }
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (!shown)
            return false;
        // Arrows move along the row only while the ring is visible; otherwise they go to the
        // slider handling.
        return show(m_keyRow, m_keyIndex + (key == Qt::Key_Right ? 1 : -1));
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (!shown)
            return false;
        // Up goes to row 1 and Down to row 0, at index 0. The key is consumed even when the target
        // row is empty, and the ring then stays put.
        return show(key == Qt::Key_Up ? 1 : 0, 0) || true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        MyButton* button = shown ? keyFocusButton() : nullptr;
        if (!button || event->isAutoRepeat())
            return false;
        // The row is taken before activate() runs. Afterwards the ring goes back to that row and
        // index, and it hides when the button's action has emptied the row.
        const int row = m_keyRow;
        button->activate();
        // The ring stays on its row where it still has buttons.
        if (!show(row, m_keyIndex))
            hideKeyRing();
        return true;
    }
    // The first Escape only hides the ring; a second one reaches handleKey's switch, which can
    // then close the save dialog.
    case Qt::Key_Escape:
        if (!shown)
            return false;
        hideKeyRing();
        return true;
    default:
        return false;
    }
}

} // namespace halvane
