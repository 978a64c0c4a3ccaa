/*
 * Shows the film group cards in a scrolling panel. Picking a card slides the panel down out of
 * view and then slides in, from the right, a FilmToolbar for that card's package. Only one strip
 * is held at a time, through a QPointer, and removeFilmToolbarAndShowUsSelfAgain slides it out and
 * brings the panel back. The Favorites card shows only while some film is a favourite; this is
 * kept current through the filmHasChangedFavorite notification, from which the destructor
 * unsubscribes. The toolbar also restores a saved package and scroll position, and passes requests
 * for the film controls to its picker parent.
 */
#include "darkroom/FilmGroupToolbar.h"
#include "foundation/NotificationNames.h"

#include "darkroom/FilmToolbar.h"
#include "film/FilmEngine.h"
#include "foundation/Util.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/views/Label.h"
#include "platform/views/ScrollView.h"
#include "widgets/MyButton.h"
#include "widgets/WidgetImages.h"
#include "widgets/WidgetStyle.h"

#include <algorithm>

namespace halvane {

namespace {


// One card: its image name, the package name stored as the button's metadata, and the localisation
// key of its caption.
struct Group {
    const char* image;
    const char* package;
    const char* caption; // localisable
};
// The layout treats index 0 as the card that can be hidden, and the last card's right edge sets
// the row's content width.
constexpr std::array<Group, 6> groups {{
    {"select_favorite", "Favorite", "Favorites"},
    {"select_color", "Color", "Color"},
    {"select_slide", "Slide", "Slide"},
    {"select_bw", "Bw", "B&W"},
    {"select_instant", "Instant", "Instant"},
    {"select_infrared", "Infrared", "Infrared"},
}};

// The group's name on its card, in the card's own dark ink in both modes
// (the card is light in both), where the drawing leaves room for it.
void addCaption(MyButton* button, const char* caption)
{
    auto label = std::make_unique<Label>(QRectF(2, 0, button->width() - 4, 12));
    // The caption sits at 66/77 of the card's height, so 66 on a 77-high card.
    label->setCenter({button->width() / 2, button->height() * 66.0 / 77.0});
    label->setFont(WidgetStyle::fontWithName("Roboto-Bold", 8));
    label->setAlignment(Qt::AlignCenter);
    label->setTextColor(WidgetStyle::colorFromHexString("#282326"));
    label->setBackgroundColor(Qt::transparent);
    label->setUserInteractionEnabled(false);
    label->setText(QString::fromStdString(localized(caption)).toUpper());
    button->addSubview(std::move(label));
}

bool anyFavorite()
{
    const auto& films = FilmEngine::getInstance().getAllFilms();
    // Null entries are skipped; an empty list counts as no favourites.
    return std::any_of(films.begin(), films.end(), [](const FilmRef& film) { return film && film->getFavorite(); });
}

} // namespace

void styleFilmPickerPanel(View* panel)
{
    panel->setBackgroundColor(WidgetStyle::almostWhite());
    // Dark mode gets only the background colour; the light panel look is applied in light mode
    // alone.
    if (Util::useDarkMode())
        return;
    WidgetStyle::applyLightPanelLook(*panel);
}

FilmGroupToolbar::FilmGroupToolbar(const QRectF& frame)
    : View(frame)
{
    createMainFilmGroups();
}

void FilmGroupToolbar::resized(QSizeF old)
{
    const double w = width();
    m_toolbar->setBounds(QRectF(0, 0, w, m_toolbar->height()));
    m_toolbar->setCenter({w / 2, m_toolbar->center().y()});
    if (m_filmToolbar) {
        // Shown in the middle, or waiting off the right edge.
        const bool waiting = m_filmToolbar->center().x() > old.width() / 2 + 1;
        m_filmToolbar->setBounds(QRectF(0, 0, w, m_filmToolbar->height()));
        m_filmToolbar->setCenter({waiting ? w + w / 2 : w / 2, m_filmToolbar->center().y()});
    }
}

FilmGroupToolbar::~FilmGroupToolbar()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

int FilmGroupToolbar::getToolbarHeight()
{
    const QImage picture = WidgetImages::imageNamed("select_color");
    // The height is in device-independent points: a 154-pixel image at ratio 2 gives 77, so 97. A
    // missing image gives 20.
    const double height = picture.isNull() ? 0.0 : picture.height() / picture.devicePixelRatio();
    return int(height + 20);
}

void FilmGroupToolbar::createMainFilmGroups()
{
    auto panel = std::make_unique<View>(bounds());
    styleFilmPickerPanel(panel.get());
    m_toolbar = addSubview(std::move(panel));

    auto scroll = std::make_unique<FilmStripScrollView>(m_toolbar->bounds());
    scroll->setShowsHorizontalScrollIndicator(false);
    scroll->setShowsVerticalScrollIndicator(false);
    m_mainGroupScroll = m_toolbar->addSubview(std::move(scroll));

    for (size_t i = 0; i < groups.size(); ++i) {
        auto button = MyButton::initWithImage(groups[i].image);
        addCaption(button.get(), groups[i].caption);
        button->setMetaData(groups[i].package);
        button->setMethodToRunWhenReleased(&FilmGroupToolbar::groupPressed, this);
        m_buttons[i] = m_mainGroupScroll->addSubview(std::move(button));
    }
    // The Favorites card starts invisible, and the rearrange below decides whether it shows.
    favoriteButton()->setAlpha(0.0);

    rearrangeButtonsAndMaybeShowFavoriteButton();
    m_mainGroupScroll->setContentSize({infraredButton()->frame().right() + 5, m_mainGroupScroll->height()});

    // Every favourite change lays the cards out again; the destructor removes this observer.
    NotificationCenter::defaultCenter().addObserver(this, notification::filmHasChangedFavorite, [this](const Notification&) {
        rearrangeButtonsAndMaybeShowFavoriteButton();
    });
}

void FilmGroupToolbar::rearrangeButtonsAndMaybeShowFavoriteButton()
{
    const double middle = m_mainGroupScroll->height() / 2;
    // first is the first card placed in the row: 0 when favourites exist, else 1, so the hidden
    // Favorites card takes no room.
    size_t first = 1;
    if (anyFavorite()) {
        favoriteButton()->setAlpha(1.0);
        first = 0;
    } else {
        favoriteButton()->setAlpha(0.0);
    }
    // Cards are placed 5 apart, starting 5 in; 60-wide cards get centres 35, 100, 165, and so on.
    double x = m_buttons[first]->width() / 2 + 5;
    m_buttons[first]->setCenter({x, middle});
    for (size_t i = first + 1; i < m_buttons.size(); ++i) {
        x += m_buttons[i]->width() + 5;
        m_buttons[i]->setCenter({x, middle});
    }
    if (first == 1)
        favoriteButton()->setCenter({favoriteButton()->width() / 2 + 5, middle});
    // The content width is recomputed here because the row is shorter by one card when Favorites
    // is hidden.
    m_mainGroupScroll->setContentSize({m_buttons.back()->frame().right() + 5, m_mainGroupScroll->height()});
}

void FilmGroupToolbar::groupButtonPressed(MyButton* button)
{
    if (button)
        createPackage(button->getMetaData(), true);
}

double FilmGroupToolbar::groupListShownCenterY() const
{
    return m_toolbar->height() / 2;
}

double FilmGroupToolbar::groupListHiddenCenterY() const
{
    // The panel goes below the view by its height plus 60 and 10 more, with Util::adjustForiPhoneX
    // added on top.
    return Util::adjustForiPhoneX() + (height() + 60) + m_toolbar->height() / 2 + 10;
}

FilmToolbar* FilmGroupToolbar::addStrip(const std::string& package)
{
    auto strip = std::make_unique<FilmToolbar>(bounds(), package, this);
    // The new strip starts just off the right edge: its centre is at the width plus half its own
    // width.
    strip->setCenter({width() + strip->width() / 2, height() / 2});
    styleFilmPickerPanel(strip.get());
    m_filmToolbar = addSubview(std::move(strip));
    return m_filmToolbar.data();
}

void FilmGroupToolbar::removeStrip(FilmToolbar* strip)
{
    if (!strip)
        return;
    // It stops observing before it leaves the view tree.
    strip->stopObserving();
    if (m_filmToolbar == strip)
        m_filmToolbar = nullptr;
    strip->removeFromSuperview();
}

void FilmGroupToolbar::createPackage(const std::string& package, bool animated)
{
    // Any earlier strip is dropped first, so there is never more than one.
    removeStrip(m_filmToolbar.data());
    FilmToolbar* strip = addStrip(package);
    const QPointF panelCenter(m_toolbar->center().x(), groupListHiddenCenterY());
    const QPointF stripCenter(width() / 2, height() / 2);
    if (!animated) {
        m_toolbar->setCenter(panelCenter);
        strip->setCenter(stripCenter);
        return;
    }
    // The guard lets the second slide skip a strip that was removed during the first.
    QPointer<FilmToolbar> guard(strip);
    // The panel slides down first, and the strip slides to the middle only when that animation
    // ends.
    View::animate(groupListSlideSeconds, [&] { m_toolbar->setCenter(panelCenter); },
        [guard, stripCenter](bool) {
            if (guard)
                View::animate(stripSlideSeconds, [&] { guard->setCenter(stripCenter); });
        });
}

void FilmGroupToolbar::removeFilmToolbarAndShowUsSelfAgain()
{
    FilmToolbar* strip = m_filmToolbar.data();
    if (!strip) {
        // With no strip open, the group row just scrolls back to its start.
        m_mainGroupScroll->setContentOffset({0, 0}, true);
        return;
    }
    // The strip stops hearing favourites now: it is leaving whatever happens next.
    strip->stopObserving();
    QPointer<FilmToolbar> guard(strip);
    QPointer<FilmGroupToolbar> self(this);
    // The strip slides to three quarters of the width and is then removed; the panel comes back
    // only if this strip was still the current one.
    View::animate(stripSlideSeconds, [&] { strip->setCenter({0.75 * width(), strip->center().y()}); },
        [guard, self](bool) {
            if (!self || !guard)
                return;
            // A group opened meanwhile has its own strip; this one only goes.
            const bool stillOpen = self->m_filmToolbar == guard;
            self->removeStrip(guard.data());
            if (!stillOpen)
                return;
            View* panel = self->m_toolbar;
            const QPointF shown(panel->center().x(), self->groupListShownCenterY());
            View::animate(groupListSlideSeconds, [&] { panel->setCenter(shown); });
        });
}

FilmToolbar* FilmGroupToolbar::filmToolbar() const
{
    return m_filmToolbar.data();
}

std::string FilmGroupToolbar::getVisiblePackage() const
{
    // Without a strip, the group row's own package name is reported.
    return m_filmToolbar ? m_filmToolbar->getPackage() : std::string(mainPackage);
}

double FilmGroupToolbar::getCurrentToolbarSlidePosition() const
{
    if (m_filmToolbar)
        return m_filmToolbar->getCurrentToolbarSlidePosition();
    return m_mainGroupScroll->contentOffset().x();
}

void FilmGroupToolbar::setCurrentFilmButtonForFilm(int filmId, const std::string& package, double scrollPosition)
{
    if (package == mainPackage) {
        // The saved offset is clamped to 0 through content width minus visible width; content 500
        // and width 375 allow 0 to 125, and a row narrower than the view allows only 0.
        const double most = std::max(0.0, m_mainGroupScroll->contentSize().width() - m_mainGroupScroll->width());
        m_mainGroupScroll->setContentOffset({std::clamp(scrollPosition, 0.0, most), 0});
        return;
    }
    // The panel is moved out of view at once, and the strip is then made without animation.
    m_toolbar->setCenter({m_toolbar->center().x(), groupListHiddenCenterY()});
    createPackage(package, false);
    if (FilmToolbar* strip = m_filmToolbar.data()) {
        // The film is marked without scrolling, then the strip's offset is set from the saved
        // position.
        strip->markActiveFilmWithoutScrolling(FilmEngine::getInstance().getFilmWithId(filmId));
        strip->adjustToolbarContentOffset(scrollPosition);
    }
}

void FilmGroupToolbar::showFilmControls()
{
    // Nothing happens when no parent is set.
    if (FilmPickerParent* p = parent())
        p->showFilmControls();
}

} // namespace halvane
