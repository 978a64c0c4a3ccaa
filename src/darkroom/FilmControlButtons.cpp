/*
 * The cancel and OK bar of the film controls, working on the film of the layer engine's current
 * working layer. updateInformation has to run when the controls open, so that cancel has a
 * favourite mark and chosen ISO to put back. Cancel restores and saves both and announces the
 * favourite change, then drops the cached images from the layer onward and discards the layer's
 * edits. OK keeps the edits, or deletes the layer when its filter value is zero. Both end by
 * asking the picker parent, if still alive, to swap back to the film toolbar.
 */
#include "darkroom/FilmControlButtons.h"
#include "foundation/NotificationNames.h"

#include "film/FilmEngine.h"
#include "layers/DarkroomFilmLayer.h"
#include "layers/LayerEngine.h"
#include "platform/NotificationCenter.h"

namespace halvane {

namespace {
}

FilmControlButtons::FilmControlButtons(const QRectF& frame)
    : ToolbarSliderButtons(frame)
{
}

FilmRef FilmControlButtons::getCurrentFilm() const
{
    auto layer = std::dynamic_pointer_cast<DarkroomFilmLayer>(LayerEngine::getInstance().getCurrentWorkingLayer());
    return layer ? layer->getFilm() : nullptr;
}

void FilmControlButtons::updateInformation()
{
    const FilmRef film = getCurrentFilm();
    // With no film layer, the remembered values stay as they were: those of an earlier opening, or
    // the defaults false and 0.
    if (!film)
        return;
    m_originalFavoritValue = film->getFavorite();
    m_originalIso = film->getChangedIso();
}

void FilmControlButtons::cancelButtonPressed()
{
    if (const FilmRef film = getCurrentFilm()) {
        film->setFavorite(m_originalFavoritValue);
        film->setChangedIso(m_originalIso);
        FilmEngine::getInstance().saveFilmAfterChangingToFavoriteOrNot();
        NotificationCenter::defaultCenter().post(notification::filmHasChangedFavorite);
    }
    endOfCancelButtonPressed();
}

void FilmControlButtons::endOfCancelButtonPressed()
{
    // This step runs even when getCurrentFilm found nothing, so a working layer that is not a film
    // layer still has its edits cancelled.
    LayerEngine& engine = LayerEngine::getInstance();
    const DarkroomLayerRef layer = engine.getCurrentWorkingLayer();
    if (layer) {
        engine.invalidateCachedImageAndEveryOneAfterLayer(layer.get());
        engine.cancelAnyChangesInCurrentEditingLayer();
        engine.setWorkingLayer(layer);
    }
    closeFilmControls();
}

void FilmControlButtons::okButtonPressed()
{
    LayerEngine& engine = LayerEngine::getInstance();
    if (const DarkroomLayerRef layer = engine.getCurrentWorkingLayer()) {
        // A filter value of exactly zero deletes the layer instead of keeping its edit.
        if (layer->getFilterValue() != 0.0) {
            engine.useAnyChangesInCurrentEditingLayer();
            engine.setWorkingLayer(layer);
        } else {
            engine.deleteLayer(layer);
        }
    }
    closeFilmControls();
}

void FilmControlButtons::closeFilmControls()
{
    if (FilmPickerParent* parent = getParent())
        parent->hideFilmControllerAndShowFilmToolbar();
}

} // namespace halvane
