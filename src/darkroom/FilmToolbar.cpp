/*
 * Builds and runs the film strip of one group. The constructor nests a panel, a
 * FilmStripScrollView and the buttons made by addAllButtons, then subscribes to three
 * notifications; stopObserving, also called by the destructor, unsubscribes. Buttons are found
 * again by tag among the scroll view's direct subviews. The active film is shown by a CircleView
 * dot inside its button and by a separate controls button placed in the scroll view over it. A
 * press marks the film, then posts it to the camera or makes it the darkroom's film layer;
 * catalogue and favourite changes rebuild every button and keep the offset.
 */
#include "darkroom/FilmToolbar.h"
#include "foundation/NotificationNames.h"

#include "darkroom/FilmGroupToolbar.h"
#include "darkroom/LookImportPrompts.h"
#include "film/CustomFilms.h"
#include "film/FilmEngine.h"
#include "foundation/ImageExtensions.h"
#include "foundation/Util.h"
#include "layers/DarkroomFilmLayer.h"
#include "layers/LayerEngine.h"
#include "platform/qt/QtDispatch.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/filters/CIContext.h"
#include "platform/views/ImageView.h"
#include "platform/views/Label.h"
#include "platform/views/ScrollView.h"
#include "widgets/CircleView.h"
#include "widgets/MyButton.h"
#include "widgets/WidgetImages.h"
#include "widgets/WidgetStyle.h"

#include <QString>

#include <algorithm>
#include <any>
#include <cctype>
#include <cmath>
#include <functional>

namespace halvane {

namespace {

// Sizes in points; photographThumbnail multiplies them by the screen scale, so at scale 2 it asks
// for 166 by 146 pixels.
constexpr double thumbnailWidth = 83;
constexpr double thumbnailHeight = 73;
constexpr int filmButtonType = MyButton::PushButton | MyButton::NoShrink;

// Each byte goes through unsigned char so tolower never gets a negative value; used for the
// background image name, so "Ilford" gives "film_bg_ilford".
std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The label spans the button's width, 45 high, and is centred at centreFraction of the button's
// height: 0.81 and 0.92 stack the maker over the film name, 0.85 places "Original". Returns the
// pointer the button now owns.
Label* addBoxLabel(MyButton* button, const QString& text, double centreFraction, const QColor& colour)
{
    auto label = std::make_unique<Label>(QRectF(0, 0, button->width(), 45));
    label->setCenter({button->width() / 2, button->height() * centreFraction});
    label->setFont(WidgetStyle::fontWithName("HelveticaNeue-Medium", 8));
    label->setTextColor(colour);
    label->setAlignment(Qt::AlignCenter);
    label->setBackgroundColor(Qt::transparent);
    label->setText(text);
    return button->addSubview(std::move(label));
}

// The photograph being edited at the thumbnail's size. Made from the display
// negative, which is the same picture already fitted to the screen: scaling
// the full resolution down on the main thread would stall the window (and
// the full negative outlives a reset of the engine, so it may be the last
// photograph's). Kept for as long as the engine holds the same negative.
QImage photographThumbnail()
{
    // With no negative there is no thumbnail, and putThumbnailOn leaves the box without one.
    const CIImageRef negative = LayerEngine::getInstance().getNegative();
    if (!negative)
        return {};
    // The cache is keyed by the negative's identity and the scale. A weak_ptr does not keep the
    // negative alive, and once it is freed lock() gives null, which never equals a live negative,
    // so the next one is made again.
    static std::weak_ptr<const CIImage> madeFrom;
    static double madeAtScale = 0;
    static QImage thumbnail;
    // Scales below 1 are raised to 1.
    const double scale = std::max(1.0, Util::getScreenScale());
    if (madeFrom.lock() == negative && madeAtScale == scale)
        return thumbnail;
    // The negative's own bitmap is used when it has one; otherwise it is rendered through the
    // shared CIContext.
    BitmapRef pixels = negative->sourceBitmap();
    if (!pixels)
        pixels = CIContext::context()->createCGImage(negative);
    BitmapRef small = imageByScalingProportionallyToMinimumSize(
        pixels, PixelSize {thumbnailWidth * scale, thumbnailHeight * scale});
    // QImage::copy makes a deep copy, so the cached image holds its own pixels.
    thumbnail = small ? WidgetImages::toQImage(small, scale).copy() : QImage();
    // The pixel ratio makes the image lay out at its point size, 83 by 73.
    thumbnail.setDevicePixelRatio(scale);
    madeFrom = negative;
    madeAtScale = scale;
    return thumbnail;
}

// True when a visible film layer of the darkroom uses the film.
bool filmIsInUse(int filmId)
{
    // Only visible layers count, so a hidden film layer does not keep a film in use.
    for (const DarkroomLayerRef& layer : LayerEngine::getInstance().getAllVisibleLayers()) {
        auto film = std::dynamic_pointer_cast<DarkroomFilmLayer>(layer);
        if (film && film->getFilm() && film->getFilm()->getFilmId() == filmId)
            return true;
    }
    return false;
}

// A custom film's box: a long press or a right click asks for its context
// action once the touch is over (the question is a dialog, which must not
// open while the button is held).
class CustomFilmBox : public MyButton {
public:
    std::function<void()> contextAsked;
    bool longPressed = false;

