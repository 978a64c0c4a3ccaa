/*
 * Builds and runs the settings sheet. addGraphics stacks rounded panels of rows inside a scroll
 * view that starts one screen below and slides up; removeUs slides it back down and removes the
 * sheet. Each switch row is filled from Settings at build time and writes its setting back as soon
 * as it is flipped. The button rows log an analytics event, then post a notification or open the
 * store page. The row builders hand back the switch or button they made, filling m_switches and
 * m_buttons, and the keyboard code walks those as one list, switches first, to move a focus ring
 * and press rows.
 */
#include "shell/SettingsView.h"

#include <QDesktopServices>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "foundation/MyAnalytics.h"
#include "foundation/Settings.h"
#include "foundation/Util.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/photos/CameraAuthorization.h"
#include "platform/views/ImageView.h"
#include "platform/views/Label.h"
#include "platform/views/Switch.h"
#include "platform/views/TextView.h"
#include "shell/AppConfiguration.h"
#include "foundation/NotificationNames.h"
#include "widgets/MyButton.h"
#include "widgets/Popup.h"
#include "widgets/WidgetImages.h"
#include "widgets/WidgetStyle.h"

namespace halvane {

namespace {

QString localizedString(const char* english) { return QString::fromStdString(localized(english)); }

// Shows a message with a single OK button by posting it to whoever handles
// showPopupAndReturnAnswer; nothing here waits for the answer.
void tell(const QString& text) {
    NotificationCenter::defaultCenter().post(notification::showPopupAndReturnAnswer,
                                             Popup::create(text.toStdString(), Popup::TypeOk));
}

} // namespace

SettingsView::SettingsView(Style style, const QRectF& frame) : VisualEffectView(style, frame) {}

SettingsView::~SettingsView() {
}

VisualEffectView::Style SettingsView::styleForCurrentAppearance() {
    return Util::useDarkMode() ? Style::Dark : Style::Light;
}

QColor SettingsView::textColor() const { return Util::useDarkMode() ? Qt::white : Qt::black; }

QString SettingsView::legalNotice() {
    return localizedString("The film names and lines listed are the brands and trademarks of their respective holders. None of the "
              "film companies in 'Halvane' endorse or sponsor it or any other content contained in this app, nor are "
              "any of the film companies affiliated with Tessvik.");
}

QString SettingsView::versionText() {
    const QString version = QString::fromStdString(Paths::version());
    return localizedString("Version: %1 (%2)").arg(version, version);
}

// True only for the Authorized status; every other status counts as no permission.
bool SettingsView::hasUserPermissionToStartCamera() {
    return CameraAuthorization::authorizationStatus() == AuthorizationStatus::Authorized;
}

void SettingsView::addGraphics() {
    const double W = width();
    const double H = height();
    const double inset = Util::adjustForiPhoneX();
    Settings& settings = Settings::getInstance();

    auto holder = std::make_unique<ScrollView>(bounds());
    // The holder starts centred at 1.5 H, one full screen below its resting place with its top at
    // H; the animation at the end moves its centre to H/2.
    holder->setCenter(QPointF(W / 2, 1.5 * H));
    holder->setShowsHorizontalScrollIndicator(false);
    holder->setShowsVerticalScrollIndicator(false);
    m_holder = addSubview(std::move(holder));

    auto back = MyButton::initWithImage("toolbar_back");
    back->setTypeOfButton(2);
    back->setTintColor(textColor());
    back->setCenter(QPointF(W / 2, inset + 60));
    // The back button is a child of the scroll view, so it scrolls and slides with the panels.
    back->setMethodToRunWhenReleased([this](MyButton*) { removeUs(); }, this);
    m_backButton = m_holder->addSubview(std::move(back));

    // Stacks panels downwards from m_nextPanelTop, which starts at 135 and moves to the panel's
    // bottom plus 22.5. A five-row panel is (5+1)*45 = 270 high, centred at 135 + 135 = 270,
    // ending at 405, so the next panel starts at 427.5.
    auto addPanel = [&](int rows, const QString& header) {
        std::unique_ptr<View> panel = createSettingBubblaForNumberOfRows(rows);
        panel->setCenter(QPointF(W / 2, m_nextPanelTop + panel->height() / 2));
        auto label = createTinyHeaderLabelForString(header);
        label->setCenter(QPointF(panel->width() / 2, 22.5));
        panel->addSubview(std::move(label));
        View* added = m_holder->addSubview(std::move(panel));
        m_nextPanelTop = added->frame().bottom() + 22.5;
        return added;
    };
    // Row i is centred at 67.5 + 45 i, below the 45-high header strip: row 0 spans 45..90, and row
    // 4 of a five-row panel spans 225..270, the panel's bottom edge.
    auto addRow = [&](View* panel, int index, std::unique_ptr<View> row) {
        row->setCenter(QPointF(row->width() / 2, 67.5 + 45.0 * index));
        panel->addSubview(std::move(row));
    };

    // Behaviour.
    View* behaviour = addPanel(5, localizedString("Behaviour"));
    // The last argument stores the new switch in m_switches; the order of these rows matches the
    // SwitchRow enum, which the keyboard numbering relies on.
    addRow(behaviour, 0,
           createOneRowWithSwitchButton([this](Switch* s) { articlePressed(s); }, "newsletter",
                                        localizedString("Hide articles on start"), settings.willHideEditorialAtStart(),
                                        &m_switches[HideArticles]));
    addRow(behaviour, 1,
           createOneRowWithSwitchButton([this](Switch* s) { dateViewPressed(s); }, "toolbar_main_date",
                                        localizedString("Show year first"), settings.getShowYearFirst(), &m_switches[ShowYearFirst]));
    addRow(behaviour, 2,
           createOneRowWithSwitchButton([this](Switch* s) { dataCollectButtonPressed(s); }, "cloud_icon",
                                        localizedString("Don't collect data"), settings.getIfDontSendAnalyticsCall(),
                                        &m_switches[DontCollectData]));
    // Checked once at build time; startCameraDirectlyPressed checks again when the switch is
    // flipped.
    const bool cameraAllowed = hasUserPermissionToStartCamera();
    // Without the camera there is nothing to start: the switch is off and stays so.
    if (!cameraAllowed) settings.startCameraDirectlyAtStart(false);
    addRow(behaviour, 3,
           createOneRowWithSwitchButton([this](Switch* s) { startCameraDirectlyPressed(s); }, "toolbar_main_camera",
                                        localizedString("Start camera directly"),
                                        cameraAllowed && settings.getStartCameraDirectlyAtStart(),
                                        &m_switches[StartCameraDirectly]));
    // A switch that takes no input also drops out of keyboard navigation, because rowIsEnabled
    // tests user interaction.
    if (!cameraAllowed) {
        m_switches[StartCameraDirectly]->setUserInteractionEnabled(false);
        m_switches[StartCameraDirectly]->setAlpha(0.4);
    }
    addRow(behaviour, 4,
           createOneRowWithSwitchButton([this](Switch* s) { snapCameraImagePressed(s); }, "toolbar_main_camera",
                                        localizedString("Save camera image"), settings.getSaveCameraImageDirectly(),
                                        &m_switches[SaveCameraImage]));

    // Spread the word.
    View* spread = addPanel(1, localizedString("Spread the word"));
    addRow(spread, 0,
           createOneRowWithButton([this] { tellAFriendPressed(); }, "friend_icon", localizedString("Tell a friend about 'Halvane'"),
                                  &m_buttons[TellAFriend]));

    // Opinion.
    View* opinion = addPanel(2, localizedString("Opinion"));
    addRow(opinion, 0, createOneRowWithButton([this] { rateButtonPressed(); }, "rate_icon", localizedString("Rate"), &m_buttons[Rate]));
    addRow(opinion, 1,
           createOneRowWithButton([this] { contactButtonPressed(); }, "mail_icon", localizedString("Contact us"),
                                  &m_buttons[Contact]));

    // Legal.
    View* legal = addPanel(3, localizedString("Legal"));
    // The notice starts just under the header strip, inset 22.5 on each side, and takes no input.
    auto notice = std::make_unique<TextView>(QRectF(22.5, 45, legal->width() - 45, 180));
    notice->setFont(WidgetStyle::fontWithName("HelveticaNeue-Thin", 12));
    notice->setTextColor(WidgetStyle::almostBlack());
    notice->setAlignment(Qt::AlignHCenter);
    notice->setBackgroundColor(Qt::transparent);
    notice->setEditable(false);
    notice->setSelectable(false);
    notice->setUserInteractionEnabled(false);
    notice->setShowsVerticalScrollIndicator(false);
    notice->setText(legalNotice());
    m_legal = legal->addSubview(std::move(notice));

    auto version = std::make_unique<Label>(QRectF(0, 0, m_holder->width(), 22.5));
    version->setCenter(QPointF(m_holder->width() / 2, legal->frame().bottom() + 22.5));
    version->setFont(WidgetStyle::fontWithName("HelveticaNeue-Medium", 10));
    version->setAlignment(Qt::AlignCenter);
    version->setTextColor(textColor());
    version->setText(versionText());
    m_version = m_holder->addSubview(std::move(version));

    // The content height reaches the version label's bottom, so the whole column can be scrolled
    // into view.
    m_holder->setContentSize(QSizeF(W, m_version->frame().bottom()));

    View::animate(slideSeconds, [this, W, H] { m_holder->setCenter(QPointF(W / 2, H / 2)); });
}

std::unique_ptr<View> SettingsView::createSettingBubblaForNumberOfRows(int rows) {
    const double W = width();
    // Panels leave 22.5 on each side on small screens and 45 on each side otherwise. The height
    // includes one extra row for the header, so 3 rows give 4*45 = 180.
    const double panelWidth = Util::isIPhone_5() ? W - 45 : W - 90;
    auto panel = std::make_unique<View>(QRectF(0, 0, panelWidth, (rows + 1) * rowHeight));
    panel->setBackgroundColor(WidgetStyle::almostWhite());
    panel->setCornerRadius(8);
    panel->setBorderColor(Qt::white);
    panel->setBorderWidth(1);
    return panel;
}

std::unique_ptr<Label> SettingsView::createTinyHeaderLabelForString(const QString& text) {
    auto label = std::make_unique<Label>(QRectF(0, 0, width(), rowHeight));
    label->setAlignment(Qt::AlignCenter);
    label->setFont(WidgetStyle::fontWithName("HelveticaNeue-Medium", 10));
    label->setTextColor(textColor());
    label->setText(text.toUpper());
    label->setUserInteractionEnabled(false);
    return label;
}

std::unique_ptr<Label> SettingsView::createButtonTextForString(const QString& text) {
    // Falls back to the sheet width before the holder exists. The centre lies 45 right of the
    // row's middle, so the left edge, where the left-aligned text starts, is 45 in, just past the
    // icon square.
    const double holderWidth = m_holder ? m_holder->width() : width();
    auto label = std::make_unique<Label>(QRectF(0, 0, holderWidth, rowHeight));
    label->setCenter(QPointF(holderWidth / 2 + 45, 22.5));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setFont(WidgetStyle::fontWithName("HelveticaNeue-Light", 16));
    label->setTextColor(textColor());
    label->setText(text);
    label->setUserInteractionEnabled(false);
    return label;
}

namespace {

// Template icons are tinted with the text colour and centred in the row's first 45-by-45 square.
// They ignore touches, so the row's control receives them.
std::unique_ptr<ImageView> rowIcon(const std::string& name, const QColor& tint) {
    auto icon = std::make_unique<ImageView>(WidgetImages::imageNamed(name));
    icon->setTemplate(true);
    icon->setTintColor(tint);
    icon->setCenter(QPointF(22.5, 22.5));
    icon->setUserInteractionEnabled(false);
    return icon;
}

} // namespace

std::unique_ptr<View> SettingsView::createOneRowWithSwitchButton(std::function<void(Switch*)> action,
                                                                 const std::string& icon, const QString& text, bool on,
                                                                 Switch** made) {
    const double holderWidth = m_holder ? m_holder->width() : width();
    auto row = std::make_unique<View>(QRectF(0, 0, holderWidth, rowHeight));
    // Placed from the row's right edge: 112.5 back on small screens, 157.5 otherwise, and 7.5 down
    // in the 45-high row.
    auto control = std::make_unique<Switch>(QPointF(holderWidth - (Util::isIPhone_5() ? 112.5 : 157.5), 7.5));
    control->setOnTintColor(QColor(0xaa, 0xaa, 0xaa)); // light grey
    control->setOn(on);
    Switch* raw = control.get();
    // The action receives the switch so it can read isOn. The raw pointer is valid whenever this
    // runs, because the callback is stored in that same switch.
    control->onValueChanged = [action = std::move(action), raw] { action(raw); };
    row->addSubview(rowIcon(icon, textColor()));
    row->addSubview(createButtonTextForString(text));
    row->addSubview(std::move(control));
    if (made) *made = raw;
    return row;
}

std::unique_ptr<View> SettingsView::createOneRowWithButton(std::function<void()> action, const std::string& icon,
                                                           const QString& text, MyButton** made) {
    const double holderWidth = m_holder ? m_holder->width() : width();
    auto row = std::make_unique<View>(QRectF(0, 0, holderWidth, rowHeight));
    row->addSubview(rowIcon(icon, textColor()));
    row->addSubview(createButtonTextForString(text));
    // A transparent button covering the whole row is added last, above the icon and the text, so a
    // press anywhere on the row runs the action.
    auto button = std::make_unique<MyButton>(row->bounds());
    button->setTypeOfButton(8);
    button->setBackgroundColor(Qt::transparent);
    button->setMethodToRunWhenReleased([action = std::move(action)](MyButton*) { action(); }, this);
    if (made) *made = button.get();
    row->addSubview(std::move(button));
    return row;
}

// ---------------------------------------------------------------- actions

void SettingsView::articlePressed(Switch* control) { Settings::getInstance().setHideEditorialAtStart(control->isOn()); }

void SettingsView::dateViewPressed(Switch* control) { Settings::getInstance().setShowYearFirst(control->isOn()); }

void SettingsView::dataCollectButtonPressed(Switch* control) {
    Settings::getInstance().setThatDontSendAnalyticsCall(control->isOn());
}

// Stores on only while camera permission still holds, since it may have been withdrawn after the
// sheet was built.
void SettingsView::startCameraDirectlyPressed(Switch* control) {
    Settings::getInstance().startCameraDirectlyAtStart(control->isOn() && hasUserPermissionToStartCamera());
}

void SettingsView::snapCameraImagePressed(Switch* control) {
    Settings::getInstance().saveCameraImageDirectly(control->isOn());
}

void SettingsView::tellAFriendPressed() {
    MyAnalytics::logEvent("SETTINGS_TELL_A_FRIEND");
    NotificationCenter::defaultCenter().post(notification::sendSMSMessage);
}

void SettingsView::rateButtonPressed() {
    MyAnalytics::logEvent("SETTINGS_RATE");
    // StrictMode makes a malformed address invalid instead of repairing it.
    const QUrl url(AppConfiguration::current().storeUrl, QUrl::StrictMode);
    // Only a web page: the address comes from a configuration file.
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) ||
        url.host().isEmpty()) {
        Log::message("Rate: no usable store address is configured (store_url in " +
                     AppConfiguration::configFilePath().toStdString() + " or HALVANE_STORE_URL)");
        tell(localizedString("Rating Halvane is not set up in this copy of Halvane."));
        return;
    }
    if (!QDesktopServices::openUrl(url)) tell(localizedString("The rating page could not be opened."));
}

