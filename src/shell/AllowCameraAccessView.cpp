/*
 * Runs the camera permission page: the constructor lays out a top picture, the explanation text
 * and its button, plus a back button, and opens straight in the refused state when camera access
 * was denied before. Continue records the answer as granted, posts allowToUseCamera and fades the
 * page out; in the refused state the same button first resets the stored answer and then grants
 * it. Back fades out without an answer. Both exits go through fadeOutAndRemove, whose m_leaving
 * flag makes every later exit a no-op.
 */
#include "shell/AllowCameraAccessView.h"

#include <QPointer>

#include "foundation/Util.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/photos/CameraAuthorization.h"
#include "platform/views/ImageView.h"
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

QString AllowCameraAccessView::introText() { return localizedString("In order to use your camera,\nyou need to allow access to it."); }

QString AllowCameraAccessView::refusedText() {
    return localizedString("Press Settings below and\nallow Halvane to use\nyour camera.");
}

AllowCameraAccessView::AllowCameraAccessView(const QRectF& frame) : View(frame) {
    const double W = width();
    const double H = height();
    setBackgroundColor(Qt::white);

    auto picture = std::make_unique<ImageView>(WidgetImages::imageNamed("allow_camera_top"));
    // Centring at half the picture's own height puts its top edge at 0.
    picture->setCenter(QPointF(W / 2, picture->height() / 2));
    picture->setUserInteractionEnabled(false);
    m_picture = addSubview(std::move(picture));
    const double pictureHeight = m_picture->height();

    // The text's bottom sits halfway down the space under the picture: with H 800 and a picture
    // 300 high, the frame starts at 300 + 250 - 90 = 460 and ends at 550.
    m_textView = addSubview(AccessPageParts::makeExplanation(
        QRectF(0, pictureHeight + (H - pictureHeight) / 2 - 90, W, 90), introText()));
    m_okButton = addSubview(AccessPageParts::makeButton(W, m_textView->frame().bottom(), localizedString("Continue"),
                                                        [this] { askPermissionsToCamera(); }, this));

    auto back = MyButton::initWithImage("toolbar_back");
    back->setTypeOfButton(2);
    back->setTintColor(Qt::black);
    back->setCenter(QPointF(W / 2, H - Util::adjustForiPhoneX() - 30));
    back->setMethodToRunWhenReleased([this](MyButton*) { backButtonPressed(); }, this);
    m_backButton = addSubview(std::move(back));

    // Only Denied switches state here; any other status keeps the intro text and Continue.
    if (CameraAuthorization::authorizationStatus() == AuthorizationStatus::Denied) showRefusedState();
}

AllowCameraAccessView::~AllowCameraAccessView() { m_alive.cancel(); }

void AllowCameraAccessView::askPermissionsToCamera() {
    // On the desktop this page is the question: its button is the answer, so
    // no second dialog asks the same again.
    CameraAuthorization::setAnswer(true);
    // Continue is the answer itself, so the page leaves at once with access granted.
    animateOut();
}

void AllowCameraAccessView::showRefusedState() {
    m_refused = true;
    m_textView->setText(refusedText());
    m_okButton->setText(localizedString("Settings").toUpper());
    // Rebinding replaces Continue's handler, so from here the button goes through
    // showAppsSettings.
    m_okButton->setMethodToRunWhenReleased([this](MyButton*) { showAppsSettings(); }, this);
}

void AllowCameraAccessView::showAppsSettings() {
    // The desktop's place to change the answer is the access question itself.
    CameraAuthorization::reset();
    askPermissionsToCamera();
}

void AllowCameraAccessView::animateOut() {
    // Checked before posting, so a second press during the fade cannot post allowToUseCamera
    // twice.
    if (m_leaving) return;
    NotificationCenter::defaultCenter().post(notification::allowToUseCamera);
    fadeOutAndRemove();
}

void AllowCameraAccessView::backButtonPressed() { fadeOutAndRemove(); }

void AllowCameraAccessView::fadeOutAndRemove() {
    if (m_leaving) return;
    m_leaving = true;
    // The view may be removed and deleted before the fade ends, so the completion reaches it only
    // through a guarded pointer.
    QPointer<AllowCameraAccessView> self(this);
    View::animate(fadeSeconds, [this] { setAlpha(0); }, [self](bool) {
        if (self) self->removeFromSuperview();
    });
}

} // namespace halvane
