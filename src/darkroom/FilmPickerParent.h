#pragma once

#include <QObject>
#include <QPointer>

namespace halvane {

// What the film picker and the film controls' button bar need of the screen
// that holds them: the darkroom's toolbar host now, the camera screen later
// (which may include this header and the picker's for that alone).
//
// The implementer must be a QObject (any view is): the picker holds it weakly.
class FilmPickerParent {
public:
    virtual ~FilmPickerParent() = default;

    // The picker's controls button was pressed over the active film.
    virtual void showFilmControls() = 0;
    // The film controls were closed by OK or cancel: the picker comes back.
    virtual void hideFilmControllerAndShowFilmToolbar() = 0;
    // True when a picked film goes to the live camera (its screen in front,
    // no darkroom over it) rather than to the darkroom's layer engine. The
    // picker then shows the no-film picture for "Original".
    virtual bool isLiveCameraVisible() const { return false; }
};

// A weak reference to a FilmPickerParent that is a QObject: empty once the
// object is gone, and empty from the start for one that is not a QObject.
class WeakFilmPickerParent {
public:
    WeakFilmPickerParent() = default;
    WeakFilmPickerParent(FilmPickerParent* parent)
        : m_object(dynamic_cast<QObject*>(parent))
        , m_parent(m_object ? parent : nullptr)
    {
    }

    FilmPickerParent* get() const { return m_object ? m_parent : nullptr; }
    FilmPickerParent* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    QPointer<QObject> m_object;
    FilmPickerParent* m_parent = nullptr;
};

} // namespace halvane
