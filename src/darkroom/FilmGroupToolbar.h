#pragma once

#include "darkroom/FilmPickerParent.h"
#include "platform/views/View.h"

#include <QPointer>

#include <array>
#include <string>

namespace halvane {

class FilmToolbar;
class MyButton;
class ScrollView;

// The film picker along the bottom of the darkroom and of the camera: the
// film groups as boxes (favourites, colour, slide, black and white, instant,
// infrared). A group slides the list down out of sight and slides in that
// group's film strip (FilmToolbar); the strip's back button reverses it.
// Favourites show only while some film of the catalogue is a favourite.
class FilmGroupToolbar : public View {
    Q_OBJECT
public:
    static constexpr double groupListSlideSeconds = 0.25;
    static constexpr double stripSlideSeconds = 0.1;
    // The id of the state with the group list showing and no group open.
    static constexpr const char* mainPackage = "Main";

    explicit FilmGroupToolbar(const QRectF& frame = {});
    ~FilmGroupToolbar() override;

    // select_color's height + 20, as an integer.
    static int getToolbarHeight();

    void createMainFilmGroups();
    void groupButtonPressed(MyButton* button);
    // Replaces any open strip by the group's strip and slides it in.
    void createPackage(const std::string& package, bool animated);
    // An open strip slides away and the groups come back; with none open the
    // groups scroll back to their start.
    void removeFilmToolbarAndShowUsSelfAgain();
    // The open group's id, or "Main".
    std::string getVisiblePackage() const;
    // The strip's horizontal offset when a group is open, else the group list's.
    double getCurrentToolbarSlidePosition() const;
    // Restores a picker state handed over from another screen: the group
    // open (or the list for "Main"), the film marked, the offset.
    void setCurrentFilmButtonForFilm(int filmId, const std::string& package, double scrollPosition);
    void rearrangeButtonsAndMaybeShowFavoriteButton();
    // Passed on to the parent.
    void showFilmControls();

    FilmPickerParent* parent() const { return m_parent.get(); }
    void setParent(FilmPickerParent* parent) { m_parent = WeakFilmPickerParent(parent); }

    View* toolbar() const { return m_toolbar; }
    ScrollView* mainGroupScroll() const { return m_mainGroupScroll; }
    FilmToolbar* filmToolbar() const;
    MyButton* favoriteButton() const { return m_buttons[0]; }
    MyButton* colorButton() const { return m_buttons[1]; }
    MyButton* slideButton() const { return m_buttons[2]; }
    MyButton* bwButton() const { return m_buttons[3]; }
    MyButton* instantButton() const { return m_buttons[4]; }
    MyButton* infraredButton() const { return m_buttons[5]; }
    // The group list's centre y while it shows, and while a group is open.
    double groupListShownCenterY() const;
    double groupListHiddenCenterY() const;

protected:
    void resized(QSizeF old) override;

private:
    void groupPressed(MyButton* button) { groupButtonPressed(button); }
    // Makes a strip of the group and places it one width to the right.
    FilmToolbar* addStrip(const std::string& package);
    void removeStrip(FilmToolbar* strip);

    View* m_toolbar = nullptr;
    ScrollView* m_mainGroupScroll = nullptr;
    // favourites, colour, slide, black and white, instant, infrared
    std::array<MyButton*, 6> m_buttons {};
    QPointer<FilmToolbar> m_filmToolbar;
    WeakFilmPickerParent m_parent;
};

// The almost-white panel look of the picker's bars; in light mode also the
// white border, the rounded corners and the faint shadow.
void styleFilmPickerPanel(View* panel);

} // namespace halvane
