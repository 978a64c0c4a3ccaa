#pragma once

#include "film/Film.h"
#include "platform/views/View.h"
#include "widgets/CircleView.h"

#include <QPointer>

#include <array>

namespace halvane {

class Label;
class MyButton;
class ScrollView;

// The controls of the active film: a strip of grain-ISO steps with a dot
// under the chosen one (the film's own ISO in blue), and the favourite
// toggle. A step changes the film's chosen ISO at once and the picture's
// grain follows; the favourite is announced to the pickers.
//
// This is the darkroom's version: the film is the one of the layer engine's
// working layer. The camera's version replaces getCurrentFilm and
// updateFilmWithFilmId.
class FilmControls : public View {
    Q_OBJECT
public:
    static constexpr std::array<int, 20> isoSteps {
        10, 25, 32, 40, 50, 64, 80, 100, 125, 160, 200, 320, 400, 500, 640, 800, 1000, 1250, 1600, 3200};
    static constexpr double stripWidth = 225;
    static constexpr double stepWidth = 45;
    static constexpr double stripInset = 90;

    explicit FilmControls(const QRectF& frame = {});

    // The toggle and the dot from the film; its own ISO in blue.
    void updateInformation();
    // The dot under the step n, scrolled to the middle; no dot for a value
    // that is not one of the steps.
    void scrollISOAndMakeItAsActive(int iso);
    void isoButtonPressed(MyButton* button);
    void favoriteButtonPressed();
    virtual FilmRef getCurrentFilm() const;
    // The ISO the picture shows: the working film layer's, which a reopened
    // edit brings with it.
    virtual int getCurrentIso() const;
    // The film's chosen ISO in the catalogue, else its own.
    static int catalogueIso(const FilmRef& film);
    // Gives the working film layer the film again, so its grain is remade
    // for the chosen ISO, and renders.
    virtual void updateFilmWithFilmId(int filmId);

    ScrollView* isoHolder() const { return m_isoHolder; }
    MyButton* favoriteButton() const { return m_favoriteButton; }
    // "Import look…": another program's lookup becomes a custom film.
    MyButton* importButton() const { return m_importButton; }
    MyButton* isoButton(int index) const { return m_isoButtons.at(size_t(index)); }
    // The step the dot is under, or 0 without a dot.
    int markedIso() const;
    static QColor nativeIsoColor();
    static QFont captionFont();

protected:
    void resized(QSizeF old) override;

private:
    void isoPressed(MyButton* button) { isoButtonPressed(button); }
    void favoritePressed(MyButton*) { favoriteButtonPressed(); }
    void importPressed(MyButton*);
    void addImportButton(const QRectF& panelFrame);
    Label* addCaption(const QString& text, double centreX, double width);

    View* m_panel = nullptr;
    Label* m_isoCaption = nullptr;
    Label* m_favoriteCaption = nullptr;
    View* m_clip = nullptr;
    View* m_mask = nullptr;
    ScrollView* m_isoHolder = nullptr;
    MyButton* m_favoriteButton = nullptr;
    MyButton* m_importButton = nullptr;
    std::array<MyButton*, isoSteps.size()> m_isoButtons {};
    QPointer<CircleView> m_marker;
    int m_markedIso = 0;
};

} // namespace halvane
