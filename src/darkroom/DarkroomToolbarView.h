#pragma once

#include "darkroom/FilmPickerParent.h"
#include "darkroom/SaveToolbar.h"
#include "platform/image/Bitmap.h"
#include "platform/views/View.h"

#include <QPointer>

#include <memory>
#include <string>

class QKeyEvent;

namespace halvane {

class BokehSlider;
class BokehSliderButtons;
class BokehToolbar;
class CircleView;
class CropToolbar;
class CropToolbarButtons;
class DustToolbar;
class LightLeakToolbar;
class DustSlider;
class DustSliderButtons;
class FilmControlButtons;
class FilmControls;
class FilmGroupToolbar;
class LightLeakSlider;
class LightLeakSliderButtons;
class MyButton;
class SaveToolbar;
class SaveToolbarButtons;
class ToolbarSlider;
class ToolbarSliderButtons;
class ToolsToolbar;

// What the toolbar host asks of the screen it lies on (the darkroom). The
// host holds it weakly: once the screen is gone the calls do nothing and the
// questions answer "nothing" and false.
class DarkroomToolbarParent {
public:
    virtual ~DarkroomToolbarParent() = default;
    virtual void positionImageInMiddleOfPhoneWithAnimation(bool animated) = 0;
    virtual void updateImageViewWithNewSizeDueToCrop() = 0;
    virtual void showCropView() = 0;
    virtual void hideCropView() = 0;
    virtual void hideButtonsInTop() = 0;
    virtual void showButtonsInTop() = 0;
    virtual void removeBlurredSavingView() = 0;
    virtual void saveImageToDestination(int destination) = 0;
    virtual BitmapRef getOriginalImage() const = 0;
    virtual bool canImageBeSavedAsModifiedImage() const = 0;
    // What the save chooser offers; by default modify when it can be.
    virtual SaveChoices saveChoices() const = 0;
    // "Revert to original" was chosen in the save chooser.
    virtual void revertToOriginal() = 0;
};

// Any screen (a QObject) that offers the operations above by name.
template<class P>
class DarkroomToolbarParentOf final : public DarkroomToolbarParent {
public:
    explicit DarkroomToolbarParentOf(P* parent) : m_parent(parent) {}
    void positionImageInMiddleOfPhoneWithAnimation(bool animated) override
    {
        if (m_parent)
            m_parent->positionImageInMiddleOfPhoneWithAnimation(animated);
    }
    void updateImageViewWithNewSizeDueToCrop() override
    {
        if (m_parent)
            m_parent->updateImageViewWithNewSizeDueToCrop();
    }
    void showCropView() override
    {
        if (m_parent)
            m_parent->showCropView();
    }
    void hideCropView() override
    {
        if (m_parent)
            m_parent->hideCropView();
    }
    void hideButtonsInTop() override
    {
        if (m_parent)
            m_parent->hideButtonsInTop();
    }
    void showButtonsInTop() override
    {
        if (m_parent)
            m_parent->showButtonsInTop();
    }
    void removeBlurredSavingView() override
    {
        if (m_parent)
            m_parent->removeBlurredSavingView();
    }
    void saveImageToDestination(int destination) override
    {
        if (m_parent)
            m_parent->saveImageToDestination(destination);
    }
    BitmapRef getOriginalImage() const override { return m_parent ? m_parent->getOriginalImage() : nullptr; }
    bool canImageBeSavedAsModifiedImage() const override
    {
        return m_parent && m_parent->canImageBeSavedAsModifiedImage();
    }
    SaveChoices saveChoices() const override
    {
        if constexpr (requires(const P& p) { p.saveChoices(); }) {
            if (m_parent)
                return m_parent->saveChoices();
        }
        SaveChoices choices;
        choices.modify = canImageBeSavedAsModifiedImage();
        return choices;
    }
    void revertToOriginal() override
    {
        if constexpr (requires(P& p) { p.revertToOriginal(); }) {
            if (m_parent)
                m_parent->revertToOriginal();
        }
    }

private:
    QPointer<P> m_parent;
};

// The lower part of the darkroom: a fixed main bar with six buttons and the
// panels that wait below the bottom edge and slide up when needed (the film
// picker, the tools bar, the value sliders with their cancel / OK bars, the
// film controls, the save chooser). It remembers which bar is up, tells the
// screen how much height that bar covers, and lets touches on its empty
// area through to the photograph.
class DarkroomToolbarView : public View, public FilmPickerParent {
    Q_OBJECT
public:
    // The bars that can be "up" (the current toolbar).
    enum class Bar { None, FilmGroup, Tools, LightLeak, Dust, Bokeh, Crop, Save };
    // What covers the main bar, if anything.
    enum class Setting { None, Adjustment, LightLeak, Dust, Bokeh, FilmControls, Crop, Save };
    static constexpr double panelSeconds = 0.25;

