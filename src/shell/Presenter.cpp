/*
 * Turns notifications into on-screen UI for one window: a question box built from a Popup, a share
 * dialog for a saved picture or a text, and a sliding toast banner. forWindow looks for a
 * Presenter among the window's direct children and otherwise creates one parented to the window,
 * so the next lookup finds it and it is destroyed with the window. The constructor registers three
 * notification observers and the destructor removes them. A QPointer to the latest box, dialog and
 * toast lets each be replaced; a new share dialog closes the previous one and a new toast sends
 * the previous one out.
 */
#include "shell/Presenter.h"

#include <algorithm>

#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>

#include "foundation/NotificationNames.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/views/AnimationClock.h"
#include "platform/views/View.h"
#include "platform/views/Window.h"
#include "print/save/ShareImage.h"
#include "shell/MailComposer.h"
#include "shell/ShareDialog.h"
#include "widgets/Popup.h"
#include "widgets/ToastBarView.h"

namespace halvane {

namespace {

// A label wraps only between words, so a long file name would run out of the
// box: zero-width spaces after separators, and every so often in a long run,
// let it wrap anywhere it has to.
QString wrappable(const QString& text) {
    constexpr int longestRun = 24;
    const QChar zeroWidthSpace(0x200B);
    QString out;
    // An estimate of the added breaks; the string still grows if more are needed.
    out.reserve(text.size() + text.size() / 8);
    qsizetype start = 0;
    while (start < text.size()) {
        // Scans to the next whitespace; the whitespace after the word is copied unchanged further
        // down.
        qsizetype end = start;
        while (end < text.size() && !text[end].isSpace()) ++end;
        const QStringView word = QStringView(text).mid(start, end - start);
        if (word.size() <= longestRun) {
            out.append(word);
        } else {
            int run = 0;
            for (const QChar c : word) {
                out.append(c);
                // A separator resets the count without adding to it, because the || stops before
                // ++run.
                if (QStringView(u"/\\_-.").contains(c) || ++run >= longestRun) {
                    out.append(zeroWidthSpace);
                    run = 0;
                }
            }
        }
        while (end < text.size() && text[end].isSpace()) out.append(text[end++]);
        start = end;
    }
    return out;
}

// The message box sizes itself for the screen; over a narrow window it must
// wrap its text to the window's width instead.
class FittedMessageBox : public QMessageBox {
public:
    FittedMessageBox(int room, QWidget* parent) : QMessageBox(parent), m_room(room) {}

protected:
    // The base class lays the box out first, so its own chosen width can be compared with the
    // room; a box that already fits is left alone.
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (width() <= m_room) return;
        // The text label is found by the internal object name QMessageBox gives it; without it the
        // box keeps its own size.
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (!label) return;
        label->setWordWrap(true);
        // The box's earlier size limits are cleared so the fixed size below can take effect.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        layout()->activate();
        // The height the wrapped text needs at the room's width, or the layout's minimum height
        // when it cannot compute height for width.
        const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(m_room)
                                                         : layout()->totalMinimumSize().height();
        setFixedSize(m_room, height);
    }

private:
    int m_room;
};

} // namespace

Presenter& Presenter::forWindow(Window& window) {
    // Only direct children are searched, matching the window parent the constructor gives a new
    // Presenter.
    if (auto* existing = window.findChild<Presenter*>(QString(), Qt::FindDirectChildrenOnly)) return *existing;
    return *new Presenter(window);
}

Presenter::Presenter(Window& window) : QObject(&window), m_window(window), m_mail(std::make_unique<DesktopMailComposer>()) {
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, notification::showPopupAndReturnAnswer, [this](const Notification& n) {
        // The pointer form of any_cast yields null when the object is not exactly a
        // shared_ptr<Popup>; such notifications are only logged.
        if (const auto* popup = std::any_cast<std::shared_ptr<Popup>>(&n.object))
            showPopup(*popup);
        else
            Log::message("showPopupAndReturnAnswer without a popup");
    });
    center.addObserver(this, notification::showToastMessage, [this](const Notification& n) {
        if (const auto* toast = std::any_cast<ToastMessage>(&n.object))
            showToast(toast->title, toast->subtitle, toast->seconds, toast->centreY);
        else
            Log::message("showToastMessage without a message");
    });
    center.addObserver(this, notification::shareSavedImage, [this](const Notification& n) {
        if (const auto* image = std::any_cast<SharedImage>(&n.object))
            shareSavedImage(*image);
        else
            Log::message("shareSavedImage without a picture");
    });
}

