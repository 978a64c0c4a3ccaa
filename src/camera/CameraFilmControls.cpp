#include "camera/CameraFilmControls.h"

#include "camera/CameraView.h"
#include "platform/views/Label.h"

namespace halvane {

FilmControlsInCamera::FilmControlsInCamera(const QRectF& frame) : FilmControls(frame) {}

FilmRef FilmControlsInCamera::getCurrentFilm() const { return m_parent ? m_parent->getCurrentFilm() : nullptr; }

void FilmControlsInCamera::updateFilmWithFilmId(int) {
    if (m_parent) m_parent->forceCameraToRebuildGrainImage();
}

FilmControlsButtonInCamera::FilmControlsButtonInCamera(const QRectF& frame) : FilmControlButtons(frame) {}

void FilmControlsButtonInCamera::setCameraParent(CameraView* parent) {
    m_camera = parent;
    setParent(static_cast<FilmPickerParent*>(parent));
}

void FilmControlsButtonInCamera::setLayerName() {
    FilmControlButtons::setLayerName();
    const FilmRef film = getCurrentFilm();
    if (layerLabel()) layerLabel()->setText(film ? QString::fromStdString(film->getFilmName()).toUpper() : QString());
}

FilmRef FilmControlsButtonInCamera::getCurrentFilm() const { return m_camera ? m_camera->getCurrentFilm() : nullptr; }

void FilmControlsButtonInCamera::endOfCancelButtonPressed() {
    if (m_camera) m_camera->forceCameraToRebuildGrainImage();
    closeFilmControls();
}

void FilmControlsButtonInCamera::okButtonPressed() { closeFilmControls(); }

} // namespace halvane