    explicit DarkroomToolbarView(const QRectF& frame);
    ~DarkroomToolbarView() override;

    // inset + 60 + 180 + 10, whole points.
    static int getToolbarHeight();

    // The screen: any QObject with the parent operations (the darkroom).
    template<class P>
    void setParent(P* parent)
    {
        m_parentObject = parent;
        m_parent = parent ? std::make_unique<DarkroomToolbarParentOf<P>>(parent) : nullptr;
    }
    bool hasParent() const { return m_parentObject && m_parent; }

    // Touches on the host itself, not on a panel, reach the photograph.
    View* hitTest(QPointF point) override;
    // The height the bar that is up covers, from the bottom edge.
    double getCurrentToolBarTotalHeight() const;
    // The height the photograph is placed above: the bar that is up, or
    // under the crop tool (whose own overlay shows the photograph) the tools
    // bar it goes back to.
    double photographPlacingHeight() const;

    // ---- main bar ----
    void filmButtonPressed();
    void toolsButtonPressed();
    void lightLeakButtonPressed();
    void dustButtonPressed();
    void bokehButtonPressed();
    void dateButtonPressed();
    void setActiveButton(MyButton* button);

    // ---- panels ----
    // Makes the bar the current one and slides it up above the main bar.
    void showToolbar(Bar bar);
    // Slides a panel down to its waiting place below the bottom edge.
    void hideToolbar(View* panel);

    // ---- opening and closing a setting ----
    void showToolbarsliderForCurrentLayer();
    void showLightLeakSlider();
    void showDustSlider();
    void showBokehSlider();
    void showFilmControls() override;
    void showCropView();
    void hideToolbarssliderAndShowToolstoolbar();
    void hideLightLeakSliderAndShowLightLeakToolbar();
    void hideDustSliderAndShowDustToolbar();
    void hideBokehSliderAndShowBokehToolbar();
    void hideFilmControllerAndShowFilmToolbar() override;
    void hideCropToolbarAndShowToolstoolbar();
    // The slider's delete button: the working layer goes.
    void deleteCurrentLayer();
    bool hasCropTool() const { return m_cropToolbar != nullptr; }

    // Closes the open slider, film controls or crop tool as its cancel
    // would (the save chooser stays); nothing when none is open.
    void closeOpenSetting();

    // ---- saving ----
    // The chooser is made for the photograph it saves: "Modify image" only
    // for a library photo.
    void showSavingDialog();
    void removeSavingDialog();
    void saveImageToDestination(int destination);
    // The chooser's revert row: the chooser goes, the screen asks first.
    void revertToOriginalPressed();
    SaveChoices saveChoices() const;

    // ---- forwarders ----
    void setCurrentFilmButtonForFilm(int filmId, const std::string& group, double scrollPosition);
    BitmapRef getOriginalImage() const;
    bool canImageBeSavedAsModifiedImage() const;

    // Desktop keys for the open setting: left / right move its slider one
    // step of its shown precision (ten with Shift), Enter is OK, Escape is
    // cancel (and closes the save chooser). True when the key was used.
    bool handleKey(QKeyEvent* event);
    // The keyboard's way round the bars with nothing open: Tab (Shift+Tab)
    // moves the ring between the main bar and the bar that is up, the arrows
    // move it along, Enter presses the marked button, Escape puts the ring away.
    MyButton* keyFocusButton() const;
    View* keyRing() const { return m_keyRing; }

