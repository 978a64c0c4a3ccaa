/*
 * Shows a modal dialog that offers ways to pass on either a saved picture file or a piece of text.
 * The constructor picks the kind, and build lays out a preview and the buttons for that kind in
 * one column. Each action reports its own failure through the popup notification. Successful
 * actions close the dialog with accept, and Close rejects it.
 */
#include "shell/ShareDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/photos/LibraryAuthorization.h"
#include "shell/MailComposer.h"
#include "foundation/NotificationNames.h"
#include "widgets/Popup.h"

namespace halvane {

namespace {

QString localizedQ(const char* english) { return QString::fromStdString(localized(english)); }

void tell(const std::string& text) {
    NotificationCenter::defaultCenter().post(notification::showPopupAndReturnAnswer,
                                             Popup::create(text, Popup::TypeOk));
}

} // namespace

// The MailComposer is held by reference, so it must outlive the dialog.
ShareDialog::ShareDialog(const QString& path, MailComposer& mail, QWidget* parent)
    : QDialog(parent), m_path(path), m_mail(mail) {
    build();
}

ShareDialog::ShareDialog(const QString& text, const QString& subject, MailComposer& mail, QWidget* parent)
    : QDialog(parent), m_isText(true), m_text(text), m_subject(subject), m_mail(mail) {
    build();
}

QPushButton* ShareDialog::addButton(const QString& title) {
    auto* button = new QPushButton(title, this);
    // Turns off auto-default so that Return goes to Close, the only default button.
    button->setAutoDefault(false);
    // Relies on the QVBoxLayout that build installs on the dialog, so it must run after that
    // layout is made.
    layout()->addWidget(button);
    return button;
}

void ShareDialog::build() {
    setWindowTitle(localizedQ("Share"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    auto* what = new QLabel(this);
    what->setWordWrap(true);
    if (m_isText) {
        what->setText(m_text);
    } else {
        // A small decode: JPEG readers scale while decoding.
        QImageReader reader(m_path);
        // Applies the picture's stored orientation, so the preview is upright.
        reader.setAutoTransform(true);
        const QSize full = reader.size();
        // Fits the picture into 240 by 240 with its aspect ratio kept: 4000x3000 becomes 240x180.
        // If the size cannot be read, no scaling is set, and a failed read shows the file name
        // instead.
        if (full.isValid()) reader.setScaledSize(full.scaled(QSize(240, 240), Qt::KeepAspectRatio));
        const QImage thumbnail = reader.read();
        if (!thumbnail.isNull()) what->setPixmap(QPixmap::fromImage(thumbnail));
        else what->setText(QFileInfo(m_path).fileName());
        what->setAlignment(Qt::AlignCenter);
    }
    column->addWidget(what);

    if (m_isText) {
        m_copy = addButton(localizedQ("Copy text"));
        m_email = addButton(localizedQ("Send by e-mail"));
    } else {
        m_saveAs = addButton(localizedQ("Save as..."));
        m_copy = addButton(localizedQ("Copy image"));
        m_open = addButton(localizedQ("Open with the default program"));
        m_email = addButton(localizedQ("Send by e-mail"));
        connect(m_saveAs, &QPushButton::clicked, this, &ShareDialog::askForSaveTarget);
        connect(m_open, &QPushButton::clicked, this, [this] {
            if (openWithDefaultProgram()) accept();
        });
    }
    // Copy closes the dialog even when it fails, because copyToClipboard has already told the
    // user.
    connect(m_copy, &QPushButton::clicked, this, [this] {
        copyToClipboard();
        accept();
    });
    connect(m_email, &QPushButton::clicked, this, [this] {
        if (sendByEmail()) accept();
    });
    m_close = addButton(localizedQ("Close"));
    m_close->setDefault(true);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

void ShareDialog::askForSaveTarget() {
    const QString start = QString::fromStdString(LibraryAuthorization::defaultPicturesFolder()) + QLatin1Char('/') +
                          QFileInfo(m_path).fileName();
    // Opens in the default pictures folder under the file's own name. A cancelled dialog returns
    // an empty name and leaves the dialog open.
    const QString target = QFileDialog::getSaveFileName(this, localizedQ("Save as..."), start);
    if (target.isEmpty()) return;
    if (saveTo(target)) accept();
}

// QSaveFile writes to a temporary file and only replaces the target on commit. A 2.5 MiB file is
// read in 1 MiB chunks: 1, 1, then 0.5. An empty chunk before the end counts as a read error.
// cancelWriting discards the partial copy, so the target stays untouched.
bool ShareDialog::saveTo(const QString& target) {
    QFile source(m_path);
    QSaveFile out(target);
    bool ok = source.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly);
    while (ok && !source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        ok = !chunk.isEmpty() && out.write(chunk) == chunk.size();
    }
    ok = ok && out.commit();
    if (!ok) {
        if (out.isOpen()) out.cancelWriting();
        Log::message("Share: could not save " + target.toStdString());
        tell(localized("The picture could not be saved there."));
    }
    return ok;
}

void ShareDialog::copyToClipboard() {
    QClipboard* clipboard = QApplication::clipboard();
    if (m_isText) {
        clipboard->setText(m_text);
        return;
    }
    // The full-size picture, decoded with its orientation, is what goes on the clipboard.
    QImageReader reader(m_path);
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        tell(localized("The picture could not be copied."));
        return;
    }
    clipboard->setImage(picture);
}

bool ShareDialog::openWithDefaultProgram() {
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(m_path))) return true;
    tell(localized("There is no program to open the picture with."));
    return false;
}

bool ShareDialog::sendByEmail() {
    MailDraft draft;
    if (m_isText) {
        draft.subject = m_subject;
        draft.body = m_text;
    } else {
        // A picture goes out under its file name as subject, attached by path.
        draft.subject = QFileInfo(m_path).fileName();
        draft.attachment = m_path;
    }
    if (m_mail.canSendMail() && m_mail.compose(draft)) return true;
    tell(localized("For some reason, you cannot send e-mail. Please check your default mail program."));
    return false;
}

} // namespace halvane