    // A right click never reaches MyButton, so it gets neither the pressed look nor the release
    // action. Each touch starts with longPressed cleared.
    void touchesBegan(const Touch& touch) override
    {
        m_rightClick = touch.button == Qt::RightButton;
        longPressed = false;
        if (!m_rightClick)
            MyButton::touchesBegan(touch);
    }
    void touchesEnded(const Touch& touch) override
    {
        // The flags are read, then cleared before the base call and the callback, so the next
        // touch starts fresh whatever the callback does.
        const bool ask = m_rightClick || longPressed;
        const bool right = m_rightClick;
        m_rightClick = longPressed = false;
        if (!right)
            MyButton::touchesEnded(touch); // after a long press only the pressed look goes
        if (ask && contextAsked)
            contextAsked();
    }
    void touchesCancelled(const Touch& touch) override
    {
        // A cancelled touch clears the flags and asks nothing.
        m_rightClick = longPressed = false;
        MyButton::touchesCancelled(touch);
    }

private:
    bool m_rightClick = false;
};

// The name on a custom film's card: its card is light in both modes.
const QColor customInk(0x28, 0x23, 0x26);

// Only the first "%1" of the translated text is replaced; a translation without one is returned
// unchanged.
std::string filled(const char* english, const std::string& value)
{
    std::string text = localized(english);
    if (size_t at = text.find("%1"); at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

} // namespace

bool FilmStripScrollView::scrollWheel(const WheelInput& input)
{
    // A mostly vertical turn becomes a sideways one only when the content is no taller than the
    // view: (0, 120) becomes (120, 0). Mostly sideways turns, or any turn over vertically
    // scrollable content, pass as they are.
    WheelInput sideways = input;
    if (std::abs(input.delta.y()) > std::abs(input.delta.x()) && contentSize().height() <= height())
        sideways.delta = QPointF(input.delta.y(), 0);
    return ScrollView::scrollWheel(sideways);
}

FilmToolbar::FilmToolbar(const QRectF& frame, const std::string& package, FilmGroupToolbar* parent)
    : View(frame)
    , m_package(package)
    , m_parent(parent)
{
    // The scroll view must exist before addAllButtons, which reads its height to centre the
    // buttons.
    auto panel = std::make_unique<View>(bounds());
    m_toolbar = addSubview(std::move(panel));
    auto scroll = std::make_unique<FilmStripScrollView>(m_toolbar->bounds());
    scroll->setShowsHorizontalScrollIndicator(false);
    scroll->setShowsVerticalScrollIndicator(false);
    m_mainGroupScroll = m_toolbar->addSubview(std::move(scroll));
    addAllButtons();

    NotificationCenter::defaultCenter().addObserver(this, notification::filmHasChangedFavorite,
        [this](const Notification&) { updateFavorite(); });
    // The photograph may arrive (or be replaced by its full size) after the strip was made.
    NotificationCenter::defaultCenter().addObserver(this, notification::updateToolbarWithInitialImage,
        [this](const Notification&) { updateToolbarWithInitialImage(); });
    NotificationCenter::defaultCenter().addObserver(this, notification::filmCatalogueHasChanged,
        [this](const Notification& n) {
            // The notification's object carries the added film when it holds a FilmRef; any other
            // payload gives null, which rebuilds without scrolling.
            const auto* added = std::any_cast<FilmRef>(&n.object);
            catalogueChanged(added ? *added : nullptr);
        });
    // The flag lets stopObserving and the destructor remove the observers only once.
    m_observing = true;
}

FilmToolbar::~FilmToolbar()
{
    stopObserving();
}

void FilmToolbar::stopObserving()
{
    if (!m_observing)
        return;
    NotificationCenter::defaultCenter().removeObserver(this);
    m_observing = false;
}

FilmGroupToolbar* FilmToolbar::parent() const
{
    return m_parent.data();
}

void FilmToolbar::setParent(FilmGroupToolbar* parent)
{
    m_parent = parent;
}

int FilmToolbar::getFilmToolbarHeight()
{
    return FilmGroupToolbar::getToolbarHeight();
}

// Without a group toolbar or without a screen behind it, the strip acts as the darkroom's.
bool FilmToolbar::cameraIsVisible() const
{
    if (!m_parent)
        return false;
    FilmPickerParent* screen = m_parent->parent();
    return screen && screen->isLiveCameraVisible();
}

// Both variants carry originalTag so buttonWithTag finds them; only the darkroom's gets the
// photograph's thumbnail.
std::unique_ptr<MyButton> FilmToolbar::makeOriginalButton()
{
    if (cameraIsVisible()) {
        auto button = MyButton::initWithImage("film_no_film");
        button->setTypeOfButton(filmButtonType);
        button->setTag(originalTag);
        addBoxLabel(button.get(), QString::fromStdString(localized("Original")), 0.85, Qt::white);
        return button;
    }
    auto button = MyButton::initWithImage("film_0");
    button->setTypeOfButton(filmButtonType);
    button->setTag(originalTag);
    addBoxLabel(button.get(), QString::fromStdString(localized("Original")), 0.85, Qt::white);
    putThumbnailOn(button.get());
    return button;
}

void FilmToolbar::putThumbnailOn(MyButton* original)
{
    // An earlier thumbnail is removed first, so repeated calls from the notification leave one.
    // The QPointer is null once the view is gone with its button.
    if (m_thumbnail)
        m_thumbnail->removeFromSuperview();
    m_thumbnail = nullptr;
    const QImage thumbnail = photographThumbnail();
    if (thumbnail.isNull())
        return;
    // Rounded like the box it lies in, under the label.
    auto frame = std::make_unique<View>(QRectF(0, 0, thumbnailWidth, thumbnailHeight));
    // Two points from the box's top: the centre is at 2 + 36.5 = 38.5.
    frame->setCenter({original->width() / 2, 2 + thumbnailHeight / 2});
    frame->setCornerRadius(4);
    frame->setClipsToBounds(true);
    frame->setUserInteractionEnabled(false);
    auto inset = std::make_unique<ImageView>(frame->bounds());
    inset->setImage(thumbnail);
    frame->addSubview(std::move(inset));
    View* placed = frame.release();
    // Placed just above the button's image view, so it covers the box picture while the labels,
    // added before, stay above it.
    original->insertSubviewAbove(placed, original->imageView());
    m_thumbnail = placed;
}

void FilmToolbar::updateToolbarWithInitialImage()
{
    // The camera's no-film box never gets a thumbnail.
    if (cameraIsVisible())
        return;
    if (MyButton* original = buttonWithTag(originalTag))
        putThumbnailOn(original);
}

std::unique_ptr<MyButton> FilmToolbar::makeFilmButton(const Film& film)
{
    const bool custom = CustomFilms::isCustom(film);
    std::unique_ptr<MyButton> button;
    if (custom) {
        // One box per group for the photographer's own looks.
        auto box = std::make_unique<CustomFilmBox>();
        // Custom films of the "Bw" group get the black and white card; all others the colour one.
        const std::string picture = film.getPackage() == "Bw" ? "film_custom_bw" : "film_custom_color";
        box->setNormalImage(picture);
        box->setSelectedImage(picture);
        const int filmId = film.getFilmId();
        // The question is posted to the main queue with the strip as the dispatch's object, so the
        // dialog opens after touchesEnded has returned; the QPointer tracks whether the strip
        // still exists.
        box->contextAsked = [strip = QPointer<FilmToolbar>(this), filmId] {
            Dispatch::main(strip, [strip, filmId] { strip->customFilmContextAsked(filmId); });
        };
        // A long press only sets the flag; CustomFilmBox asks when the touch ends.
        box->setMethodToRunWhenLongPressed(
            [](MyButton* pressed) { static_cast<CustomFilmBox*>(pressed)->longPressed = true; }, this);
        button = std::move(box);
    } else {
        button = MyButton::initWithImage("film_" + std::to_string(film.getFilmId()));
    }
    button->setTypeOfButton(filmButtonType);
    button->setTag(film.getFilmId());
    button->setBackgroundImage("film_bg_" + lowerCase(film.getManufacturer()));
    // Custom cards use the fixed dark ink; catalogue films use their own text colour.
    const QColor colour = custom ? customInk : WidgetStyle::color(film.getTextColor());
    addBoxLabel(button.get(), QString::fromStdString(film.getManufacturer()), 0.81, colour);
    addBoxLabel(button.get(), QString::fromStdString(film.getFilmName()), 0.92, colour);
    button->setToolTip(QString::fromStdString(film.getManufacturer() + " " + film.getFilmName()));
    return button;
}

// Layout: the back button starts 5 points from the left, each box 5 after the previous right edge.
// With a back button 40 wide, its right is 45; an 83-wide box is centred at 45 + 41.5 + 5 = 91.5,
// right 133. The content ends 5 past the last right edge.
void FilmToolbar::addAllButtons()
{
    m_films.clear();
    const double middle = m_mainGroupScroll->height() / 2;

    auto back = MyButton::initWithImage("select_back");
    back->setCenter({back->width() / 2 + 5, middle});
    back->setTag(backButtonTag);
    back->setMethodToRunWhenReleased(&FilmToolbar::backPressed, this);
    double right = m_mainGroupScroll->addSubview(std::move(back))->frame().right();

    // Films come grouped by maker; null entries are skipped.
    for (const auto& maker : FilmEngine::getInstance().getAllFilmsFromPackage(m_package)) {
        for (const FilmRef& film : maker) {
            if (!film)
                continue;
            // The "Original" entry is recognised by its maker; it is not kept in m_films and gets
            // no in-use dot.
            const bool original = film->getManufacturer() == "Original";
            std::unique_ptr<MyButton> button = original ? makeOriginalButton() : makeFilmButton(*film);
            button->setCenter({right + button->width() / 2 + 5, middle});
            button->setMethodToRunWhenReleased(&FilmToolbar::filmButtonPressed, this);
            MyButton* placed = m_mainGroupScroll->addSubview(std::move(button));
            right = placed->frame().right();
            if (original)
                continue;
            m_films.push_back(film);
            // Films used by a visible layer when the strip is built get a dot.
            if (filmIsInUse(film->getFilmId()))
                addDot(placed);
        }
    }
    m_mainGroupScroll->setContentSize({right + 5, m_mainGroupScroll->height()});
}

void FilmToolbar::backButtonPressed()
{
    if (m_parent)
        m_parent->removeFilmToolbarAndShowUsSelfAgain();
}

void FilmToolbar::filmButtonPressed(MyButton* button)
{
    if (!button)
        return;
    // The tag is the film's id, so the film is looked up from it.
    const int filmId = button->tag();
    FilmRef film = FilmEngine::getInstance().getFilmWithId(filmId);
    // The film is marked and scrolled to before it is handed on.
    scrollFilmandMarkItAsActive(film);
    if (cameraIsVisible()) {
        // The camera receives the film by notification; the darkroom's layers are left untouched.
        NotificationCenter::defaultCenter().post(notification::filmSelectedToUseInCamera, film);
        return;
    }
    LayerEngine& engine = LayerEngine::getInstance();
    // The film layer is chosen by the film's id as text.
    engine.createOrReuseLayerOfType(kLayerFilm, std::to_string(filmId));
    engine.useAnyChangesInCurrentEditingLayer();
}

MyButton* FilmToolbar::buttonWithTag(int tag) const
{
    // Only the scroll view's direct children are searched; the first match wins.
    for (View* view : m_mainGroupScroll->subviews())
        if (auto* button = qobject_cast<MyButton*>(view); button && button->tag() == tag)
            return button;
    return nullptr;
}

std::optional<int> FilmToolbar::markedTag() const
{
    for (View* view : m_mainGroupScroll->subviews()) {
        auto* button = qobject_cast<MyButton*>(view);
        // The controls button is skipped, so its own children never count as a mark.
        if (!button || button->tag() == controlsButtonTag)
            continue;
        for (View* inner : button->subviews())
            if (qobject_cast<CircleView*>(inner))
                return button->tag();
    }
    return std::nullopt;
}

void FilmToolbar::addDot(MyButton* button)
{
    // An 8-point dot centred 5 points below the button's bottom, outside its bounds; it takes no
    // touches.
    auto dot = std::make_unique<CircleView>(QRectF(0, 0, 8, 8));
    dot->setColor(WidgetStyle::almostBlack());
    dot->setCenter({button->width() / 2, button->height() + 5});
    dot->setUserInteractionEnabled(false);
    button->addSubview(std::move(dot));
}

void FilmToolbar::removeMarkers()
{
    // Copies: removing changes the lists.
    const std::vector<View*> strip = m_mainGroupScroll->subviews();
    for (View* view : strip) {
        // The controls button goes entirely; every other view only loses its CircleView children.
        if (view->tag() == controlsButtonTag && qobject_cast<MyButton*>(view)) {
            static_cast<MyButton*>(view)->removeFromSuperview();
            continue;
        }
        const std::vector<View*> inner = view->subviews();
        for (View* child : inner)
            if (qobject_cast<CircleView*>(child))
                child->removeFromSuperview();
    }
}

MyButton* FilmToolbar::markTag(int tag, bool withControls)
{
    // Markers are cleared first, so at most one film carries a dot and at most one controls button
    // exists. For the back button's tag the markers are cleared and null is returned.
    removeMarkers();
    MyButton* button = buttonWithTag(tag);
    if (!button || tag == backButtonTag)
        return nullptr;
    addDot(button);
    // "Original" gets the dot but never the controls button.
    if (withControls && tag != originalTag) {
        auto controls = MyButton::initWithImage(Util::useDarkMode() ? "light_leak_controls_dark" : "light_leak_controls");
        controls->setTypeOfButton(filmButtonType);
        controls->setTag(controlsButtonTag);
        // The controls button sits over the marked box and fades in from transparent.
        controls->setCenter(button->center());
        controls->setMethodToRunWhenReleased(&FilmToolbar::controlsPressed, this);
        controls->setAlpha(0.0);
        MyButton* placed = m_mainGroupScroll->addSubview(std::move(controls));
        View::animate(controlsFadeSeconds, [placed] { placed->setAlpha(1.0); });
    }
    return button;
}

// Width 320, content 1000: a centre at 200 gives 40; at 900, 900 + 160 > 1000 gives 680; at 100,
// max(0, -60) gives 0. Content 300, narrower than 320, stays at 0.
void FilmToolbar::scrollToButton(const MyButton* button)
{
    const double stripWidth = m_mainGroupScroll->width();
    const double content = m_mainGroupScroll->contentSize().width();
    const double centre = button->center().x();
    double x = 0;
    if (content < stripWidth)
        x = 0;
    else if (content < centre + stripWidth / 2)
        x = content - stripWidth;
    else
        x = std::max(0.0, centre - stripWidth / 2);
    m_mainGroupScroll->setContentOffset({x, 0}, true);
}

void FilmToolbar::scrollFilmandMarkItAsActive(const FilmRef& film)
{
    // The film is kept even when no button matches; a null film clears all markers.
    m_currentFilm = film;
    if (!film) {
        removeMarkers();
        return;
    }
    if (MyButton* button = markTag(film->getFilmId(), true))
        scrollToButton(button);
}

void FilmToolbar::markActiveFilmWithoutScrolling(const FilmRef& film)
{
    m_currentFilm = film;
    if (!film) {
        removeMarkers();
        return;
    }
    markTag(film->getFilmId(), false);
}

void FilmToolbar::showControls()
{
    LayerEngine& engine = LayerEngine::getInstance();
    // In the camera no layer is touched and the controls open at once.
    if (!cameraIsVisible()) {
        // The film layer is made current before it is checked.
        engine.setFilmAsCurrentLayer();
        const DarkroomLayerRef layer = engine.getCurrentWorkingLayer();
        // Without a film layer there is nothing for the controls to change.
        if (!layer || layer->getLayerType() != kLayerFilm)
            return;
        layer->enterEditMode();
    }
    if (m_parent)
        m_parent->showFilmControls();
}

double FilmToolbar::getCurrentToolbarSlidePosition() const
{
    return m_mainGroupScroll->contentOffset().x();
}

void FilmToolbar::adjustToolbarContentOffset(double x)
{
    // With content 1000 and width 320, x is kept within 0 to 680; unlike scrollToButton this is
    // not animated.
    const double most = std::max(0.0, m_mainGroupScroll->contentSize().width() - m_mainGroupScroll->width());
    m_mainGroupScroll->setContentOffset({std::clamp(x, 0.0, most), 0});
}

// The strip's buttons made again from the catalogue, scrolled where it was.
void FilmToolbar::rebuildButtonsKeepingOffset()
{
    // The offset is read before the buttons go, as addAllButtons sets a new content size.
    const double offset = getCurrentToolbarSlidePosition();
    const std::vector<View*> old = m_mainGroupScroll->subviews();
    for (View* view : old) {
        if (auto* button = qobject_cast<MyButton*>(view))
            button->removeFromSuperview();
        else
            view->removeFromSuperview();
    }
    // addAllButtons clears m_films and makes every button again without markers, so callers mark
    // again.
    addAllButtons();
    adjustToolbarContentOffset(offset);
}

void FilmToolbar::catalogueChanged(const FilmRef& added)
{
    // Whether the controls button showed is read before the rebuild drops it.
    const bool hadControls = buttonWithTag(controlsButtonTag) != nullptr;
    rebuildButtonsKeepingOffset();
    // A current film that has no button any more, such as a removed one, is forgotten.
    if (m_currentFilm && !buttonWithTag(m_currentFilm->getFilmId()))
        m_currentFilm = nullptr;
    if (m_currentFilm)
        markTag(m_currentFilm->getFilmId(), hadControls);
    // Only a film just added to this strip's group is scrolled to, after the marking.
    if (added && added->getPackage() == m_package)
        if (MyButton* button = buttonWithTag(added->getFilmId()))
            scrollToButton(button);
}

void FilmToolbar::customFilmContextAsked(int filmId)
{
    const FilmRef film = FilmEngine::getInstance().getFilmWithId(filmId);
    // Films that are not custom are never removed here.
    if (!CustomFilms::isCustom(film))
        return;
    // The picture, or the camera, would lose its film from under it.
    if (filmIsInUse(filmId) || (m_currentFilm && m_currentFilm->getFilmId() == filmId)) {
        LookImportPrompts::tell(filled("\"%1\" is in use.", film->getFilmName()),
            localized("Choose another film first, then remove this one."));
        return;
    }
    LookImportPrompts::removeFilm(film);
}

void FilmToolbar::updateFavorite()
{
    // Only the favourites strip follows favourite changes.
    if (m_package != "Favorite")
        return;
    const auto& films = FilmEngine::getInstance().getAllFilms();
    // With no favourite left the strip asks its group toolbar to close it, and nothing is rebuilt.
    const bool anyLeft = std::any_of(films.begin(), films.end(), [](const FilmRef& f) { return f && f->getFavorite(); });
    if (!anyLeft) {
        if (m_parent)
            m_parent->removeFilmToolbarAndShowUsSelfAgain();
        return;
    }
    rebuildButtonsKeepingOffset();
}

} // namespace halvane
