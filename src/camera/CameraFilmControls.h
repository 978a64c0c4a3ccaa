#pragma once

#include <QPointer>

#include "darkroom/FilmControlButtons.h"
#include "darkroom/FilmControls.h"

namespace halvane {

class CameraView;

// The film controls over the live camera: the film is the camera's, and a
// new ISO only asks the preview for new grain.
class FilmControlsInCamera : public FilmControls {
    Q_OBJECT
public:
    explicit FilmControlsInCamera(const QRectF& frame = {});

    FilmRef getCurrentFilm() const override;
    int getCurrentIso() const override { return catalogueIso(getCurrentFilm()); }
    void updateFilmWithFilmId(int filmId) override;

    CameraView* parent() const { return m_parent.data(); }
    void setParent(CameraView* parent) { m_parent = parent; }

private:
    QPointer<CameraView> m_parent;
};

// Their OK / cancel bar: shows the film's name; cancel puts favourite and
// ISO back and rebuilds the grain; OK keeps what was tapped (saved then).
class FilmControlsButtonInCamera : public FilmControlButtons {
    Q_OBJECT
public:
    explicit FilmControlsButtonInCamera(const QRectF& frame = {});

    void setLayerName() override;
    FilmRef getCurrentFilm() const override;
    void endOfCancelButtonPressed() override;
    void okButtonPressed() override;

    CameraView* cameraParent() const { return m_camera.data(); }
    void setCameraParent(CameraView* parent);

private:
    QPointer<CameraView> m_camera;
};

} // namespace halvane
