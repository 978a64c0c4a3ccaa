#pragma once

#include <QImage>

#include "platform/image/Bitmap.h"
#include "platform/views/View.h"

namespace halvane {

// Shows the newest film-look frame, filling the view (the frame has the
// view's 3:4 shape). The frame's pixels are shown where they lie, not copied.
class CameraPreviewView : public View {
    Q_OBJECT
public:
    explicit CameraPreviewView(const QRectF& frame);

    void showFrame(const BitmapRef& frame);
    const BitmapRef& currentFrame() const { return m_frame; }
    int64_t framesShown() const { return m_shown; }

protected:
    void draw(QPainter& painter, const QRectF& rect) override;

private:
    BitmapRef m_frame;
    QImage m_image;
    int64_t m_shown = 0;
};

} // namespace halvane
