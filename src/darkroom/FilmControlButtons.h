#pragma once

#include "darkroom/FilmPickerParent.h"
#include "darkroom/ToolbarSliderButtons.h"
#include "film/Film.h"

namespace halvane {

// The cancel / OK bar of the film controls. It remembers the film's favourite
// mark and chosen ISO when the controls open; cancel puts both back (and the
// film layer's grain with them), OK keeps what was chosen.
//
// This is the darkroom's version: the film is the one of the layer engine's
// working layer. Its parent is the screen holding the picker, told when the
// controls close.
class FilmControlButtons : public ToolbarSliderButtons {
    Q_OBJECT
public:
    explicit FilmControlButtons(const QRectF& frame = {});

    // Remembers the film's favourite mark and chosen ISO.
    void updateInformation();
    void cancelButtonPressed() override;
    virtual void endOfCancelButtonPressed();
    void okButtonPressed() override;
    virtual FilmRef getCurrentFilm() const;

    // The screen holding the picker (the darkroom's toolbar host, the camera
    // screen); kept weakly.
    FilmPickerParent* getParent() const { return m_filmParent.get(); }
    void setParent(FilmPickerParent* parent) { m_filmParent = WeakFilmPickerParent(parent); }

    bool getOriginalFavoritValue() const { return m_originalFavoritValue; }
    int getOriginalIso() const { return m_originalIso; }

protected:
    void closeFilmControls();

private:
    bool m_originalFavoritValue = false;
    int m_originalIso = 0;
    WeakFilmPickerParent m_filmParent;
};

} // namespace halvane
