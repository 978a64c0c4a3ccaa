/*
 * Builds the photo screen. At the top is a panel with a picture and two round buttons. Below it is
 * either a paged scroll view or, when library access is not authorized, a text and button that ask
 * again. The paged scroll view holds the camera-roll grid and the stock-image page, with captions,
 * a folder button and a selection line. scrollViewDidScroll moves and recolours the captions and
 * panel as the pages turn. showTopAtPosition pushes the panel up as the grid scrolls and stores
 * how far in a file-wide value. The darkroom, folder list and settings are added over it, and a
 * cancel token and weak pointers keep delayed callbacks off a destroyed view.
 */
#include "shell/MainView.h"

#include <QDesktopServices>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QUrl>
#include <algorithm>
#include <chrono>

#include "content/ContentConfiguration.h"
#include "content/PixabayView.h"
#include "darkroom/DarkroomToolbarView.h"
#include "darkroom/FilmToolbar.h"
#include "foundation/MyAnalytics.h"
#include "foundation/Settings.h"
#include "foundation/Util.h"
#include "layers/LayerEngine.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/photos/LibraryAuthorization.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/views/AnimationClock.h"
#include "platform/views/CollectionView.h"
#include "platform/views/Label.h"
#include "platform/views/TextView.h"
#include "shell/CameraRollFolderView.h"
#include "shell/CameraRollView.h"
#include "shell/CommercialTopImage.h"
#include "shell/MainEditorialView.h"
#include "foundation/NotificationNames.h"
#include "shell/SettingsView.h"
#include "widgets/CircleView.h"
#include "widgets/MyButton.h"
#include "widgets/ToastBarView.h"
#include "widgets/WidgetStyle.h"

