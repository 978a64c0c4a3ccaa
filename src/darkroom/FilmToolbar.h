#pragma once

#include "film/Film.h"
#include "platform/views/ScrollView.h"
#include "platform/views/View.h"

#include <QPointer>

#include <optional>
#include <string>
#include <vector>

namespace halvane {

class FilmGroupToolbar;
class MyButton;

// A sideways strip of the picker and the film controls: a plain mouse wheel
// turns it sideways, as a desktop user expects of a strip that only scrolls
// that way.
class FilmStripScrollView : public ScrollView {
public:
    using ScrollView::ScrollView;
    bool scrollWheel(const WheelInput& input) override;
};

// The film strip of one group: a back button, then one box per film of the
// group, maker after maker, with "Original" (the photograph without a film)
// first. A tap marks the film as active (a dot under it and the controls
// button over it) and hands it to the live camera or to the darkroom's layer
// engine as the film layer.
//
// Buttons are told apart by tag: the film's id, 0 for "Original", -1 for the
// back button, 45678 for the controls button.
class FilmToolbar : public View {
    Q_OBJECT
public:
    static constexpr int backButtonTag = -1;
    static constexpr int originalTag = 0;
    static constexpr int controlsButtonTag = 45678;
    static constexpr double controlsFadeSeconds = 0.25;

    // `parent` decides whether "Original" shows the no-film picture (the live
    // camera) or a thumbnail of the photograph being edited.
    FilmToolbar(const QRectF& frame, const std::string& package, FilmGroupToolbar* parent = nullptr);
    ~FilmToolbar() override;

    // select_color's height + 20, as for the group bar.
    static int getFilmToolbarHeight();

    void addAllButtons();
    const std::string& getPackage() const { return m_package; }
    void backButtonPressed();
    void filmButtonPressed(MyButton* button);
    // Marks the film (dot, controls button fading in) and scrolls it to the
    // middle where the strip allows.
    void scrollFilmandMarkItAsActive(const FilmRef& film);
    // The dot alone, without the controls button and without scrolling.
    void markActiveFilmWithoutScrolling(const FilmRef& film);
    // The film controls for the active film (the controls button's action).
    void showControls();
    double getCurrentToolbarSlidePosition() const;
    // Sets the strip's offset at once, kept within the strip.
    void adjustToolbarContentOffset(double x);
    void rebuildButtonsKeepingOffset();
    // The favourites strip follows the catalogue's favourites.
    void updateFavorite();
    // "Original" shows the photograph as the engine has it now (in the
    // darkroom; the camera's no-film box stays).
    void updateToolbarWithInitialImage();
    // A custom film came or went: the strip is built again, keeping its
    // place and its marked film; a film just added to this group is scrolled
    // into sight.
    void catalogueChanged(const FilmRef& added);
    // A long press or a right click on a custom film's box: asks, then
    // removes it. A film in use is not removed.
    void customFilmContextAsked(int filmId);

    FilmGroupToolbar* parent() const;
    void setParent(FilmGroupToolbar* parent);

    // Stops listening for favourite changes; the strip is on its way out.
    void stopObserving();

    View* toolbar() const { return m_toolbar; }
    ScrollView* mainGroupScroll() const { return m_mainGroupScroll; }
    const std::vector<FilmRef>& films() const { return m_films; }
    FilmRef currentFilm() const { return m_currentFilm; }
    // The strip's button with the tag, if any.
    MyButton* buttonWithTag(int tag) const;
    // The tag of the button marked with the dot, or nothing.
    std::optional<int> markedTag() const;

private:
    void controlsPressed(MyButton*) { showControls(); }
    void backPressed(MyButton*) { backButtonPressed(); }
    bool cameraIsVisible() const;
    // Steps 1 to 3 of marking, by the button's tag; the marked button or null.
    MyButton* markTag(int tag, bool withControls);
    void removeMarkers();
    void scrollToButton(const MyButton* button);
    static void addDot(MyButton* button);
    std::unique_ptr<MyButton> makeOriginalButton();
    std::unique_ptr<MyButton> makeFilmButton(const Film& film);
    void putThumbnailOn(MyButton* original);

    std::string m_package;
    View* m_toolbar = nullptr;
    ScrollView* m_mainGroupScroll = nullptr;
    std::vector<FilmRef> m_films;
    FilmRef m_currentFilm;
    QPointer<FilmGroupToolbar> m_parent;
    QPointer<View> m_thumbnail;
    bool m_observing = false;
};

} // namespace halvane
