#pragma once

#include "platform/views/View.h"

#include <QPointer>

namespace halvane {

class DarkroomToolbarView;
class Label;
class MyButton;

// The cancel / OK bar under a value slider. It covers the main bar while a
// setting is open and shows the working layer's name between its buttons.
// Subclasses (the texture bars, the film controls' bar) end their own kind of
// edit by replacing the two actions.
class ToolbarSliderButtons : public View {
    Q_OBJECT
public:
    explicit ToolbarSliderButtons(const QRectF& frame = {});

    // inset + 60
    static int getToolbarHeight();

    // Shows the working layer's name, in upper case.
    virtual void setLayerName();
    // Throws the edit away (a layer made for it goes, an existing one gets its
    // value back) and closes the slider.
    virtual void cancelButtonPressed();
    // Keeps the edit; a value of exactly 0 removes the layer instead.
    virtual void okButtonPressed();

    DarkroomToolbarView* getParent() const;
    void setParent(DarkroomToolbarView* parent);

    Label* layerLabel() const { return m_layerLabel; }
    MyButton* cancelButton() const { return m_cancelButton; }
    MyButton* okButton() const { return m_okButton; }

protected:
    void resized(QSizeF old) override;
    // The vertical centre of the buttons and the label.
    double buttonCenterY() const;
    // Ending an edit whose layer stays the working layer (textures, film):
    // cancel restores it, OK keeps it, or removes it when its value is 0.
    static void cancelKeepingWorkingLayer();
    static void okKeepingWorkingLayer();

private:
    void cancelPressed(MyButton*) { cancelButtonPressed(); }
    void okPressed(MyButton*) { okButtonPressed(); }

    Label* m_layerLabel = nullptr;
    MyButton* m_cancelButton = nullptr;
    MyButton* m_okButton = nullptr;
    QPointer<DarkroomToolbarView> m_parent;
};

} // namespace halvane
