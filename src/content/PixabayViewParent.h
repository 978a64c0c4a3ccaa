#pragma once

#include "platform/image/Bitmap.h"
#include "platform/photos/PhotoAsset.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace halvane {

// What the stock-image page needs of the screen that holds it (the main
// screen): the darkroom put up empty, then the chosen picture handed over,
// and the heights of the darkroom's bars, so the picture flies to where the
// darkroom will show it.
//
// The implementer must be a QObject (any view is): the page holds it weakly.
class PixabayViewParent {
public:
    virtual ~PixabayViewParent() = default;

    virtual void showDarkroomWithoutImage() = 0;
    // A stock picture comes with no library asset.
    virtual void startDevelopImage(const BitmapRef& image, const std::optional<PhotoAsset>& asset) = 0;
    // DarkroomToolbarView::getToolbarHeight() and FilmToolbar::getFilmToolbarHeight().
    virtual double darkroomToolbarHeight() const = 0;
    virtual double filmToolbarHeight() const = 0;
};

// A weak reference to a PixabayViewParent that is a QObject.
class WeakPixabayViewParent {
public:
    WeakPixabayViewParent() = default;
    WeakPixabayViewParent(PixabayViewParent* parent)
        : m_object(dynamic_cast<QObject*>(parent))
        , m_parent(m_object ? parent : nullptr)
    {
    }
    PixabayViewParent* get() const { return m_object ? m_parent : nullptr; }

private:
    QPointer<QObject> m_object;
    PixabayViewParent* m_parent = nullptr;
};

} // namespace halvane
