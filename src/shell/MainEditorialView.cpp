/*
 * Builds the article start screen: an article list over the whole bounds and a toolbar pinned to
 * the bottom edge. Notifications then drive it. They show or hide the toolbar, open the settings
 * and show the start page. showNormalStartPage either adds the photo access page, when access was
 * never asked for, or slides the photo screen up. showCameraRoll answers that page's grant by
 * sliding the photo screen up and removing the page once the slide ends. The constructor's
 * observers capture this, so the destructor removes them.
 */
#include "shell/MainEditorialView.h"

#include <any>

#include "content/EditorialSelectorView.h"
#include "content/EditorialToolbar.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/photos/LibraryAuthorization.h"
#include "shell/AllowPhotoFolderAccessView.h"
#include "shell/MainView.h"
#include "foundation/NotificationNames.h"
#include "shell/SettingsView.h"

namespace halvane {

MainEditorialView::MainEditorialView(const QRectF& frame, EditorialManager* manager, std::shared_ptr<PhotoLibrary> library,
                                     ImageManager* images)
    : View(frame), m_library(library), m_images(images) {
    const double W = width();
    const double H = height();
    m_editorialView = addSubview(std::make_unique<EditorialSelectorView>(bounds(), manager));
    const double barHeight = EditorialToolbar::getHeight();
    m_toolbar = addSubview(std::make_unique<EditorialToolbar>(QRectF(0, H - barHeight, W, barHeight)));

    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, notification::showOrHideMainToolbar, [this](const Notification& n) {
        // The payload must hold a bool. Any other type is logged and ignored, and the toolbar
        // stays where it is.
        if (const bool* show = std::any_cast<bool>(&n.object))
            showOrHideMainToolbar(*show);
        else
            Log::message("showOrHideMainToolbar without a yes or no");
    });
    center.addObserver(this, notification::showSettings, [this](const Notification&) { showSettings(); });
    center.addObserver(this, notification::showNormalStartPage,
                       [this](const Notification&) { showNormalStartPage(); });
    center.addObserver(this, notification::allowToUsePhotos, [this](const Notification&) { showCameraRoll(); });
}

// Removing the observers stops later notifications from calling into a destroyed view.
MainEditorialView::~MainEditorialView() { NotificationCenter::defaultCenter().removeObserver(this); }

bool MainEditorialView::hasUserBeenAskedTogivePermissionsToPhotoLibrary() const {
    return LibraryAuthorization::authorizationStatus() != AuthorizationStatus::NotDetermined;
}

void MainEditorialView::showOrHideMainToolbar(bool show) {
    const double H = height();
    const double barHeight = m_toolbar->height();
    // When shown, the bar's centre is half its height above the bottom. When hidden, it is a full
    // height below the bottom. With H = 600 and a 50-high bar, the centre moves between 575 and
    // 650.
    View::animate(slideSeconds, [&] {
        m_toolbar->setCenter(QPointF(m_toolbar->center().x(), show ? H - barHeight / 2 : H + barHeight));
    });
}

void MainEditorialView::resized(QSizeF old) {
    View::resized(old); // the list, the photo screen, the settings and the access page
    // The toolbar stays along the bottom, or out of sight below it while an article is open.
    const double barHeight = m_toolbar->height();
    // This is read against the old height. The centre lies below the old bottom only when the bar
    // was slid away.
    const bool away = m_toolbar->center().y() > old.height();
    m_toolbar->setBounds(QRectF(0, 0, width(), barHeight));
    m_toolbar->setCenter(QPointF(width() / 2, away ? height() + barHeight : height() - barHeight / 2));
}

void MainEditorialView::showSettings() {
    SettingsView* added =
        addSubview(std::make_unique<SettingsView>(SettingsView::styleForCurrentAppearance(), bounds()));
    added->addGraphics();
}

void MainEditorialView::slideUpMainView(std::function<void()> done) {
    auto screen = std::make_unique<MainView>(bounds(), m_library, m_images);
    // The photo screen starts one full height below, centred at 1.5 × height, and slides to the
    // middle.
    screen->setCenter(QPointF(width() / 2, 1.5 * height()));
    m_mainView = addSubview(std::move(screen));
    MainView* shown = m_mainView;
    // done runs only after the slide ends, whatever the animation reports.
    View::animate(slideSeconds, [this, shown] { shown->setCenter(QPointF(width() / 2, height() / 2)); },
                  [done = std::move(done)](bool) {
                      if (done) done();
                  });
}

void MainEditorialView::showNormalStartPage() {
    // The photo screen is up (or on its way) already.
    if (m_mainView || m_accessView) return;
    // Once access has been answered, granted or not, the photo screen slides up at once. The photo
    // screen builds its own ask-again page when access is not authorized.
    if (!hasUserBeenAskedTogivePermissionsToPhotoLibrary()) {
        m_accessView = addSubview(std::make_unique<AllowPhotoFolderAccessView>(bounds(), m_library));
        return;
    }
    slideUpMainView({});
}

void MainEditorialView::showCameraRoll() {
    // Only our own access page's answer: nothing else here asked for it.
    if (!m_accessView || m_mainView) return;
    // The page is held weakly. If it is destroyed before the slide ends, the completion skips it.
    QPointer<AllowPhotoFolderAccessView> page = m_accessView;
    slideUpMainView([this, page, guard = QPointer<MainEditorialView>(this)] {
        if (page) page->removeFromSuperview();
        // m_accessView is cleared only while this view still exists and the member still points at
        // the page this slide was for.
        if (guard && m_accessView == page) m_accessView = nullptr;
    });
}

} // namespace halvane