void SettingsView::contactButtonPressed() {
    MyAnalytics::logEvent("SETTINGS_CONTACT_US");
    NotificationCenter::defaultCenter().post(notification::sendEmailMessage);
}

// ---------------------------------------------------------------- leaving

void SettingsView::removeUs() {
    // Stops a second close, such as Escape after the back button, from starting another slide, and
    // skips a sheet that was never built.
    if (m_closing || !m_holder) return;
    m_closing = true;
    // The completion can run after the sheet is gone; the QPointer then reads null and removal is
    // skipped.
    QPointer<SettingsView> self(this);
    const QPointF target(width() / 2, 1.5 * height());
    View::animate(slideSeconds, slideSeconds, QEasingCurve(QEasingCurve::Linear),
                  [this, target] { m_holder->setCenter(target); },
                  [self](bool) {
                      if (self) self->removeFromSuperview();
                  });
}

QVariant SettingsView::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemSceneHasChanged) {
        // Only a scene shown in at least one view triggers the refresh. The zero timer defers it
        // to a later event-loop turn, and because this is its context the call is dropped if the
        // sheet is deleted first.
        if (QGraphicsScene* s = scene(); s && !s->views().isEmpty()) {
            // The frosted glass shows what the sheet came over, taken once the
            // scene has settled with the sheet in it.
            QTimer::singleShot(0, this, [this] { refresh(); });
        }
    }
    return VisualEffectView::itemChange(change, value);
}

