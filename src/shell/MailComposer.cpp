/*
 * Hands an e-mail draft to the desktop's mail program. canSendMail asks xdg-mime whether a mailto:
 * handler is registered. compose prefers xdg-email, which can also attach a file. Without
 * xdg-email it opens a percent-encoded mailto: link through QDesktopServices.
 */
#include "shell/MailComposer.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace halvane {

MailComposer::~MailComposer() = default;

bool DesktopMailComposer::canSendMail() const {
    const QString mime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (mime.isEmpty()) return false;
    QProcess query;
    query.start(mime, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/mailto")});
    // xdg-mime gets three seconds. If it hangs, it is killed and waited on for one more second,
    // and the answer is that there is no mail program.
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished(1000);
        return false;
    }
    // The query counts only on a normal exit with code 0 and a non-blank handler name. An empty
    // answer means no handler is registered.
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
           !query.readAllStandardOutput().trimmed().isEmpty();
}

// The '@' stays literal and other reserved characters are encoded, so "a b@c" becomes "a%20b@c".
QString DesktopMailComposer::mailtoLink(const MailDraft& draft) {
    // Spaces and line breaks percent-encoded, as mail programs expect.
    return QStringLiteral("mailto:") + QString::fromUtf8(QUrl::toPercentEncoding(draft.to, "@")) +
           QStringLiteral("?subject=") + QString::fromUtf8(QUrl::toPercentEncoding(draft.subject)) +
           QStringLiteral("&body=") + QString::fromUtf8(QUrl::toPercentEncoding(draft.body));
}

bool DesktopMailComposer::compose(const MailDraft& draft) {
    const QString xdgEmail = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (!xdgEmail.isEmpty()) {
        // Arguments go to the program as they are, never through a shell.
        QStringList args {QStringLiteral("--utf8"), QStringLiteral("--subject"), draft.subject,
                          QStringLiteral("--body"), draft.body};
        if (!draft.attachment.isEmpty()) args << QStringLiteral("--attach") << draft.attachment;
        if (!draft.to.isEmpty()) args << draft.to;
        // startDetached returns once the program is launched, so true means only that xdg-email
        // started, not that anything was sent.
        return QProcess::startDetached(xdgEmail, args);
    }
    // The draft is refused here rather than opened with its attachment dropped.
    if (!draft.attachment.isEmpty()) return false; // a mailto: link cannot carry a file
    return QDesktopServices::openUrl(QUrl(mailtoLink(draft), QUrl::StrictMode));
}

} // namespace halvane
