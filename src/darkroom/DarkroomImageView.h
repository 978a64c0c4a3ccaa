#pragma once

#include "layers/ImageDisplay.h"
#include "platform/views/ImageView.h"

#include <functional>

namespace halvane {

// The darkroom's photograph: whatever the layer engine hands it, drawn
// scaled to the view. Renders arrive as pixels from the background renderer
// and are shown without a copy; while one is under way a thin line along the
// bottom edge tells how far it has come.
class DarkroomImageView : public ImageView, public ImageDisplay {
    Q_OBJECT
public:
    explicit DarkroomImageView(const QRectF& frame = {});

    using ImageView::setImage;
    void setImage(const CIImageRef& image) override;
    void setBusy(bool busy) override;
    void setProgress(double fraction) override;

    // The pixels shown now (nothing before the first picture).
    BitmapRef shownBitmap() const { return m_bitmap; }
    bool isBusy() const { return m_busy; }
    // How many pictures it has been handed (tests and benchmarks).
    int pictureCount() const { return m_pictures; }
    // Runs after each picture is handed over (not for an empty one).
    void setPictureShownHandler(std::function<void()> handler) { m_shownHandler = std::move(handler); }

    // The bitmap's pixels as a picture, shared, not copied.
    static QImage imageFromBitmap(const BitmapRef& bitmap);

protected:
    void draw(QPainter& painter, const QRectF& rect) override;

private:
    BitmapRef m_bitmap;
    bool m_busy = false;
    double m_progress = 0.0;
    int m_pictures = 0;
    std::function<void()> m_shownHandler;
};

} // namespace halvane