bool SettingsView::keyPressed(QKeyEvent* event) {
    // Rows are numbered switches first (0..4), then buttons (5..7), eight in all.
    const int count = int(SwitchCount + ButtonCount);
    // Moves in the given direction, skipping rows that take no input and wrapping around. With no
    // focus, down starts at 0 and up at 7; up from 0 gives (0 - 1 + 8) % 8 = 7. If switch 3 takes
    // no input, down from 2 lands on 4. If no row is enabled, focusRow refuses and focus stays
    // where it was.
    auto step = [&](int direction) {
        int row = m_focusedRow;
        for (int tried = 0; tried < count; ++tried) {
            row = row < 0 ? (direction > 0 ? 0 : count - 1) : (row + direction + count) % count;
            if (rowIsEnabled(row)) break;
        }
        focusRow(row);
    };
    switch (event->key()) {
    case Qt::Key_Escape:
        removeUs();
        return true;
    case Qt::Key_Down:
    case Qt::Key_Tab:
        step(+1);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Backtab:
        step(-1);
        return true;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Auto-repeat is ignored, so holding the key presses the row only once; the key is still
        // consumed.
        if (!event->isAutoRepeat()) pressFocusedRow();
        return true;
    default:
        return false;
    }
}

std::vector<View*> SettingsView::keyRows() const {
    std::vector<View*> rows;
    for (Switch* control : m_switches) rows.push_back(control);
    for (MyButton* button : m_buttons) rows.push_back(button);
    return rows;
}

