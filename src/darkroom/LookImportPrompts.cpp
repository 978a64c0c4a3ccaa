/*
 * Runs the custom-film questions: picking and describing a lookup file, confirming a removal, and
 * telling results. Each question goes through a replaceable std::function kept in a function-local
 * static, and an empty one falls back to a Qt dialog over the active window. importLook chains the
 * answer through a name check on the main thread, a file read on the Library work queue, and
 * adding the film back on the main thread, telling the user at each failure. removeFilm checks
 * that the film is custom, confirms, then removes it by id.
 */
#include "darkroom/LookImportPrompts.h"

#include "film/LutImport.h"
#include "platform/qt/QtDispatch.h"
#include "platform/Localization.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace halvane {

namespace {

// Localized text as a QString for the Qt widgets.
QString localizedQ(const char* english) { return QString::fromStdString(localized(english)); }

// Puts value in place of the first %1 only; a localized text without %1 comes back unchanged.
std::string filled(const char* english, const std::string& value) {
    std::string text = localized(english);
    if (size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, value);
    return text;
}

// May be null when no window is active; the dialogs then have no parent.
QWidget* dialogParent() { return QApplication::activeWindow(); }

// The file, then how the film is listed.
std::optional<LookImportChoice> askForLook() {
    QWidget* parent = dialogParent();
    const QString file = QFileDialog::getOpenFileName(
        parent, localizedQ("Import look"), QDir::homePath(),
        localizedQ("Lookups (.cube, Hald CLUT PNG)") + QStringLiteral(" (*.cube *.CUBE *.png *.PNG);;") +
            localizedQ("All files") + QStringLiteral(" (*)"));
    // An empty path means the file dialog was cancelled.
    if (file.isEmpty()) return std::nullopt;

    QDialog dialog(parent);
    dialog.setWindowTitle(localizedQ("Import look"));
    auto* form = new QFormLayout(&dialog);
    // The name starts as the file name without its last suffix (warm.v2.cube gives warm.v2),
    // capped at the allowed length.
    auto* name = new QLineEdit(QFileInfo(file).completeBaseName(), &dialog);
    name->setMaxLength(int(CustomFilms::kMaxNameLength));
    form->addRow(localizedQ("Name"), name);
    auto* group = new QComboBox(&dialog);
    // Item data holds the untranslated package key, Color or Bw, which goes into the request; only
    // the shown text is localized.
    group->addItem(localizedQ("Color"), QStringLiteral("Color"));
    group->addItem(localizedQ("Black & White"), QStringLiteral("Bw"));
    form->addRow(localizedQ("Group"), group);
    auto* iso = new QComboBox(&dialog);
    for (int value : CustomFilms::offeredIsos()) {
        iso->addItem(QString::number(value), value);
        // The default ISO is preselected when it is offered; otherwise the combo stays on its
        // first entry, and with no entries currentData is invalid and the ISO reads 0.
        if (value == CustomFilms::kDefaultIso) iso->setCurrentIndex(iso->count() - 1);
    }
    form->addRow(localizedQ("ISO (grain)"), iso);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(localizedQ("Import"));
    buttons->button(QDialogButtonBox::Cancel)->setText(localizedQ("Cancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // Any close other than Import counts as a cancel.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;

    // The widgets belong to the dialog, which is still alive here, so their values can be read
    // before it leaves scope.
    LookImportChoice choice;
    choice.path = file.toStdString();
    choice.request.name = name->text().toStdString();
    choice.request.package = group->currentData().toString().toStdString();
    choice.request.iso = iso->currentData().toInt();
    return choice;
}

bool askToConfirm(const std::string& text, const std::string& detail) {
    QMessageBox box(dialogParent());
    box.setWindowTitle(QStringLiteral("Halvane"));
    box.setIcon(QMessageBox::Question);
    box.setText(QString::fromStdString(text));
    box.setInformativeText(QString::fromStdString(detail));
    QPushButton* remove = box.addButton(localizedQ("Remove"), QMessageBox::DestructiveRole);
    QPushButton* keep = box.addButton(localizedQ("Cancel"), QMessageBox::RejectRole);
    // Cancel is both default and escape button, so Enter or Escape keeps the film; only a click on
    // Remove returns true.
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    return box.clickedButton() == remove;
}

void tellUser(const std::string& text, const std::string& detail) {
    QMessageBox box(dialogParent());
    box.setWindowTitle(QStringLiteral("Halvane"));
    box.setIcon(QMessageBox::Information);
    box.setText(QString::fromStdString(text));
    box.setInformativeText(QString::fromStdString(detail));
    box.exec();
}

LookImportPrompts::ImportPrompt& importPrompt() {
    // Function-local statics are built empty on first use; an empty function means the desktop
    // dialog.
    static LookImportPrompts::ImportPrompt prompt;
    return prompt;
}
LookImportPrompts::ConfirmPrompt& confirmPrompt() {
    static LookImportPrompts::ConfirmPrompt prompt;
    return prompt;
}
LookImportPrompts::Notice& noticePrompt() {
    static LookImportPrompts::Notice notice;
    return notice;
}

void askImport(LookImportPrompts::ImportReply reply) {
    // An installed prompt gets the reply by value and may answer later.
    if (importPrompt()) importPrompt()(std::move(reply));
    else reply(askForLook());
}

void confirm(const std::string& text, const std::string& detail, std::function<void(bool)> reply) {
    if (confirmPrompt()) confirmPrompt()(text, detail, std::move(reply));
    else reply(askToConfirm(text, detail));
}

void notice(const std::string& text, const std::string& detail) {
    if (noticePrompt()) noticePrompt()(text, detail);
    else tellUser(text, detail);
}

} // namespace

void LookImportPrompts::tell(const std::string& text, const std::string& detail) { notice(text, detail); }

void LookImportPrompts::setImportPrompt(ImportPrompt prompt) { importPrompt() = std::move(prompt); }
void LookImportPrompts::setConfirmPrompt(ConfirmPrompt prompt) { confirmPrompt() = std::move(prompt); }
void LookImportPrompts::setNotice(Notice notice) { noticePrompt() = std::move(notice); }

void LookImportPrompts::importLook(std::function<void(FilmRef)> done) {
    // Wraps done so an empty callback is fine; each answer below ends in exactly one call of it.
    auto finish = [done](const FilmRef& film) {
        if (done) done(film);
    };
    askImport([finish](std::optional<LookImportChoice> choice) {
        if (!choice) return finish(nullptr);
        // A taken name is told at once, before a large file is read.
        if (std::string refusal = CustomFilms::checkRequest(choice->request); !refusal.empty()) {
            notice(localized("The look was not imported."), refusal);
            return finish(nullptr);
        }
        // A large .cube takes a moment to read; the window goes on meanwhile.
        Dispatch::async(WorkQueue::Library, [choice = *choice, finish] {
            std::string error;
            // Runs off the main thread; only the copied path and the local error string are
            // touched here.
            BitmapRef picture = LutImport::lookupPictureFromFile(choice.path, &error);
            // mutable lets error be passed by pointer to addCustomFilm; adding the film and
            // telling the user both happen on the main thread.
            Dispatch::main([choice, finish, picture, error]() mutable {
                if (!picture) {
                    notice(localized("This file is not a look Halvane can import."), error);
                    return finish(nullptr);
                }
                FilmRef film = CustomFilms::addCustomFilm(picture, choice.request, &error);
                if (!film) {
                    notice(localized("The look was not imported."), error);
                    return finish(nullptr);
                }
                // Success is told too, with the film's name and its localized package name.
                notice(filled("\"%1\" is one of your films now.", film->getFilmName()),
                       filled("You find it under Custom in %1.", film->getLocalizedReadablePackageName()));
                finish(film);
            });
        });
    });
}

void LookImportPrompts::removeFilm(const FilmRef& film, std::function<void(bool)> done) {
    auto finish = [done](bool removed) {
        if (done) done(removed);
    };
    // A film that is not custom is refused without asking.
    if (!CustomFilms::isCustom(film)) return finish(false);
    // Only the id goes into the reply, read before the question is asked.
    const int filmId = film->getFilmId();
    confirm(filled("Remove the look \"%1\"?", film->getFilmName()),
            localized("The film leaves the picker. Saved pictures stay as they are, and edits made with it keep "
                      "its colours."),
            [filmId, finish](bool yes) {
                // No, or a box closed without choosing, reports false.
                if (!yes) return finish(false);
                std::string error;
                if (!CustomFilms::removeCustomFilm(filmId, &error)) {
                    notice(localized("The look was not removed."), error);
                    return finish(false);
                }
                finish(true);
            });
}

} // namespace halvane
