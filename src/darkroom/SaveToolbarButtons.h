#pragma once

#include <QPointer>

#include "platform/views/View.h"

namespace halvane {

class DarkroomToolbarView;
class Label;
class MyButton;

// The save chooser's bar: one wide cancel button over the main bar.
class SaveToolbarButtons : public View {
    Q_OBJECT
public:
    explicit SaveToolbarButtons(const QRectF& frame);

    // inset + 60.
    static int getToolbarHeight();

    void cancelButtonPressed(MyButton* = nullptr);

    void setParent(DarkroomToolbarView* parent);
    DarkroomToolbarView* parent() const;

    MyButton* cancelButton() const { return m_cancel; }
    Label* cancelLabel() const { return m_label; }

protected:
    void resized(QSizeF old) override;

private:
    MyButton* m_cancel = nullptr;
    Label* m_label = nullptr;
    QPointer<QObject> m_parent;
};

} // namespace halvane
