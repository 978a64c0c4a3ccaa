/*
 * Draws one photo grid tile and reads presses on it. The image view always holds the picture's
 * fitted frame inside a 5-point inset, so its rounded clip follows the picture; with no picture it
 * fills the inset box in the neutral tile colour. The touch handlers track whether a right click
 * or a 0.7 s hold makes this touch a context request; moving past the scroll slop or ending the
 * touch drops it, and takeContextRequest reads and clears it. The long-press timer lives on the
 * animation clock that started it and is cancelled on every path that ends the touch.
 */
#include "shell/CameraRollCell.h"

#include <QPointer>

#include <cmath>

#include "foundation/Util.h"
#include "platform/views/AnimationClock.h"
#include "platform/views/ImageView.h"
#include "platform/views/ScrollView.h"
#include "platform/views/Touch.h"

namespace halvane {

CameraRollCell::CameraRollCell(const QRectF& frame) : CollectionViewCell(frame) {
    setBackgroundColor(Qt::transparent);
    // The tile colour is set after adding so the empty cell already shows as a neutral tile.
    auto image = std::make_unique<ImageView>(bounds().adjusted(imageInset, imageInset, -imageInset, -imageInset));
    image->setContentMode(ImageView::ContentMode::AspectFit);
    image->setCornerRadius(imageCornerRadius);
    image->setClipsToBounds(true);
    image->setUserInteractionEnabled(false);
    m_imageView = addSubview(std::move(image));
    m_imageView->setBackgroundColor(emptyTileColor());
}

QColor CameraRollCell::emptyTileColor() {
    // Picks between a dark and a light grey according to the dark mode setting.
    return Util::useDarkMode() ? QColor(0x3a, 0x36, 0x38) : QColor(0xd6, 0xd4, 0xd5);
}

// The image view hugs the fitted picture, so its rounded clip rounds the
// picture's own corners.
void CameraRollCell::layoutSubviews() { m_imageView->setFrame(getImageFrame()); }

void CameraRollCell::setImage(const QImage& image) {
    // A null image leaves the previous picture or tile untouched.
    if (image.isNull()) return;
    m_emptyTile = false;
    m_imageView->setBackgroundColor(Qt::transparent);
    m_imageView->setImage(image);
    m_imageView->setFrame(getImageFrame());
}

QImage CameraRollCell::getImage() const { return m_imageView->image(); }

QRectF CameraRollCell::getImageFrame() const {
    const QRectF box = bounds().adjusted(imageInset, imageInset, -imageInset, -imageInset);
    const QImage image = m_imageView->image();
    if (image.isNull()) return box;
    // The size is taken in points: a 200 by 100 pixel image at ratio 2 counts as 100 by 50.
    const double dpr = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    const Util::Size fitted =
        Util::getSizeThatFitsInCGSize({image.width() / dpr, image.height() / dpr}, {box.width(), box.height()});
    // Centred in the whole cell: a fitted size of 90 by 45 in a 100-point cell gives the origin
    // (5, 27.5).
    return QRectF((width() - fitted.width) / 2, (height() - fitted.height) / 2, fitted.width, fitted.height);
}

void CameraRollCell::showEmptyTile() {
    m_emptyTile = true;
    m_imageView->setImage(QImage());
    m_imageView->setBackgroundColor(emptyTileColor());
    m_imageView->setFrame(getImageFrame());
}

CameraRollCell::~CameraRollCell() { cancelLongPress(); }

// Also stops any pending long press, so a request cannot arrive after it has been read.
bool CameraRollCell::takeContextRequest() {
    const bool asked = m_contextRequested;
    m_contextRequested = false;
    cancelLongPress();
    return asked;
}

void CameraRollCell::cancelLongPress() {
    // The timer is cancelled on the clock that scheduled it, which need not be the current one
    // now.
    if (m_longPressTimer && m_longPressClock) m_longPressClock->cancel(m_longPressTimer);
    m_longPressTimer = 0;
    m_longPressClock = nullptr;
}

void CameraRollCell::touchesBegan(const Touch& touch) {
    cancelLongPress();
    m_contextPoint = touch.startScenePosition;
    // A right click asks at once; only a left press waits for the long-press timer.
    m_contextRequested = touch.button == Qt::RightButton;
    if (m_contextRequested) return;
    AnimationClock& clock = AnimationClock::current();
    m_longPressClock = &clock;
    QPointer<CameraRollCell> self(this);
    // The timer only marks the request; the grid reads it through takeContextRequest.
    m_longPressTimer = clock.after(longPressSeconds, [self] {
        if (!self) return;
        self->m_longPressTimer = 0;
        self->m_longPressClock = nullptr;
        self->m_contextRequested = true;
    });
}

void CameraRollCell::touchesMoved(const Touch& touch) {
    // A finger that wanders is scrolling or changing its mind.
    const QPointF d = touch.scenePosition - touch.startScenePosition;
    if (std::hypot(d.x(), d.y()) >= ScrollView::touchSlop) {
        cancelLongPress();
        // A right click keeps its request even when the pointer moves.
        if (touch.button != Qt::RightButton) m_contextRequested = false;
    }
}

void CameraRollCell::touchesEnded(const Touch&) {
    cancelLongPress();
    // Any request not taken by then is dropped, so takeContextRequest must run before the cell's
    // touchesEnded.
    m_contextRequested = false;
}

void CameraRollCell::touchesCancelled(const Touch&) {
    cancelLongPress();
    m_contextRequested = false;
}

void CameraRollCell::prepareForReuse() {
    // Never the previous item's picture; a quiet tile until the new one comes.
    cancelLongPress();
    m_contextRequested = false;
    m_emptyTile = false;
    m_imageView->setImage(QImage());
    m_imageView->setBackgroundColor(emptyTileColor());
    m_imageView->setFrame(getImageFrame());
}

} // namespace halvane
