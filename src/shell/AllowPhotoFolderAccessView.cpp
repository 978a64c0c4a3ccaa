/*
 * Runs the photo folder permission page: a full-page picture, a welcome title whose height depends
 * on the device class, the explanation text and one button. The button reads the library
 * authorization status: an open question starts the desktop access dialog, a grant posts
 * allowToUsePhotos, and anything else turns the page to its refused state. In that state the
 * button resets the stored answer and asks again. A grant also points the library's root at the
 * folder the user chose. Removing the page is left to whoever listens for the notification.
 */
#include "shell/AllowPhotoFolderAccessView.h"

#include "foundation/Util.h"
#include "platform/qt/QtDispatch.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/photos/LibraryAuthorization.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/views/ImageView.h"
#include "platform/views/Label.h"
#include "platform/views/TextView.h"
#include "shell/AccessPageParts.h"
#include "foundation/NotificationNames.h"
#include "widgets/MyButton.h"
#include "widgets/WidgetImages.h"
#include "widgets/WidgetStyle.h"

namespace halvane {

namespace {

QString localizedString(const char* english) { return QString::fromStdString(localized(english)); }

} // namespace

QString AllowPhotoFolderAccessView::continueText() { return localizedString("Continue").toUpper(); }

QString AllowPhotoFolderAccessView::introText() {
    return localizedString("In order to edit your photos,\nHalvane needs access to\nyour photo library.");
}

QString AllowPhotoFolderAccessView::refusedText() {
    return localizedString("Oops, you declined access.\nPress Settings below and\nallow Halvane to use\nyour photo library.");
}

AllowPhotoFolderAccessView::AllowPhotoFolderAccessView(const QRectF& frame, std::shared_ptr<PhotoLibrary> library)
    : View(frame), m_library(library) {
    const double W = width();
    setBackgroundColor(WidgetStyle::almostWhite());

    auto picture = std::make_unique<ImageView>(WidgetImages::imageNamed("ask_for_camera_roll_allow_screen.jpg"));
    picture->setCenter(bounds().center());
    picture->setUserInteractionEnabled(false);
    m_picture = addSubview(std::move(picture));

    // Smaller device classes put the title higher: 90, 135 or 180 points down.
    const double titleY = Util::isIPhone_5() ? 90.0 : (Util::isIPhone_6() || Util::isIPhone_6_Plus()) ? 135.0 : 180.0;
    auto title = std::make_unique<Label>(QRectF(0, 0, W, 45));
    title->setCenter(QPointF(W / 2, titleY));
    title->setFont(WidgetStyle::fontWithName("HelveticaNeue-Medium", 20));
    title->setAlignment(Qt::AlignCenter);
    title->setTextColor(Qt::black);
    title->setText(localizedString("Welcome to Halvane!"));
    m_title = addSubview(std::move(title));

    // The text starts just under the 45-point title and takes 135 points, so the button follows 45
    // points below that.
    m_textView = addSubview(AccessPageParts::makeExplanation(QRectF(0, titleY + 45, W, 135), introText()));
    m_okButton = addSubview(AccessPageParts::makeButton(W, m_textView->frame().bottom(), continueText(),
                                                        [this] { askPermissionsToPhotoLibrary(); }, this));
}

void AllowPhotoFolderAccessView::askPermissionsToPhotoLibrary() {
    const AuthorizationStatus status = LibraryAuthorization::authorizationStatus();
    // The asynchronous answers check this copied token, so once it is cancelled they do nothing.
    CancelToken alive = m_alive;
    if (status == AuthorizationStatus::NotDetermined) {
        // The status is read first so the dialog only appears while the question is still open.
        LibraryAuthorization::requestAuthorization([this, alive](AuthorizationStatus answer) {
            if (!alive.isCancelled()) accessAnswered(int(answer));
        });
    } else if (status == AuthorizationStatus::Authorized) {
        // Already granted: no dialog and no root change, only the notification.
        animateOut();
    } else {
        // Denied or any other status turns the page on the main queue rather than inside the
        // button's release handler.
        Dispatch::main([this, alive] {
            if (!alive.isCancelled()) showRefusedState();
        });
    }
}

void AllowPhotoFolderAccessView::accessAnswered(int status) {
    // Every answer except Authorized, denied included, leads to the refused state.
    if (AuthorizationStatus(status) != AuthorizationStatus::Authorized) {
        showRefusedState();
        return;
    }
    // The user may have chosen another folder than Pictures.
    PhotoLibrary& library = m_library ? *m_library : PhotoLibrary::shared();
    library.setRoot(LibraryAuthorization::libraryRoot());
    // Posts only; the page stays up until a listener removes it.
    animateOut();
}

void AllowPhotoFolderAccessView::showRefusedState() {
    m_refused = true;
    m_textView->setText(refusedText());
    m_okButton->setText(localizedString("Settings").toUpper());
    m_okButton->setMethodToRunWhenReleased([this](MyButton*) { showAppsSettings(); }, this);
}

void AllowPhotoFolderAccessView::showAppsSettings() {
    // On the desktop the place to change the answer is the question itself.
    LibraryAuthorization::reset();
    CancelToken alive = m_alive;
    LibraryAuthorization::requestAuthorization([this, alive](AuthorizationStatus answer) {
        if (!alive.isCancelled()) accessAnswered(int(answer));
    });
}

void AllowPhotoFolderAccessView::animateOut() {
    NotificationCenter::defaultCenter().post(notification::allowToUsePhotos);
}

} // namespace halvane
