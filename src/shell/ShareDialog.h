#pragma once

#include <QDialog>
#include <QString>

class QPushButton;

namespace halvane {

class MailComposer;

// The desktop's share sheet. For a saved picture: save as..., copy the image,
// open it with the default program, send it by e-mail as an attachment. For
// a text: copy it, send it by e-mail. What cannot be done is said through the
// question box ("showPopupAndReturnAnswer").
class ShareDialog : public QDialog {
    Q_OBJECT
public:
    // A saved picture, by its file.
    ShareDialog(const QString& path, MailComposer& mail, QWidget* parent = nullptr);
    // A text to pass on, with the e-mail subject it goes under.
    ShareDialog(const QString& text, const QString& subject, MailComposer& mail, QWidget* parent = nullptr);

    bool isForText() const { return m_isText; }
    QString path() const { return m_path; }
    QString text() const { return m_text; }

    // The buttons, in the order shown; null where the kind has none.
    QPushButton* saveAsButton() const { return m_saveAs; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* openButton() const { return m_open; }
    QPushButton* emailButton() const { return m_email; }
    QPushButton* closeButton() const { return m_close; }

    // The actions behind the buttons.
    // Copies the saved file to `target`, atomically; false with a message
    // through the question box when it cannot.
    bool saveTo(const QString& target);
    void copyToClipboard();
    bool openWithDefaultProgram();
    bool sendByEmail();

private:
    void build();
    void askForSaveTarget();
    QPushButton* addButton(const QString& title);

    bool m_isText = false;
    QString m_path;
    QString m_text;
    QString m_subject;
    MailComposer& m_mail;
    QPushButton* m_saveAs = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_email = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace halvane
