#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

#include "widgets/ToastBarView.h"

class QMessageBox;

namespace halvane {

class MailComposer;
class Popup;
class ShareDialog;
class Window;
struct SharedImage;

// The one presenter of a window: the question box, the share dialog and
// toasts, shown over whatever screen is in front (the start screen, the
// camera, a darkroom over either). It answers "showPopupAndReturnAnswer" and
// "shareSavedImage" for as long as the window lives, so no screen has to know
// which controller is up.
class Presenter : public QObject {
    Q_OBJECT
public:
    // The window's presenter, made on first use; it goes with the window.
    static Presenter& forWindow(Window& window);
    ~Presenter() override;

    Window& window() const { return m_window; }
    // The e-mail program the share dialogs send through.
    void setMailComposer(std::unique_ptr<MailComposer> mail);
    MailComposer& mailComposer() const { return *m_mail; }

    void showPopup(const std::shared_ptr<Popup>& popup);
    void shareSavedImage(const SharedImage& image);
    // A text to pass on (copy, e-mail).
    void shareText(const QString& text, const QString& subject);
    // A banner over everything near the top, sliding in and out again; it
    // leaves by itself after `seconds` when given (the animation clock's).
    ToastBarView* showToast(const QString& title, const QString& subtitle, double seconds = 0.0,
                            double centreY = 0.0);

    // What is on screen now, if anything (tests).
    QMessageBox* questionBox() const { return m_questionBox; }
    ShareDialog* shareDialog() const { return m_shareDialog; }
    ToastBarView* toast() const { return m_toast; }

private:
    explicit Presenter(Window& window);
    void openShareDialog(ShareDialog* dialog);

    Window& m_window;
    std::unique_ptr<MailComposer> m_mail;
    QPointer<QMessageBox> m_questionBox;
    QPointer<ShareDialog> m_shareDialog;
    QPointer<ToastBarView> m_toast;
};

} // namespace halvane
