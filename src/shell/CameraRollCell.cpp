#include "shell/CameraRollCell.h"

#include "foundation/Util.h"
#include "platform/views/ImageView.h"

namespace halvane {

CameraRollCell::CameraRollCell(const QRectF& frame) : CollectionViewCell(frame) {
    setBackgroundColor(Qt::transparent);
    auto image = std::make_unique<ImageView>(bounds().adjusted(imageInset, imageInset, -imageInset, -imageInset));
    image->setContentMode(ImageView::ContentMode::AspectFit);
    image->setCornerRadius(imageCornerRadius);
    image->setClipsToBounds(true);
    image->setUserInteractionEnabled(false);
    m_imageView = addSubview(std::move(image));
    m_imageView->setBackgroundColor(emptyTileColor());
}

QColor CameraRollCell::emptyTileColor() {
    return Util::useDarkMode() ? QColor(0x3a, 0x36, 0x38) : QColor(0xd6, 0xd4, 0xd5);
}

// The image view hugs the fitted picture, so its rounded clip rounds the
// picture's own corners.
void CameraRollCell::layoutSubviews() { m_imageView->setFrame(getImageFrame()); }

void CameraRollCell::setImage(const QImage& image) {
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
    const double dpr = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    const Util::Size fitted =
        Util::getSizeThatFitsInCGSize({image.width() / dpr, image.height() / dpr}, {box.width(), box.height()});
    return QRectF((width() - fitted.width) / 2, (height() - fitted.height) / 2, fitted.width, fitted.height);
}

void CameraRollCell::showEmptyTile() {
    m_emptyTile = true;
    m_imageView->setImage(QImage());
    m_imageView->setBackgroundColor(emptyTileColor());
    m_imageView->setFrame(getImageFrame());
}

void CameraRollCell::prepareForReuse() {
    // Never the previous item's picture; a quiet tile until the new one comes.
    m_emptyTile = false;
    m_imageView->setImage(QImage());
    m_imageView->setBackgroundColor(emptyTileColor());
    m_imageView->setFrame(getImageFrame());
}

} // namespace halvane
