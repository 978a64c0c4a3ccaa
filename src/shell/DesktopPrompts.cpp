/*
 * Puts the photo library and camera access questions to the user as modal message boxes. install
 * gives each authorisation class a prompt that, when called, moves to the main thread, runs the
 * matching dialog and passes the result to the reply callback the class supplied. Labels come from
 * localized() as std::string and are turned into QString here.
 */
#include "shell/DesktopPrompts.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "platform/qt/QtDispatch.h"
#include "platform/Localization.h"
#include "platform/photos/CameraAuthorization.h"
#include "platform/photos/LibraryAuthorization.h"

namespace halvane {

namespace {

QString localizedQ(const char* english) { return QString::fromStdString(localized(english)); }

LibraryAccessAnswer askForLibrary(QWidget* parent) {
    const QString pictures = QString::fromStdString(LibraryAuthorization::defaultPicturesFolder());
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("Halvane"));
    box.setIcon(QMessageBox::Question);
    box.setText(localizedQ("Halvane would like to use your photo library."));
    box.setInformativeText(localizedQ("Your photo library is the folder of pictures Halvane shows and saves into.")
                           + QStringLiteral("\n\n") + pictures);
    QPushButton* allow = box.addButton(localizedQ("Allow"), QMessageBox::AcceptRole);
    QPushButton* choose = box.addButton(localizedQ("Choose folder..."), QMessageBox::ActionRole);
    QPushButton* deny = box.addButton(localizedQ("Don't allow"), QMessageBox::RejectRole);
    box.setDefaultButton(allow);
    box.setEscapeButton(deny);
    box.exec();

    // Declining, pressing Escape (mapped to Don't allow) or closing the box leaves the answer as
    // default constructed, with no choice set here.
    LibraryAccessAnswer answer;
    if (box.clickedButton() == allow) {
        answer.choice = LibraryAccessAnswer::Choice::Allow;
    } else if (box.clickedButton() == choose) {
        const QString folder = QFileDialog::getExistingDirectory(parent, localizedQ("Choose the photo library folder"),
                                                                 pictures);
        // Cancelling the folder picker counts as declining, not as allowing the default pictures
        // folder.
        if (folder.isEmpty()) {
            answer.choice = LibraryAccessAnswer::Choice::DontAllow;
        } else {
            answer.choice = LibraryAccessAnswer::Choice::ChooseFolder;
            answer.folder = folder.toStdString();
        }
    }
    return answer;
}

bool askForCamera(QWidget* parent) {
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("Halvane"));
    box.setIcon(QMessageBox::Question);
    box.setText(localizedQ("Halvane would like to use the camera."));
    QPushButton* allow = box.addButton(localizedQ("Allow"), QMessageBox::AcceptRole);
    QPushButton* deny = box.addButton(localizedQ("Don't allow"), QMessageBox::RejectRole);
    box.setDefaultButton(allow);
    box.setEscapeButton(deny);
    box.exec();
    // Escape or closing the box returns false, as Don't allow does.
    return box.clickedButton() == allow;
}

} // namespace

void DesktopPrompts::install(QWidget* parent) {
    // Held weakly: if the parent widget is destroyed before a question comes, the dialog opens
    // with no parent rather than over a dangling widget.
    QPointer<QWidget> owner(parent);
    // The question may be put from any thread; the dialog opens on the main one.
    LibraryAuthorization::setPrompt([owner](std::function<void(LibraryAccessAnswer)> reply) {
        Dispatch::main([owner, reply] { reply(askForLibrary(owner.data())); });
    });
    CameraAuthorization::setPrompt([owner](std::function<void(bool)> reply) {
        Dispatch::main([owner, reply] { reply(askForCamera(owner.data())); });
    });
}

} // namespace halvane
