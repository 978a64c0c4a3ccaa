#pragma once

#include "platform/views/View.h"

#include <QPointer>

namespace halvane {

class DarkroomToolbarView;
class Label;
class MyButton;

// Cancel, "CROP" and OK under the crop strip; it covers the main bar while
// the crop tool is open.
class CropToolbarButtons : public View {
    Q_OBJECT
public:
    explicit CropToolbarButtons(const QRectF& frame = {});

    // inset + 60
    static int getToolbarHeight();

    // The crop goes back to what it was (a crop made for this visit goes).
    void cancelButtonPressed();
    // The crop as shown is kept.
    void okButtonPressed();

    DarkroomToolbarView* getParent() const;
    void setParent(DarkroomToolbarView* parent);

    Label* layerLabel() const { return m_layerLabel; }
    MyButton* cancelButton() const { return m_cancelButton; }
    MyButton* okButton() const { return m_okButton; }

protected:
    void resized(QSizeF old) override;

private:
    void cancelPressed(MyButton*) { cancelButtonPressed(); }
    void okPressed(MyButton*) { okButtonPressed(); }

    Label* m_layerLabel = nullptr;
    MyButton* m_cancelButton = nullptr;
    MyButton* m_okButton = nullptr;
    QPointer<DarkroomToolbarView> m_parent;
};

} // namespace halvane
