#pragma once

#include <QPointer>
#include <functional>

#include "platform/views/ScrollView.h"
#include "platform/views/VisualEffectView.h"

namespace halvane {

class Label;
class MyButton;
class Switch;
class TextView;

// The settings sheet: a blurred full-screen layer whose column of rounded
// panels slides up from below. Every switch reads its setting when the sheet
// is built and writes it the moment it is flipped; the other rows recommend
// the program, open its rating page and write to us; the legal notice ends
// with the version. Escape or the back button slides it away.
class SettingsView : public VisualEffectView {
    Q_OBJECT
public:
    static constexpr double slideSeconds = 0.25;
    static constexpr double rowHeight = 45.0;

    // Dark style in dark mode, light otherwise, as the caller chooses.
    explicit SettingsView(Style style, const QRectF& frame = {});
    ~SettingsView() override;
    // The style for the current appearance.
    static Style styleForCurrentAppearance();

    // Builds the panels and slides the sheet in.
    void addGraphics();
    // Slides the sheet out and removes it; settings changed stay changed.
    void removeUs();

    // Row builders.
    std::unique_ptr<View> createSettingBubblaForNumberOfRows(int rows);
    std::unique_ptr<View> createOneRowWithSwitchButton(std::function<void(Switch*)> action, const std::string& icon,
                                                       const QString& text, bool on, Switch** made = nullptr);
    std::unique_ptr<View> createOneRowWithButton(std::function<void()> action, const std::string& icon,
                                                 const QString& text, MyButton** made = nullptr);
    std::unique_ptr<Label> createButtonTextForString(const QString& text);
    std::unique_ptr<Label> createTinyHeaderLabelForString(const QString& text);

    // Actions.
    void articlePressed(Switch* control);
    void dateViewPressed(Switch* control);
    void dataCollectButtonPressed(Switch* control);
    void startCameraDirectlyPressed(Switch* control);
    void snapCameraImagePressed(Switch* control);
    void tellAFriendPressed();
    void rateButtonPressed();
    void contactButtonPressed();
    static bool hasUserPermissionToStartCamera();

    // Parts, for tests.
    ScrollView* settingsHolder() const { return m_holder; }
    MyButton* backButton() const { return m_backButton; }
    enum SwitchRow { HideArticles, ShowYearFirst, DontCollectData, StartCameraDirectly, SaveCameraImage, SwitchCount };
    Switch* switchAt(SwitchRow row) const { return m_switches[row]; }
    enum ButtonRow { TellAFriend, Rate, Contact, ButtonCount };
    MyButton* buttonAt(ButtonRow row) const { return m_buttons[row]; }
    TextView* legalText() const { return m_legal; }
    Label* versionLabel() const { return m_version; }
    bool isClosing() const { return m_closing; }
    // The row the keyboard marks (-1: none); rows count the switches, then the buttons.
    int focusedRow() const { return m_focusedRow; }
    View* focusRing() const { return m_focusRing; }

    static QString legalNotice();
    static QString versionText();

public:
    // Escape closes the sheet; arrows and Tab walk the rows, Space or Enter presses one.
    bool acceptsKeys() const override { return true; }
    bool keyPressed(QKeyEvent* event) override;
protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    QColor textColor() const;
    // The rows the keyboard can press, top to bottom.
    std::vector<View*> keyRows() const;
    bool rowIsEnabled(int row) const;
    void focusRow(int row);
    void pressFocusedRow();

    ScrollView* m_holder = nullptr;
    MyButton* m_backButton = nullptr;
    Switch* m_switches[SwitchCount] = {};
    MyButton* m_buttons[ButtonCount] = {};
    TextView* m_legal = nullptr;
    Label* m_version = nullptr;
    double m_nextPanelTop = 135.0;
    bool m_closing = false;
    int m_focusedRow = -1;
    View* m_focusRing = nullptr;
};

} // namespace halvane