namespace halvane {

namespace {

// This is the share of the top panel's push-up range in use, from 0 to 1. It is file-wide so that
// resized can restore the panel when no grid supplies an offset.
double g_topProgress = 0.0;
// This is the clock set by setNowForTesting. When it is empty, nowSeconds falls back to the system
// clock in seconds since the epoch.
std::function<double()> g_now;

double nowSeconds() {
    if (g_now) return g_now();
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

QString localizedString(const char* english) { return QString::fromStdString(localized(english)); }

// A page caption that takes one to its page when clicked; only its words
// take the click, so the folder button beside it keeps its own.
class CaptionLabel : public Label {
public:
    using Label::Label;
    std::function<void()> tapped;
    // The hit area is the text's fitted width plus 16, at full height, centred in the label. A
    // 100-wide text in a 375-wide label takes clicks only in the middle 116 points.
    bool pointInside(QPointF point) const override {
        const QSizeF text = sizeThatFits(QSizeF(width(), height()));
        QRectF area(0, 0, text.width() + 16, height());
        area.moveCenter(bounds().center());
        return area.contains(point);
    }
    void touchesEnded(const Touch& touch) override {
        // The action fires only when the touch ends over the words, so a press dragged off them
        // does nothing.
        if (tapped && pointInside(mapFromScene(touch.scenePosition))) tapped();
    }
};

// The stock-image logo's picture and its word take the same colour.
void tintLogo(MyButton* logo, const QColor& colour) {
    logo->setTintColor(colour);
    // A logo without a word label has only its picture tinted.
    if (Label* word = logo->label()) word->setTextColor(colour);
}

std::unique_ptr<MyButton> topButton(const std::string& image, QPointF centre, const QColor& tint) {
    auto button = MyButton::initWithImage(image);
    button->setTypeOfButton(MyButton::PushButton);
    button->setTintColor(tint);
    button->setCenter(centre);
    return button;
}

} // namespace

double MainView::topProgress() { return g_topProgress; }

void MainView::setNowForTesting(std::function<double()> now) { g_now = std::move(now); }

QColor MainView::lightGrey() { return QColor(170, 170, 170); }

// Buttons and their circles take opposite colours, so each picture stands out on its circle in
// both appearances.
QColor MainView::buttonTint() const { return Util::useDarkMode() ? QColor(Qt::black) : QColor(Qt::white); }

QColor MainView::circleColour() const { return Util::useDarkMode() ? QColor(Qt::white) : QColor(Qt::black); }

MainView::MainView(const QRectF& frame, std::shared_ptr<PhotoLibrary> library, ImageManager* images)
    : View(frame), m_library(library), m_images(images) {
    const double W = width();
    setBackgroundColor(WidgetStyle::almostWhite());

    // The top panel exists before either area is built, because buildPhotoArea inserts the scroll
    // view below it.
    auto top = std::make_unique<View>(QRectF(0, 0, W, topHeight()));
    top->setBackgroundColor(WidgetStyle::almostWhite());
    m_top = addSubview(std::move(top));

    if (hasUserDeclinePermissionsToPhotoLibrary())
        buildDeclinedArea();
    else
        buildPhotoArea();

    m_topImageView = m_top->addSubview(std::make_unique<CommercialTopImage>(QRectF(0, 0, W, pictureHeight())));

    // The circles first, so that they lie behind their buttons.
    const double buttonY = pictureHeight() + buttonStripHeight / 2;
    // The circles sit at one seventh and six sevenths of the width. resized tells them apart only
    // by this order.
    for (double x : {W / 7, 6 * W / 7}) {
        auto circle = std::make_unique<CircleView>(QRectF(0, 0, buttonCircleSize, buttonCircleSize));
        circle->setCenter(QPointF(x, buttonY));
        circle->setColor(circleColour());
        circle->setUserInteractionEnabled(false);
        m_top->addSubview(std::move(circle));
    }
    // With this setting on, the left button opens the settings instead of leaving for the
    // articles.
    const bool settingsInstead = Settings::getInstance().willHideEditorialAtStart();
    auto editorial = topButton(settingsInstead ? "toolbar_main_settings" : "show_editorial", QPointF(W / 7, buttonY),
                               buttonTint());
    if (settingsInstead)
        editorial->setMethodToRunWhenReleased([this](MyButton*) { showSettings(); }, this);
    else
        editorial->setMethodToRunWhenReleased([this](MyButton*) { editorialButtonPressed(); }, this);
    m_editorialButton = m_top->addSubview(std::move(editorial));
    auto camera = topButton("toolbar_main_camera", QPointF(6 * W / 7, buttonY), buttonTint());
    camera->setMethodToRunWhenReleased([this](MyButton*) { cameraButtonPressed(); }, this);
    m_cameraButton = m_top->addSubview(std::move(camera));

    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, notification::hideImageWhenEnteringDarkroom,
                       [this](const Notification&) { hideImageWhenEnteringDarkroom(); });
    center.addObserver(this, notification::closingDownCameraAndShowMainViewGraphicsNow,
                       [this](const Notification&) { closingDownCameraAndShowMainViewGraphicsNow(); });

