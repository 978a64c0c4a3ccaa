#pragma once

#include <QImage>

#include "platform/image/Bitmap.h"
#include "platform/views/View.h"

namespace halvane {

// Shows the newest film-look frame whole, centred in the view: the still
// holds the whole frame, so what is framed is what is taken. A frame of the
// view's 3:4 shape fills it. The frame's pixels are shown where they lie,
// not copied.
class CameraPreviewView : public View {
    Q_OBJECT
public:
    explicit CameraPreviewView(const QRectF& frame);

    void showFrame(const BitmapRef& frame);
    const BitmapRef& currentFrame() const { return m_frame; }
    int64_t framesShown() const { return m_shown; }
    // Where the current frame is drawn, in the view's points; empty without one.
    QRectF frameRect() const;

protected:
    void draw(QPainter& painter, const QRectF& rect) override;

private:
    BitmapRef m_frame;
    QImage m_image;
    int64_t m_shown = 0;
};

} // namespace halvane
