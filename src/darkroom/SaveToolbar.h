#pragma once

#include <QPointer>
#include <QString>

#include <string>

#include "platform/views/View.h"

namespace halvane {

class DarkroomToolbarView;
class Label;
class MyButton;
class Slider;

// The save chooser: up to three destination rows (modify the library photo,
// save a copy, share), the file format of the copy and the JPEG quality.
class SaveToolbar : public View {
    Q_OBJECT
public:
    static constexpr double rowHeight = 67.5;

    explicit SaveToolbar(const QRectF& frame);

    // 207 with the modify row, 140 without.
    static int getToolbarHeightAndIncludeModifyImageButton(bool includeModify);

    View* createButtonWithImage(const std::string& image, int destinationType, const QString& text,
                                const QString& bodyText, bool addLine, bool centerText);
    // With true the modify row goes and the others move up.
    void modifyGraphicsAndHideModifyButton(bool hide);

    void saveButtonPressed(MyButton* button);
    void pngButtonPressed(MyButton* = nullptr);
    void jpgButtonPressed(MyButton* = nullptr);
    void valueChanged(Slider* slider);
    void sliderExit(Slider* slider);

    void setParent(DarkroomToolbarView* parent);
    DarkroomToolbarView* parent() const;

    View* modifyButton() const { return m_modifyButton; }
    View* copyButton() const { return m_copyButton; }
    View* sharebutton() const { return m_sharebutton; }
    View* whiteView() const { return m_whiteView; }
    Slider* jpgSlider() const { return m_jpgSlider; }
    MyButton* pngButton() const { return m_pngButton; }
    MyButton* jpgButton() const { return m_jpgButton; }
    // "JPEG 85%" for 0.85.
    static QString jpegText(double quality);

protected:
    void resized(QSizeF old) override;

private:
    void showFormat(bool jpeg);
    void addFormatButtons(View* row);

    View* m_modifyButton = nullptr;
    View* m_copyButton = nullptr;
    View* m_sharebutton = nullptr;
    View* m_whiteView = nullptr;
    Slider* m_jpgSlider = nullptr;
    MyButton* m_pngButton = nullptr;
    MyButton* m_jpgButton = nullptr;
    QPointer<QObject> m_parent;
};

} // namespace halvane
