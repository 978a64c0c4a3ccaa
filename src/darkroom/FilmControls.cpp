/*
 * Builds and lays out the film controls panel. It holds a horizontally scrolling strip of ISO step
 * buttons, a fade mask in light mode only, a favourite toggle with its caption, and an "Import
 * look…" button when there is room for it. The constructor and resized place the same pieces from
 * the view's width and height, and resized rebuilds the import button whenever the frame it needs
 * changes. updateInformation reads the working layer's film into the toggle, the dot and the blue
 * native-ISO text. Pressing a step saves the film's chosen ISO and rebuilds the layer's filter
 * before the target chain is remade.
 */
#include "darkroom/FilmControls.h"
#include "foundation/NotificationNames.h"

#include "darkroom/FilmGroupToolbar.h"
#include "darkroom/FilmToolbar.h"
#include "darkroom/LookImportPrompts.h"
#include "film/FilmEngine.h"
#include "foundation/Util.h"
#include "layers/DarkroomFilmLayer.h"
#include "layers/LayerEngine.h"
#include "platform/qt/QtDispatch.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/views/ImageView.h"
#include "platform/views/Label.h"
#include "platform/views/ScrollView.h"
#include "widgets/MyButton.h"
#include "widgets/WidgetImages.h"
#include "widgets/WidgetStyle.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cstdlib>