// Out-of-range rows, including -1, rows not built yet and controls that take no input all count as
// not enabled.
bool SettingsView::rowIsEnabled(int row) const {
    const std::vector<View*> rows = keyRows();
    return row >= 0 && row < int(rows.size()) && rows[std::size_t(row)] &&
           rows[std::size_t(row)]->isUserInteractionEnabled();
}

// Returns early for unusable rows, so m_focusedRow only ever names an enabled row or -1.
void SettingsView::focusRow(int row) {
    if (!rowIsEnabled(row) || !m_holder) return;
    m_focusedRow = row;
    // The ring goes round the whole row, whose control is the switch or the button.
    View* rowView = keyRows()[std::size_t(row)]->superview();
    View* panel = rowView->superview();
    // Made once, on first focus, as a child of the holder so it scrolls with the panels.
    if (!m_focusRing) {
        auto ring = std::make_unique<View>(QRectF());
        ring->setBackgroundColor(Qt::transparent);
        ring->setBorderWidth(2);
        ring->setCornerRadius(6);
        ring->setUserInteractionEnabled(false);
        m_focusRing = m_holder->addSubview(std::move(ring));
    }
    m_focusRing->setBorderColor(textColor());
    // Rows are as wide as the holder, which is wider than the panel, so the frame is clipped to
    // the panel and inset 4 at the sides and 1 at top and bottom. It is then converted to holder
    // coordinates.
    const QRectF inPanel = rowView->frame().intersected(panel->bounds()).adjusted(4, 1, -4, -1);
    m_focusRing->setFrame(panel->convertRectTo(inPanel, m_holder));
    m_holder->bringSubviewToFront(m_focusRing);
    // Leaves 22.5 above and below the ring, without animation.
    m_holder->scrollRectToVisible(m_focusRing->frame().adjusted(0, -22.5, 0, 22.5), false);
}

void SettingsView::pressFocusedRow() {
    if (!rowIsEnabled(m_focusedRow)) return;
    // Rows below SwitchCount are switches. The rest index m_buttons after subtracting SwitchCount,
    // so row 6 is m_buttons[1], Rate.
    if (m_focusedRow < int(SwitchCount)) {
        m_switches[m_focusedRow]->toggle();
        return;
    }
    m_buttons[m_focusedRow - int(SwitchCount)]->activate();
}

} // namespace halvane