    // Two days after the first start, a word on the stock images, once. Only
    // where they can be reached (not in place of a refused library), and not
    // when the first start's date was never stored.
    Settings& settings = Settings::getInstance();
    const double firstStart = settings.getDateWhenAppWasStartedForTheFirstTime();
    // m_scroll is null on the ask-again page, which keeps the hint away from it. A firstStart of
    // zero means the date was never stored.
    if (m_scroll && !settings.hasSeenPixabayView() && firstStart > 0 && nowSeconds() - firstStart > hintAfterSeconds) {
        // The callback holds a copy of the token, which the destructor cancels. A timer that fires
        // after destruction therefore returns without touching this.
        CancelToken alive = m_alive;
        m_hintTimer = AnimationClock::current().after(hintDelaySeconds, [this, alive] {
            if (alive.isCancelled()) return;
            // The id is cleared first, so removeToastBar and the destructor do not cancel a timer
            // that has already fired.
            m_hintTimer = 0;
            showToastBarForPixabayView();
        });
    }
}

MainView::~MainView() {
    m_alive.cancel();
    NotificationCenter::defaultCenter().removeObserver(this);
    if (m_hintTimer) AnimationClock::current().cancel(m_hintTimer);
    // Detaching the delegate stops the scroll view from calling scrollViewDidScroll on a view
    // being destroyed.
    if (m_scroll) m_scroll->setDelegate(nullptr);
}

bool MainView::hasUserDeclinePermissionsToPhotoLibrary() const {
    // Every status but Authorized, including never asked, gets the ask-again page.
    return LibraryAuthorization::authorizationStatus() != AuthorizationStatus::Authorized;
}

// ---------------------------------------------------------------- building

void MainView::buildPhotoArea() {
    const double W = width();
    const double H = height();
    const double inset = Util::adjustForiPhoneX();

    // The content is two widths wide and pages. Offset 0 shows the grid, and offset W shows the
    // stock-image page.
    auto scroll = std::make_unique<ScrollView>(bounds());
    scroll->setContentSize(QSizeF(2 * W, H));
    scroll->setPagingEnabled(true);
    scroll->setShowsHorizontalScrollIndicator(false);
    scroll->setShowsVerticalScrollIndicator(false);
    scroll->setBackgroundColor(Qt::transparent);
    m_scroll = scroll.release();
    // It goes below the top panel, so the panel stays in front of both pages as they move.
    insertSubviewBelow(m_scroll, m_top);

    // The grid leaves 60 points plus the inset at the top and 60 plus the inset at the bottom. In
    // a 700-high view with no inset, it starts at y 60 and is 580 high.
    auto grid = std::make_unique<CameraRollView>(QRectF(0, inset + 60, W, H - 2 * inset - 120), m_library, m_images);
    grid->setAlpha(0);
    grid->setParent(this);
    grid->setMainTopHeight(topHeight());
    m_cameraRollView = m_scroll->addSubview(std::move(grid));
    m_cameraRollView->startWithADefaultFolder();

    auto stock = std::make_unique<PixabayView>(QRectF(W, 0, W, H));
    stock->setParent(static_cast<PixabayViewParent*>(this));
    m_pixabayView = m_scroll->addSubview(std::move(stock));
    m_pixabayView->initGraphics();

    // Captions are 45 high and centred 22.5 above the bottom inset, so their lower edge meets the
    // inset.
    const double captionY = H - inset - 22.5;
    auto circle = std::make_unique<CircleView>(QRectF(0, 0, folderCircleSize, folderCircleSize));
    circle->setCenter(QPointF(W / 5, captionY));
    circle->setColor(circleColour());
    auto folder = MyButton::initWithImage("toolbar_main_folder");
    folder->setTypeOfButton(MyButton::PushButton);
    folder->setTintColor(buttonTint());
    // The folder button is centred in its circle's own coordinates, so it moves with the circle.
    folder->setCenter(QPointF(folderCircleSize / 2, folderCircleSize / 2));
    folder->setMethodToRunWhenReleased([this](MyButton*) { folderButtonPressed(); }, this);
    m_folderButton = circle->addSubview(std::move(folder));
    m_circleFolder = addSubview(std::move(circle));

    auto label = std::make_unique<CaptionLabel>(QRectF(0, 0, W, 45));
    // Clicking the caption's words turns back to the grid page.
    label->tapped = [this] { showPage(0); };
    label->setUserInteractionEnabled(true);
    label->setCenter(QPointF(W / 2, captionY));
    label->setFont(WidgetStyle::fontWithName("HelveticaNeue-Medium", 16));
    label->setTextColor(WidgetStyle::almostBlack());
    label->setAlignment(Qt::AlignCenter);
    label->setText(localizedString("My Photos"));
    m_photoLabel = addSubview(std::move(label));

    auto logo = MyButton::initWithImage("pixabaylogo");
    logo->setCenter(QPointF(3 * W / 4, captionY));
    logo->setTypeOfButton(MyButton::PushButton);
    // The word beside the picture, in the language of the texts.
    logo->setFont(WidgetStyle::fontWithName("Roboto-Medium", 16), localizedString("Free photos"));
    // The word starts 34 points in, beside the picture, and fills the rest of the button.
    logo->label()->setFrame(QRectF(34, 0, logo->width() - 34, logo->height()));
    tintLogo(logo.get(), lightGrey());
    logo->setMethodToRunWhenReleased([this](MyButton*) { pixabayLogoPressed(); }, this);
    // Our logo drawing, with its word, is wider than the caption's quarter
    // width allows: drawn smaller, it keeps clear of the caption on both pages.
    logo->setViewTransform(ViewTransform::scaled(logoScale));
    m_pixabayLogo = addSubview(std::move(logo));

    auto line = std::make_unique<View>(QRectF(0, 0, W / 5, 2));
    // The 2-high line sits 11.25 below the captions' centre line, moved up by half its thickness.
    line->setCenter(QPointF(W / 2, captionY + 11.25 - 1));
    line->setBackgroundColor(WidgetStyle::almostBlack());
    line->setUserInteractionEnabled(false);
    m_selectedViewLine = addSubview(std::move(line));

    // Told only now, so that the first offset call finds every part in place.
    m_scroll->setDelegate(this);
    // This first offset call runs the page layout, so the captions start tinted for the grid page.
    m_scroll->setContentOffset(QPointF(0, 0));
}

void MainView::buildDeclinedArea() {
    const double W = width();
    const double H = height();
    // The ask-again text is centred in the space between the top picture and the bottom of the
    // view.
    const double centreY = (pictureHeight() + H) / 2;
    auto text = std::make_unique<TextView>(QRectF(0, 0, W, 135));
    text->setCenter(QPointF(W / 2, centreY));
    text->setFont(WidgetStyle::fontWithName("HelveticaNeue-Thin", 20));
    text->setTextColor(WidgetStyle::almostBlack());
    text->setAlignment(Qt::AlignHCenter);
    text->setBackgroundColor(Qt::transparent);
    text->setEditable(false);
    text->setSelectable(false);
    text->setUserInteractionEnabled(false);
    text->setShowsVerticalScrollIndicator(false);
    text->setText(localizedString("Press Settings below and\nallow Halvane to use\nyour photo library."));
    m_declinedText = addSubview(std::move(text));

    auto button = std::make_unique<MyButton>(QRectF(0, 0, W / 2, 45));
    // The button's centre is 45 below the lower edge of the 135-high text.
    button->setCenter(QPointF(W / 2, centreY + 135.0 / 2 + 45));
    button->setTypeOfButton(136);
    button->setFont(WidgetStyle::fontWithName("HelveticaNeue-Thin", 20), localizedString("Settings").toUpper());
    button->setTextAlignment(Qt::AlignCenter);
    button->setTextColor(WidgetStyle::almostWhite());
    button->setBackgroundColor(WidgetStyle::almostBlack());
    button->setCornerRadius(22.5);
    button->setMethodToRunWhenReleased([this](MyButton*) { showAppsSettings(); }, this);
    m_declinedButton = addSubview(std::move(button));
}

void MainView::removeDeclinedArea() {
    if (m_declinedText) m_declinedText->removeFromSuperview();
    if (m_declinedButton) m_declinedButton->removeFromSuperview();
    // Clearing these stops resized from laying out parts that are gone.
    m_declinedText = nullptr;
    m_declinedButton = nullptr;
}

void MainView::showAppsSettings() {
    // On the desktop the place to change the answer is the question itself.
    LibraryAuthorization::reset();
    CancelToken alive = m_alive;
    LibraryAuthorization::requestAuthorization([this, alive](AuthorizationStatus status) {
        // The answer may arrive after this view is gone or after the photo area was built, and
        // then it is ignored. A refusal keeps the ask-again page.
        if (alive.isCancelled() || status != AuthorizationStatus::Authorized || m_scroll) return;
        // Without an injected library, the shared one is pointed at the granted root before the
        // grid is built on it.
        PhotoLibrary& library = m_library ? *m_library : PhotoLibrary::shared();
        library.setRoot(LibraryAuthorization::libraryRoot());
        removeDeclinedArea();
        buildPhotoArea();
    });
}

double MainView::pictureHeight() const { return CameraRollView::topPictureHeight(width(), Util::getScreenHeight()); }

// ---------------------------------------------------------------- a new window size

void MainView::resized(QSizeF old) {
    View::resized(old); // the darkroom and the folder list over the main screen
    const double W = width();
    const double H = height();
    const double inset = Util::adjustForiPhoneX();
    // The page is read against the old width before anything moves. An offset at or past half the
    // old width means the stock page was shown.
    const int page = m_scroll && m_scroll->contentOffset().x() >= old.width() / 2 ? 1 : 0;

    // The top panel follows the grid's offset (which the grid, laid out
    // next, moves on if its top photograph lies elsewhere now); without a
    // grid it keeps how far it was pushed up.
    const double progress = g_topProgress;
    m_top->setBounds(QRectF(0, 0, W, topHeight()));
    m_top->setCenter(QPointF(W / 2, topHeight() / 2));
    m_topImageView->setFrame(QRectF(0, 0, W, pictureHeight()));
    const double buttonY = pictureHeight() + buttonStripHeight / 2;
    // The circles are told apart only by order: the first one found goes left and any later one
    // goes right.
    int circle = 0;
    for (View* part : m_top->subviews())
        if (qobject_cast<CircleView*>(part)) part->setCenter(QPointF(circle++ == 0 ? W / 7 : 6 * W / 7, buttonY));
    m_editorialButton->setCenter(QPointF(W / 7, buttonY));
    m_cameraButton->setCenter(QPointF(6 * W / 7, buttonY));
    // The panel can be pushed up by its height less the inset and the button strip, so the strip
    // stays in sight.
    const double range = topHeight() - inset - buttonStripHeight;
    // With a grid, the panel follows the grid's scroll offset. Otherwise the stored progress is
    // scaled to the new range: 0.5 over a 200-point range pushes it up 100.
    if (m_cameraRollView) showTopAtPosition(m_cameraRollView->negativeCollectionView()->contentOffset().y());
    else showTopAtPosition(progress * std::max(0.0, range));

    if (m_declinedText) {
        const double centreY = (pictureHeight() + H) / 2;
        m_declinedText->setBounds(QRectF(0, 0, W, 135));
        m_declinedText->setCenter(QPointF(W / 2, centreY));
        if (m_declinedButton) {
            m_declinedButton->setBounds(QRectF(0, 0, W / 2, 45));
            m_declinedButton->setCenter(QPointF(W / 2, centreY + 135.0 / 2 + 45));
        }
    }
    // What follows belongs to the paged area, which the ask-again page lacks.
    if (!m_scroll) return;
    m_scroll->setContentSize(QSizeF(2 * W, H));
    if (m_cameraRollView) {
        m_cameraRollView->setFrame(QRectF(0, inset + 60, W, H - 2 * inset - 120));
        m_cameraRollView->setMainTopHeight(topHeight());
    }
    if (m_pixabayView) m_pixabayView->setFrame(QRectF(W, 0, W, H));
    const double captionY = H - inset - 22.5;
    if (m_photoLabel) {
        m_photoLabel->setBounds(QRectF(0, 0, W, 45));
        m_photoLabel->setCenter(QPointF(W / 2, captionY));
    }
    if (m_pixabayLogo) m_pixabayLogo->setCenter(QPointF(3 * W / 4, captionY));
    if (m_selectedViewLine) {
        m_selectedViewLine->setBounds(QRectF(0, 0, W / 5, 2));
        m_selectedViewLine->setCenter(QPointF(W / 2, captionY + 11.25 - 1));
    }
    // The page shown stays; what follows the pages' offset is placed by it.
    m_scroll->setContentOffset(QPointF(page * W, 0));
    // This is called directly so that the parts following the pages' offset are placed for the new
    // width.
    scrollViewDidScroll(*m_scroll);
}

// ---------------------------------------------------------------- the top panel

void MainView::showTopAtPosition(double offsetY) {
    const double inset = Util::adjustForiPhoneX();
    const double range = topHeight() - inset - buttonStripHeight;
    // A range of zero or less leaves the panel as it is, which also keeps the division below from
    // dividing by zero.
    if (range <= 0) return;
    const double c = std::clamp(offsetY, 0.0, range);
    // With a range of 200 and an offset of 50, progress is 0.25. The panel then moves up 50 and
    // the picture up a quarter of the inset.
    g_topProgress = c / range;
    m_top->setCenter(QPointF(m_top->center().x(), topHeight() / 2 - c));
    m_topImageView->setCenter(
        QPointF(m_topImageView->center().x(), pictureHeight() / 2 - inset * g_topProgress));
}

bool MainView::scrollWheel(const WheelInput& input) {
    // Over the top picture (not a scroll view) the wheel still moves the photographs.
    if (m_darkroomView || !m_scroll || !m_cameraRollView || m_scroll->contentOffset().x() > 0) return false;
    if (CollectionView* grid = m_cameraRollView->negativeCollectionView()) return grid->scrollWheel(input);
    return false;
}

// ---------------------------------------------------------------- the two pages

void MainView::scrollViewDidScroll(ScrollView& view) {
    // Only the pages' own scroll view is followed.
    if (&view != m_scroll.data()) return;
    const double W = width();
    const double H = height();
    const double inset = Util::adjustForiPhoneX();
    // a is the page position, from 0 on the grid to 1 on the stock page.
    const double a = std::clamp(view.contentOffset().x() / W, 0.0, 1.0);
    // Back on the photographs: the stock page's downloads stop.
    if (a == 0 && m_pixabayView) m_pixabayView->leave();
    // An offset that clamps to 0 but is not at the origin, such as one dragged left of it or moved
    // vertically, is snapped back, and nothing else is moved on this call.
    if (a == 0 && view.contentOffset() != QPointF(0, 0)) {
        view.setContentOffset(QPointF(0, 0));
        return;
    }
    // The top panel slides left with the pages and is a full width out at a = 1.
    m_top->setCenter(QPointF(W / 2 - a * W, m_top->center().y()));
    if (m_circleFolder)
        m_circleFolder->setCenter(QPointF(W / 5, H - inset - 22.5 + a * (inset + m_circleFolder->height())));
    // Both captions shift left by a quarter width. At a = 1 the logo stands at the centre, where
    // the photo caption was.
    if (m_photoLabel) m_photoLabel->setCenter(QPointF(W / 2 - a * W / 4, m_photoLabel->center().y()));
    if (m_pixabayLogo) m_pixabayLogo->setCenter(QPointF(3 * W / 4 - a * W / 4, m_pixabayLogo->center().y()));
    // The free photos load as soon as the pages leave the photographs, by
    // whatever input, however far the first step goes.
    const bool away = a > 0;
    // The load starts only on the step from a = 0 to a > 0. m_awayFromPhotos keeps the last state
    // so the load is not repeated on every step.
    if (away && !m_awayFromPhotos && m_pixabayView) m_pixabayView->parseInitialEditorialImages();
    m_awayFromPhotos = away;
    // Between 0.3 and 0.7 the colours keep whatever the last end set, so they switch once on each
    // crossing.
    if (a < 0.3) {
        if (m_photoLabel) m_photoLabel->setTextColor(WidgetStyle::almostBlack());
        if (m_pixabayLogo) tintLogo(m_pixabayLogo, lightGrey());
    } else if (a > 0.7) {
        if (m_pixabayLogo) tintLogo(m_pixabayLogo, WidgetStyle::almostBlack());
        if (m_photoLabel) m_photoLabel->setTextColor(lightGrey());
    }
    // Arriving fully on the stock page counts as having seen it, which keeps the hint from
    // appearing on later starts.
    if (a == 1.0) Settings::getInstance().setHasSeenPixabayView();
}

int MainView::currentPage() const {
    if (!m_scroll || width() <= 0) return 0;
    // Half the width divides the pages. With W = 400, offsets from 200 on are page 1.
    return m_scroll->contentOffset().x() >= width() / 2 ? 1 : 0;
}

void MainView::showPage(int page) {
    if (!m_scroll || m_darkroomView) return;
    // Any positive page number means the stock page, and the move is animated.
    m_scroll->setContentOffset(QPointF(page > 0 ? width() : 0.0, 0.0), true);
}

void MainView::pixabayLogoPressed() {
    if (!m_pixabayLogo) return;
    // The caption takes one to its page; arrived, it opens the service's site.
    if (m_pixabayLogo->center().x() > width() / 2 + 10) {
        showPage(1);
        return;
    }
    const std::string site = ContentConfiguration::load().pixabayBaseAddress();
    if (site.empty()) {
        Log::message("The stock-image service's address is not configured: its site cannot be opened");
        return;
    }
    QDesktopServices::openUrl(QUrl(QString::fromStdString(site) + QLatin1Char('/')));
}

// ---------------------------------------------------------------- buttons

void MainView::folderButtonPressed() {
    // Only one folder list is open at a time.
    if (m_cameraRollFolderView) return;
    auto list = std::make_unique<CameraRollFolderView>(bounds(), m_library, m_images);
    list->setCenter(QPointF(width() / 2, 1.5 * height()));
    list->setParent(this);
    m_cameraRollFolderView = addSubview(std::move(list));
    CameraRollFolderView* shown = m_cameraRollFolderView;
    // The list starts 1.5 heights down and slides up to fill the view.
    View::animate(slideSeconds, [shown] { shown->setCenter(QPointF(shown->center().x(), shown->height() / 2)); });
}

void MainView::changeFolderInCameraRoll(const std::vector<PhotoAsset>& fetch, const PhotoAlbum& album) {
    // The member is cleared at once so another list can open during the slide-out. The weak copy
    // lets the completion skip a list already destroyed.
    if (QPointer<CameraRollFolderView> list = m_cameraRollFolderView) {
        m_cameraRollFolderView = nullptr;
        View::animate(slideSeconds, [list] { list->setCenter(QPointF(list->center().x(), 0.75 * list->height())); },
                      [list](bool) {
                          if (list) list->removeFromSuperview();
                      });
    }
    if (m_cameraRollView) m_cameraRollView->changeFolderInCameraRoll(fetch, album);
    // The caption says which album the grid holds.
    if (m_photoLabel)
        m_photoLabel->setText(album.subtype() == PhotoAlbum::Subtype::AllPhotos
                                  ? localizedString("My Photos")
                                  : localizedString(album.localizedTitle().c_str()));
}

void MainView::cameraButtonPressed() { NotificationCenter::defaultCenter().post(notification::startTheCamera); }

void MainView::editorialButtonPressed() {
    // m_leaving stops a second press or Escape from starting another slide, and it takes this
    // screen out of isInFrontOverArticles.
    if (m_leaving) return;
    m_leaving = true;
    QPointer<MainView> self(this);
    // The screen slides down out of sight and then removes itself. The weak pointer skips the
    // removal if the view was destroyed first.
    View::animate(slideSeconds, [this] { setCenter(QPointF(center().x(), 1.5 * height())); },
                  [self](bool) {
                      if (self) self->removeFromSuperview();
                  });
}

void MainView::showSettings() {
    auto settings = std::make_unique<SettingsView>(SettingsView::styleForCurrentAppearance(), bounds());
    SettingsView* added = addSubview(std::move(settings));
    added->addGraphics();
}

bool MainView::isInFrontOverArticles() const {
    // Keys its darkroom or album list leave are not for the screen behind them.
    return !m_leaving && !m_darkroomView && !m_cameraRollFolderView && qobject_cast<MainEditorialView*>(superview());
}

bool MainView::keyPressed(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && isInFrontOverArticles()) {
        editorialButtonPressed();
        return true;
    }
    // Ctrl+arrows turn the pages (plain arrows move in the grid).
    const bool ctrl = (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    if (ctrl && !m_darkroomView && !m_cameraRollFolderView && m_scroll &&
        (event->key() == Qt::Key_Right || event->key() == Qt::Key_Left)) {
        showPage(event->key() == Qt::Key_Right ? 1 : 0);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- the hint

void MainView::showToastBarForPixabayView() {
    // The hint is marked seen when it is shown, so it appears at most once.
    Settings::getInstance().setHasSeenPixabayView();
    const double W = width();
    auto toast = std::make_unique<ToastBarView>(QRectF(0, 0, W - 45, 90));
    // The toast is centred in the part of the top panel above the button strip.
    toast->setCenter(QPointF(W / 2, (topHeight() - buttonStripHeight) / 2));
    toast->setTitle(localizedString("Don't you have any cool photos?"),
                    localizedString("Swipe to the left and use images from Pixabay, for free"));
    ToastBarView* shown = m_top->addSubview(std::move(toast));
    shown->animateIn();
}

void MainView::removeToastBar() {
    // A pending hint is cancelled so its toast cannot appear once the darkroom has started.
    if (m_hintTimer) AnimationClock::current().cancel(m_hintTimer);
    m_hintTimer = 0;
    const std::vector<View*> children = m_top->subviews();
    for (View* child : children)
        if (auto* toast = qobject_cast<ToastBarView*>(child)) toast->animateOut();
}

// ---------------------------------------------------------------- the darkroom

double MainView::darkroomToolbarHeight() const { return DarkroomToolbarView::getToolbarHeight(); }

double MainView::filmToolbarHeight() const { return FilmToolbar::getFilmToolbarHeight(); }

void MainView::setBottomAlpha(double alpha) {
    m_top->setAlpha(alpha);
    if (m_circleFolder) m_circleFolder->setAlpha(alpha);
    if (m_photoLabel) m_photoLabel->setAlpha(alpha);
    if (m_pixabayLogo) m_pixabayLogo->setAlpha(alpha);
    if (m_selectedViewLine) m_selectedViewLine->setAlpha(alpha);
}

void MainView::setPhotoAreaAlpha(double alpha) {
    if (m_cameraRollView) m_cameraRollView->setAlpha(alpha);
    if (m_pixabayView) m_pixabayView->setAlpha(alpha);
    if (m_scroll) m_scroll->setAlpha(alpha);
}

void MainView::showDarkroomWithoutImage() {
    removeToastBar();
    // The faded parts go out even when a darkroom already exists.
    setBottomAlpha(0);
    if (m_darkroomView) return;
    auto darkroom = std::make_unique<DarkroomView>(bounds());
    darkroom->setParent(this);
    if (m_library) darkroom->setPhotoLibrary(m_library);
    // Below the photographs: the flying picture stays in front until the
    // darkroom shows it.
    DarkroomView* raw = darkroom.release();
    // On the ask-again page there is no scroll view, so the darkroom goes below the top panel
    // instead.
    if (m_scroll)
        insertSubviewBelow(raw, m_scroll);
    else
        insertSubviewBelow(raw, m_top);
    m_darkroomView = raw;
}

void MainView::startDevelopImage(const BitmapRef& image, const std::optional<PhotoAsset>& asset) {
    MyAnalytics::logEvent("START_DARKROOM_FROM_MAIN");
    // A darkroom is created on demand when none was prepared.
    if (!m_darkroomView) showDarkroomWithoutImage();
    m_darkroomView->addImageToDarkroom(image, asset);
    m_darkroomView->showImage();
}

void MainView::hideImageWhenEnteringDarkroom() {
    // Another screen's darkroom (a photograph opened from a file) is not ours to answer.
    if (!m_darkroomView) return;
    setPhotoAreaAlpha(0);
    if (m_cameraRollView) m_cameraRollView->restoreViewAfterSelectedImageHasBeenSelected();
    if (m_pixabayView) m_pixabayView->restoreViewAfterSelectedImageHasBeenSelected();
}

void MainView::exitDarkroomAndShowPhotoAlbum() {
    // Leaving the darkroom removes it and undoes both fades made on entering.
    if (m_darkroomView) m_darkroomView->removeFromSuperview();
    m_darkroomView = nullptr;
    setBottomAlpha(1);
    setPhotoAreaAlpha(1);
}

void MainView::closingDownCameraAndShowMainViewGraphicsNow() {
    // Only the fades are undone here, and any darkroom stays.
    setBottomAlpha(1);
    setPhotoAreaAlpha(1);
}

} // namespace halvane
