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

// What the chooser offers for the photograph in the darkroom.
struct SaveChoices {
    // "Modify image": the photo came from the library and its edit can be
    // stored there.
    bool modify = false;
    // The photo is a raw file: modifying keeps it and saves the developed
    // picture beside it as the library's edited version.
    bool modifyKeepsOriginal = false;
    // Why a library photo cannot be modified (shown in the modify row's
    // place, greyed); empty when it can or when it is no library photo.
    std::string modifyUnavailableReason;
    // "Revert to original": the library photo carries an edit.
    bool revert = false;
};

// The save chooser: up to three destination rows (modify the library photo,
// save a copy, share), the file format of the copy and the JPEG quality; for
// a modified library photo a last row puts it back to its original. A photo
// that cannot be modified shows why in the modify row's place.
class SaveToolbar : public View {
    Q_OBJECT
public:
    static constexpr double rowHeight = 67.5;

    explicit SaveToolbar(const QRectF& frame);

    // 207 with the modify row, 140 without.
    static int getToolbarHeightAndIncludeModifyImageButton(bool includeModify);
    // The height for the rows the choices ask for (67.5 each, and 5).
    static int getToolbarHeightForChoices(const SaveChoices& choices);
    static int rowCountForChoices(const SaveChoices& choices);

    View* createButtonWithImage(const std::string& image, int destinationType, const QString& text,
                                const QString& bodyText, bool addLine, bool centerText);
    // With true the modify row goes and the others move up.
    void modifyGraphicsAndHideModifyButton(bool hide);
    // Builds the rows the choices ask for, top to bottom: modify (or why
    // not), copy, share, revert. The frame's height should fit them.
    void setChoices(const SaveChoices& choices);
    const SaveChoices& choices() const { return m_choices; }
    void revertButtonPressed(MyButton* button = nullptr);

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
    // The revert row, for a modified library photo.
    View* revertButton() const { return m_revertButton; }
    // The greyed modify row that says why the photo cannot be modified.
    View* modifyUnavailableRow() const { return m_modifyUnavailable; }
    Label* modifyUnavailableText() const { return m_modifyUnavailableText; }
    // The explanation under the modify row's title.
    Label* modifyBodyText() const { return m_modifyBody; }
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
    void placeRows();

    View* m_modifyButton = nullptr;
    View* m_copyButton = nullptr;
    View* m_sharebutton = nullptr;
    View* m_revertButton = nullptr;
    View* m_shareLine = nullptr;
    View* m_modifyUnavailable = nullptr;
    Label* m_modifyUnavailableText = nullptr;
    Label* m_modifyBody = nullptr;
    SaveChoices m_choices;
    View* m_whiteView = nullptr;
    Slider* m_jpgSlider = nullptr;
    MyButton* m_pngButton = nullptr;
    MyButton* m_jpgButton = nullptr;
    QPointer<QObject> m_parent;
};

} // namespace halvane