namespace halvane {

namespace {
}

FilmControls::FilmControls(const QRectF& frame)
    : View(frame)
{
    const double w = width();
    const double h = height();

    // The panel is 60 high and inset 5 on each side; a 400-wide view gives a panel from x=5 to
    // x=395.
    const QRectF panelFrame(5, 0, w - 10, 60);
    auto panel = std::make_unique<View>(panelFrame);
    styleFilmPickerPanel(panel.get());
    m_panel = addSubview(std::move(panel));

    // The strip shows 225 points, centred. Its content is 90·2 + 45·20 = 1080 wide, so the first
    // step (centre 112.5) sits mid-strip at offset 0, and the last (centre 967.5) at offset 855,
    // which is exactly the largest offset, 1080 − 225.
    auto holder = std::make_unique<FilmStripScrollView>(QRectF(0, 0, stripWidth, h));
    holder->setCenter({w / 2, h / 2});
    holder->setShowsHorizontalScrollIndicator(false);
    holder->setShowsVerticalScrollIndicator(false);
    holder->setContentSize({stripInset * 2 + stepWidth * double(isoSteps.size()), h});
    m_isoHolder = addSubview(std::move(holder));

    m_isoCaption = addCaption(QString::fromStdString(localized("iso")).toUpper(), w / 2, w);

    for (size_t i = 0; i < isoSteps.size(); ++i) {
        auto button = std::make_unique<MyButton>(QRectF(0, 0, stepWidth, h));
        button->setTypeOfButton(MyButton::Toggle);
        // Step i is centred at 90 + 22.5 + 45·i; ISO 10 is at 112.5 and ISO 3200 at 967.5.
        button->setCenter({stripInset + stepWidth / 2 + stepWidth * double(i), h / 2});
        button->setText(QString::number(isoSteps[i]));
        button->setFont(WidgetStyle::fontWithName("HelveticaNeue-Medium", 12));
        button->setTextColor(WidgetStyle::almostBlack());
        button->setTextPosition({stepWidth / 2, 0.45 * h});
        // The tag is the index into isoSteps that isoButtonPressed reads back and bounds-checks.
        button->setTag(int(i));
        button->setMethodToRunWhenReleased(&FilmControls::isoPressed, this);
        m_isoButtons[i] = m_isoHolder->addSubview(std::move(button));
    }

    if (!Util::useDarkMode()) {
        // The mask fades the strip's ends into the panel; kept to the panel so
        // its lower edge does not show over what lies below.
        auto clip = std::make_unique<View>(panelFrame);
        clip->setClipsToBounds(true);
        clip->setUserInteractionEnabled(false);
        auto mask = std::make_unique<ImageView>(WidgetImages::imageNamed("iso_mask"));
        // The mask is a child of the clip view, so the view's centre is moved by the panel's
        // origin (5, 0) into clip coordinates.
        mask->setCenter(QPointF(w / 2, h / 2) - panelFrame.topLeft());
        m_mask = clip->addSubview(std::move(mask));
        m_clip = addSubview(std::move(clip));
    }

    auto favorite = MyButton::initWithNormalImage(
        Util::useDarkMode() ? "favorite_tiny_not_selected_dark" : "favorite_tiny_not_selected", "favorite_tiny");
    favorite->setTypeOfButton(MyButton::Toggle);
    // The toggle's right edge is 7.5 from the view's right edge, and its centre is at 40% of the
    // height.
    favorite->setCenter({w - favorite->width() / 2 - 7.5, 0.4 * h});
    favorite->setMethodToRunWhenReleased(&FilmControls::favoritePressed, this);
    m_favoriteButton = addSubview(std::move(favorite));
    // Centred on the toggle, but kept inside the panel: the desktop's bold
    // faces run wider than the caption's room at the edge.
    const QString favoriteText = QString::fromStdString(localized("Favorite")).toUpper();
    // Two points of slack on the measured text; with w=400 the panel ends at 395, so the caption's
    // centre can be at most 392 minus half that width.
    const double textWidth = QFontMetricsF(captionFont()).horizontalAdvance(favoriteText) + 2;
    const double centreX = std::min(m_favoriteButton->center().x(), panelFrame.right() - 3 - textWidth / 2);
    m_favoriteCaption = addCaption(favoriteText, centreX, textWidth);

    addImportButton(panelFrame);
}

void FilmControls::resized(QSizeF)
{
    const double w = width();
    const double h = height();
    const QRectF panelFrame(5, 0, w - 10, 60);
    m_panel->setFrame(panelFrame);
    m_isoHolder->setCenter({w / 2, h / 2});
    // The ISO caption's width follows the view, while its y stays where the constructor put it.
    m_isoCaption->setBounds(QRectF(0, 0, w, 45));
    m_isoCaption->setCenter({w / 2, m_isoCaption->center().y()});
    if (m_clip) {
        m_clip->setFrame(panelFrame);
        m_mask->setCenter(QPointF(w / 2, h / 2) - panelFrame.topLeft());
    }
    m_favoriteButton->setCenter({w - m_favoriteButton->width() / 2 - 7.5, 0.4 * h});
    // The favourite caption keeps the width measured at construction; only its centre is clamped
    // again.
    const double textWidth = m_favoriteCaption->width();
    m_favoriteCaption->setCenter({std::min(m_favoriteButton->center().x(), panelFrame.right() - 3 - textWidth / 2),
                                  m_favoriteCaption->center().y()});
    // The import button has its room left of the strip only on wide enough windows.
    const double left = panelFrame.left() + 2;
    // Same room calculation as addImportButton, so the two agree on the frame.
    const double right = w / 2 - stripWidth / 2 - 2;
    // addImportButton gives the button exactly this frame, so an equal frame means the existing
    // button still fits.
    if (m_importButton && m_importButton->frame() == QRectF(left, 0, right - left, h))
        return;
    // Its text is laid out for its width: a button of another width is made anew.
    if (m_importButton)
        m_importButton->removeFromSuperview();
    // Cleared before rebuilding, because addImportButton leaves it null when the room is under 40.
    m_importButton = nullptr;
    addImportButton(panelFrame);
}

void FilmControls::addImportButton(const QRectF& panelFrame)
{
    // In the panel's free room left of the ISO strip, a "+" over its caption
    // on the captions' line.
    const double h = height();
    const double left = panelFrame.left() + 2;
    const double right = width() / 2 - stripWidth / 2 - 2;
    // The left edge is always 7. At w=400 the right edge is 200 − 112.5 − 2 = 85.5, giving 78.5 of
    // room and a button. At w=300 the room is 28.5, so no button is made. The button appears from
    // about w=323.
    if (right - left < 40)
        return;
    auto button = std::make_unique<MyButton>(QRectF(0, 0, right - left, h));
    button->setTypeOfButton(MyButton::PushButton | MyButton::NoShrink);
    button->setCenter({(left + right) / 2, h / 2});
    button->setText(QStringLiteral("+"));
    button->setFont(WidgetStyle::fontWithName("HelveticaNeue-Medium", 22));
    button->setTextColor(WidgetStyle::almostBlack());
    button->setTextAlignment(Qt::AlignCenter);
    // The caption is a child of the button, so its centre is in button coordinates. It sits on the
    // same 0.75·h line as the view's other captions.
    button->setTextPosition({button->width() / 2, 0.4 * h});
    auto caption = std::make_unique<Label>(QRectF(0, 0, button->width(), 45));
    caption->setCenter({button->width() / 2, 0.75 * h});
    caption->setFont(captionFont());
    caption->setTextColor(WidgetStyle::almostBlack());
    caption->setAlignment(Qt::AlignCenter);
    caption->setBackgroundColor(Qt::transparent);
    caption->setUserInteractionEnabled(false);
    caption->setText(QString::fromStdString(localized("Import look…")).toUpper());
    button->addSubview(std::move(caption));
    button->setMethodToRunWhenReleased(&FilmControls::importPressed, this);
    m_importButton = addSubview(std::move(button));
}

void FilmControls::importPressed(MyButton*)
{
    // After the tap has ended: the questions are dialogs of their own.
    Dispatch::main([] { LookImportPrompts::importLook(); });
}

QFont FilmControls::captionFont()
{
    return WidgetStyle::fontWithName("Arial-BoldMT", 9);
}

Label* FilmControls::addCaption(const QString& text, double centreX, double width)
{
    auto label = std::make_unique<Label>(QRectF(0, 0, width, 45));
    // Every caption is a 45-high label centred on the line at 75% of the view's height.
    label->setCenter({centreX, 0.75 * height()});
    label->setFont(captionFont());
    label->setTextColor(WidgetStyle::almostBlack());
    label->setAlignment(Qt::AlignCenter);
    label->setBackgroundColor(Qt::transparent);
    label->setText(text);
    return addSubview(std::move(label));
}

QColor FilmControls::nativeIsoColor()
{
    return QColor(0, 122, 255);
}

int FilmControls::markedIso() const
{
    // m_markedIso only counts while the dot exists; if the dot has been destroyed, the QPointer is
    // null and this reads 0.
    return m_marker ? m_markedIso : 0;
}

void FilmControls::scrollISOAndMakeItAsActive(int iso)
{
    // The old dot always goes first, so at most one exists. A value of 0 or less leaves the strip
    // with no dot and where it was.
    if (m_marker)
        m_marker->removeFromSuperview();
    m_marker = nullptr;
    m_markedIso = 0;
    if (iso <= 0)
        return;
    // A film whose own ISO is not a step (250, 150) gets no dot; the strip
    // still turns to the nearest step so the neighbourhood shows.
    size_t nearest = 0;
    // The nearest step is found by absolute difference. Only a strictly smaller difference
    // replaces the current pick, so a tie keeps the lower step: 36 gives 32. For 250 the
    // differences are 50 to 200 and 70 to 320, so the pick is 200.
    for (size_t i = 1; i < isoSteps.size(); ++i)
        if (std::abs(isoSteps[i] - iso) < std::abs(isoSteps[nearest] - iso))
            nearest = i;
    const double centre = m_isoButtons[nearest]->center().x();
    if (isoSteps[nearest] == iso) {
        auto dot = std::make_unique<CircleView>(QRectF(0, 0, 8, 8));
        dot->setColor(WidgetStyle::almostBlack());
        // The dot is placed 5 below the strip's middle, in the strip's content coordinates.
        dot->setCenter({centre, height() / 2 + 5});
        dot->setUserInteractionEnabled(false);
        m_marker = m_isoHolder->addSubview(std::move(dot));
        m_markedIso = iso;
    }
    // Offset = step centre − 112.5 puts the step in the middle of the 225-wide strip; ISO 100
    // (index 7) has centre 427.5, so the offset is 315.
    m_isoHolder->setContentOffset({centre - stripWidth / 2, 0}, true);
}

void FilmControls::updateInformation()
{
    // Without a working film layer nothing is touched; the toggle, dot and colours keep their last
    // state.
    const FilmRef film = getCurrentFilm();
    if (!film)
        return;
    m_favoriteButton->setSelected(film->getFavorite());
    // The dot follows the ISO the picture shows, while blue marks the film's own ISO, so the two
    // can be under different steps.
    scrollISOAndMakeItAsActive(getCurrentIso());
    for (size_t i = 0; i < isoSteps.size(); ++i)
        m_isoButtons[i]->setTextColor(isoSteps[i] == film->getIso() ? nativeIsoColor() : WidgetStyle::almostBlack());
}

void FilmControls::isoButtonPressed(MyButton* button)
{
    const FilmRef film = getCurrentFilm();
    if (!button || !film || button->tag() < 0 || button->tag() >= int(isoSteps.size()))
        return;
    const int iso = isoSteps[size_t(button->tag())];
    scrollISOAndMakeItAsActive(iso);
    // The chosen ISO is saved with the film through the engine, then the working layer's filter is
    // rebuilt from the film id.
    film->setChangedIso(iso);
    FilmEngine::getInstance().saveFilmAfterChangingToFavoriteOrNot();
    updateFilmWithFilmId(film->getFilmId());
}

void FilmControls::favoriteButtonPressed()
{
    const FilmRef film = getCurrentFilm();
    if (!film)
        return;
    film->setFavorite(m_favoriteButton->getSelected());
    FilmEngine::getInstance().saveFilmAfterChangingToFavoriteOrNot();
    // The group toolbar listens for this to show or hide its Favorites card.
    NotificationCenter::defaultCenter().post(notification::filmHasChangedFavorite);
}

int FilmControls::catalogueIso(const FilmRef& film)
{
    if (!film)
        return 0;
    // A chosen ISO of 0 means none was chosen; chosen 0 with its own 400 gives 400, while chosen
    // 800 gives 800.
    return film->getChangedIso() != 0 ? film->getChangedIso() : film->getIso();
}

int FilmControls::getCurrentIso() const
{
    auto layer = std::dynamic_pointer_cast<DarkroomFilmLayer>(LayerEngine::getInstance().getCurrentWorkingLayer());
    // A layer ISO of 0 or less falls back to the catalogue value.
    if (layer && layer->getIso() > 0)
        return layer->getIso();
    return catalogueIso(getCurrentFilm());
}

FilmRef FilmControls::getCurrentFilm() const
{
    auto layer = std::dynamic_pointer_cast<DarkroomFilmLayer>(LayerEngine::getInstance().getCurrentWorkingLayer());
    // Null when there is no working layer or it is not a film layer.
    return layer ? layer->getFilm() : nullptr;
}

void FilmControls::updateFilmWithFilmId(int filmId)
{
    LayerEngine& engine = LayerEngine::getInstance();
    const DarkroomLayerRef layer = engine.getCurrentWorkingLayer();
    if (!layer)
        return;
    // This acts on whichever layer is current, film layer or not; the id is passed as its decimal
    // string, and the target chain is remade only after the filter data.
    layer->recreateFilterData(std::to_string(filmId));
    engine.remakeTargetChain();
}

} // namespace halvane
