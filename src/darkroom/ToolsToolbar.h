#pragma once

#include "platform/views/View.h"

#include <QPointer>

#include <vector>

namespace halvane {

class DarkroomToolbarView;
class MyButton;
class ScrollView;

// The strip of adjustment tools. Each button's tag is the layer type it
// makes; a press makes or reuses that layer and opens its slider (the crop
// tool opens the crop bar). A dot marks every tool whose layer is in the
// stack and visible.
class ToolsToolbar : public View {
    Q_OBJECT
public:
    explicit ToolsToolbar(const QRectF& frame = {});

    // Height of the picture "toolbar_crop" + 20.
    static int getToolbarHeight();

    void showCircleBelowButtonsThatHasActiveLayer();
    void cropButtonPressed(MyButton* button);
    void adjustmentButtonPressed(MyButton* button);

    DarkroomToolbarView* getParent() const;
    void setParent(DarkroomToolbarView* parent);

    ScrollView* mainToolbarScroll() const { return m_scroll; }
    // The tool buttons in strip order.
    const std::vector<MyButton*>& toolButtons() const { return m_buttons; }
    MyButton* buttonForLayerType(int type) const;

private:
    ScrollView* m_scroll = nullptr;
    std::vector<MyButton*> m_buttons;
    QPointer<DarkroomToolbarView> m_parent;
};

} // namespace halvane
