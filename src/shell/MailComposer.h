#pragma once

#include <QString>

namespace halvane {

// One e-mail handed to the desktop's mail program for the user to finish.
struct MailDraft {
    QString to;
    QString subject;
    QString body;
    QString attachment; // a file path, or empty
};

// The desktop's mail program. canSendMail is false when the desktop has no
// program for e-mail; compose hands the draft over and returns at once.
class MailComposer {
public:
    virtual ~MailComposer();
    virtual bool canSendMail() const = 0;
    // False when the draft could not be handed over.
    virtual bool compose(const MailDraft& draft) = 0;
};

// The freedesktop way: a mailto: handler registered with xdg-mime, opened
// through xdg-email (which also attaches files) or, without it, a mailto:
// link through QDesktopServices.
class DesktopMailComposer : public MailComposer {
public:
    bool canSendMail() const override;
    bool compose(const MailDraft& draft) override;

    // The mailto: link for a draft without attachment.
    static QString mailtoLink(const MailDraft& draft);
};

} // namespace halvane
