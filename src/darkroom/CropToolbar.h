#pragma once

#include "platform/views/View.h"

#include <QPointer>
#include <QString>

namespace halvane {

class DarkroomToolbarView;
class MyButton;
class ScrollView;

// The crop tool's strip of aspect choices (the tag of each is its crop type:
// 0 the whole photograph, 1 free, 2..14 fixed ratios) and, beside it, the
// button that deletes the crop. A choice is told to the overlay through the
// "changeCropSize" notification.
class CropToolbar : public View {
    Q_OBJECT
public:
    static constexpr int typeCount = 15;

    explicit CropToolbar(const QRectF& frame = {});

    // The height of "crop_icon_1" + 20.
    static int getToolbarHeight();
    // The label under a choice; empty for a type that does not exist.
    static QString getTextForCropType(int type);
    // Width / height a type imposes; 0 for "Original" and "Freeform".
    static double ratioForCropType(int type);

    void buttonPressed(MyButton* choice);
    // Takes the dot away.
    void removeTinyPlutt();
    // The dot under the type's choice, the strip scrolled to it at once.
    void setCropType(int type);
    void deleteButtonPressed();

    DarkroomToolbarView* getParent() const;
    void setParent(DarkroomToolbarView* parent);

    // ---- parts, for tests ----
    ScrollView* scroll() const { return m_scroll; }
    MyButton* choiceWithTag(int type) const;
    MyButton* deleteButton() const { return m_deleteButton; }
    // The type whose choice carries the dot, or -1.
    int markedType() const;
    View* originalOutline() const { return m_outline; }

protected:
    void resized(QSizeF old) override;

private:
    void choicePressed(MyButton* button) { buttonPressed(button); }
    void deletePressed(MyButton*) { deleteButtonPressed(); }
    void addDotUnder(const MyButton* choice);
    // The "Original" choice shows the photograph's proportions.
    void updateOriginalOutline();

    View* m_panel = nullptr;
    ScrollView* m_scroll = nullptr;
    MyButton* m_deleteButton = nullptr;
    View* m_outline = nullptr;
    View* m_dot = nullptr;
    QSizeF m_icon;
    QPointer<DarkroomToolbarView> m_parent;
};

} // namespace halvane