Presenter::~Presenter() { NotificationCenter::defaultCenter().removeObserver(this); }

void Presenter::setMailComposer(std::unique_ptr<MailComposer> mail) {
    // A null composer is ignored, so m_mail always holds one for mailComposer() and the share
    // dialogs to dereference.
    if (mail) m_mail = std::move(mail);
}

void Presenter::showPopup(const std::shared_ptr<Popup>& popup) {
    if (!popup) return;
    // Never wider than the window it stands over: long texts wrap.
    const int room = std::max(200, m_window.width() - 32);
    auto* box = new FittedMessageBox(room, &m_window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QString());
    // Plain text: file names in a message are never read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(wrappable(QString::fromStdString(popup->text())));
    box->setIcon(QMessageBox::NoIcon);
    box->setWindowModality(Qt::WindowModal);
    const std::vector<std::string> titles = popup->buttonTitles();
    // An answer of No gets the reject role. The first button is the default, and Escape goes to a
    // No button (the last one if several) or to the only button.
    for (int i = 0; i < int(titles.size()); ++i) {
        const int answer = popup->answerForButton(i);
        const QMessageBox::ButtonRole role = answer == Popup::No ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
        QPushButton* button = box->addButton(QString::fromStdString(localized(titles[i])), role);
        // Stored on the button so the click handler can send back the popup's own answer value.
        button->setProperty("answer", answer);
        if (i == 0) box->setDefaultButton(button);
        if (answer == Popup::No || titles.size() == 1) box->setEscapeButton(button);
    }
    // The lambda holds a copy of the shared_ptr, so the popup outlives the notification that
    // carried it.
    connect(box, &QMessageBox::buttonClicked, box, [popup](QAbstractButton* button) {
        const QVariant answer = button ? button->property("answer") : QVariant();
        if (answer.isValid()) popup->sendAnswer(answer.toInt());
    });
    m_questionBox = box;
    // open() shows the box window-modally and returns at once; it deletes itself on close.
    box->open();
}

void Presenter::openShareDialog(ShareDialog* dialog) {
    // Only one share dialog at a time; the previous one is closed.
    if (m_shareDialog) m_shareDialog->close();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    m_shareDialog = dialog;
    dialog->open();
}

void Presenter::shareSavedImage(const SharedImage& image) {
    if (image.path.empty()) {
        Log::message("shareSavedImage: the picture has no file to share");
        return;
    }
    // The dialog works from the saved file, which is what a receiver gets.
    openShareDialog(new ShareDialog(QString::fromStdString(image.path), *m_mail, &m_window));
}

void Presenter::shareText(const QString& text, const QString& subject) {
    openShareDialog(new ShareDialog(text, subject, *m_mail, &m_window));
}

ToastBarView* Presenter::showToast(const QString& title, const QString& subtitle, double seconds, double centreY) {
    View* root = m_window.rootView();
    // The previous toast slides out while the new one slides in; they are not sequenced.
    if (m_toast) m_toast->animateOut();
    const double W = root->width();
    // 45 narrower than the root and 90 tall, centred horizontally; a centreY of zero or less puts
    // its centre at 67.5.
    auto toast = std::make_unique<ToastBarView>(QRectF(0, 0, W - 45, 90));
    toast->setCenter(QPointF(W / 2, centreY > 0 ? centreY : 22.5 + 45));
    toast->setTitle(title, subtitle);
    m_toast = root->addSubview(std::move(toast));
    m_toast->animateIn();
    if (seconds > 0) {
        QPointer<ToastBarView> shown = m_toast;
        // The timer counts the slide-in too: seconds = 3 sends it out slideSeconds + 3 after now.
        // The QPointer skips a toast already deleted.
        AnimationClock::current().after(ToastBarView::slideSeconds + seconds, [shown] {
            if (shown) shown->animateOut();
        });
    }
    return m_toast;
}

} // namespace halvane