    // ---- state and parts (the screen and tests) ----
    Bar currentToolbar() const { return m_current; }
    Bar oldToolbar() const { return m_old; }
    Setting openSetting() const { return m_open; }
    View* viewForBar(Bar bar) const;
    View* mainToolbar() const { return m_mainToolbar; }
    ToolsToolbar* toolsToolbar() const { return m_toolsToolbar; }
    FilmGroupToolbar* filmToolbar() const { return m_filmToolbar; }
    MyButton* filmButton() const { return m_filmButton; }
    MyButton* toolsButton() const { return m_toolsButton; }
    MyButton* lightLeakButton() const { return m_lightLeakButton; }
    MyButton* dustButton() const { return m_dustButton; }
    MyButton* dateButton() const { return m_dateButton; }
    MyButton* bokehButton() const { return m_bokehButton; }
    MyButton* activeButton() const { return m_activeButton; }
    CircleView* circleView() const { return m_circleView; }
    ToolbarSlider* toolbarSlider() const { return m_toolbarSlider; }
    ToolbarSliderButtons* toolbarSliderButtons() const { return m_toolbarSliderButtons; }
    LightLeakSlider* lightLeakSlider() const { return m_lightLeakSlider; }
    DustSlider* dustSlider() const { return m_dustSlider; }
    BokehSlider* bokehSlider() const { return m_bokehSlider; }
    LightLeakSliderButtons* lightLeakSliderButtons() const { return m_lightLeakSliderButtons; }
    DustSliderButtons* dustSliderButtons() const { return m_dustSliderButtons; }
    BokehSliderButtons* bokehSliderButtons() const { return m_bokehSliderButtons; }
    FilmControls* filmControls() const { return m_filmControls; }
    FilmControlButtons* filmControlButtons() const { return m_filmControlButtons; }
    SaveToolbar* saveToolbar() const { return m_saveToolbar; }
    SaveToolbarButtons* saveToolbarButtons() const { return m_saveToolbarButtons; }
    LightLeakToolbar* lightLeakToolbar() const { return m_lightLeakToolbar; }
    DustToolbar* dustToolbar() const { return m_dustToolbar; }
    BokehToolbar* bokehToolbar() const { return m_bokehToolbar; }
    CropToolbar* cropToolbar() const { return m_cropToolbar; }
    CropToolbarButtons* cropToolbarButtons() const { return m_cropToolbarButtons; }
    // Height of the main bar: inset + 60, whole points.
    double mainToolbarHeight() const;
    // A panel's centre y while it waits below the bottom edge.
    double waitingCenterY(const View* panel) const;
    // A bar's centre y when it is up above the main bar.
    double shownCenterY(const View* panel) const;

protected:
    void resized(QSizeF old) override;

private:
    void buildMainToolbar();
    MyButton* addMainButton(const char* image, int k, void (DarkroomToolbarView::*action)(MyButton*));
    void filmPressed(MyButton*) { filmButtonPressed(); }
    void toolsPressed(MyButton*) { toolsButtonPressed(); }
    void lightLeakPressed(MyButton*) { lightLeakButtonPressed(); }
    void dustPressed(MyButton*) { dustButtonPressed(); }
    void bokehPressed(MyButton*) { bokehButtonPressed(); }
    void datePressed(MyButton*) { dateButtonPressed(); }
    template<class T>
    T* addPanel(std::unique_ptr<T> panel);
    void movePanel(View* panel, double centerY);
    // A setting's panel and its button bar slide up, the bar over the main bar.
    void raiseWithButtonBar(View* panel, View* buttonBar);
    void hideTexturePickers(View* except = nullptr);
    void showTexturePicker(Bar bar, MyButton* button, View* picker);
    void openTextureSlider(ToolbarSlider* slider, ToolbarSliderButtons* buttons, View* picker, Setting setting);
    void closeTextureSlider(ToolbarSlider* slider, ToolbarSliderButtons* buttons, Bar picker);
    ToolbarSlider* openSlider() const;
    bool handleNavigationKey(QKeyEvent* event);
    // The buttons of one row, left to right: 0 the main bar, 1 the bar that is up.
    std::vector<MyButton*> keyRow(int row) const;
    void placeKeyRing();
    void hideKeyRing();
    ToolbarSliderButtons* openButtonBar() const;

    View* m_mainToolbar = nullptr;
    ToolsToolbar* m_toolsToolbar = nullptr;
    MyButton* m_filmButton = nullptr;
    MyButton* m_toolsButton = nullptr;
    MyButton* m_lightLeakButton = nullptr;
    MyButton* m_dustButton = nullptr;
    MyButton* m_dateButton = nullptr;
    MyButton* m_bokehButton = nullptr;
    MyButton* m_activeButton = nullptr;
    CircleView* m_circleView = nullptr;
    FilmGroupToolbar* m_filmToolbar = nullptr;
    LightLeakToolbar* m_lightLeakToolbar = nullptr;
    DustToolbar* m_dustToolbar = nullptr;
    BokehToolbar* m_bokehToolbar = nullptr;
    ToolbarSlider* m_toolbarSlider = nullptr;
    ToolbarSliderButtons* m_toolbarSliderButtons = nullptr;
    LightLeakSlider* m_lightLeakSlider = nullptr;
    DustSlider* m_dustSlider = nullptr;
    BokehSlider* m_bokehSlider = nullptr;
    LightLeakSliderButtons* m_lightLeakSliderButtons = nullptr;
    DustSliderButtons* m_dustSliderButtons = nullptr;
    BokehSliderButtons* m_bokehSliderButtons = nullptr;
    FilmControls* m_filmControls = nullptr;
    FilmControlButtons* m_filmControlButtons = nullptr;
    CropToolbar* m_cropToolbar = nullptr;
    CropToolbarButtons* m_cropToolbarButtons = nullptr;
    SaveToolbar* m_saveToolbar = nullptr;
    SaveChoices m_saveToolbarChoices;
    View* m_keyRing = nullptr;
    int m_keyRow = 0;
    int m_keyIndex = -1;
    SaveToolbarButtons* m_saveToolbarButtons = nullptr;
    Bar m_current = Bar::None;
    Bar m_old = Bar::None;
    Setting m_open = Setting::None;
    QPointer<QObject> m_parentObject;
    std::unique_ptr<DarkroomToolbarParent> m_parent;
};

} // namespace halvane
