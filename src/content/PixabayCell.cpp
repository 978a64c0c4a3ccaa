/*
 * Shows one grid thumbnail and, while a chosen picture downloads, a ring drawn over it. setImage
 * starts a PictureDownload whose completion writes into the image view. The cell's CancelToken
 * m_load is cancelled and replaced on every new address, on reuse, on cancelLoad and in the
 * destructor, so a completion from an older request is dropped. The ring is a DownloadRing subview
 * that showDownloadPercentage creates on first use and removes once the fraction passes 0.99 or
 * the cell is reused; m_circle points at it only while it is attached.
 */
#include "content/PixabayCell.h"

#include "content/PictureDownload.h"
#include "foundation/Util.h"
#include "platform/views/ImageView.h"
#include "widgets/WidgetImages.h"
#include "widgets/WidgetStyle.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace halvane {

namespace {

// An open arc from three o'clock, clockwise, around the cell's centre.
class DownloadRing : public View {
public:
    explicit DownloadRing(const QRectF& frame)
        : View(frame)
    {
        setUserInteractionEnabled(false);
    }
    double fraction() const { return m_fraction; }
    void setFraction(double fraction)
    {
        // Out-of-range fractions are pinned, so -0.5 draws nothing and 1.7 draws a full circle.
        m_fraction = std::clamp(fraction, 0.0, 1.0);
        update();
    }

protected:
    void draw(QPainter& painter, const QRectF&) override
    {
        // The radius is a quarter of the width, capped at 22.5: a cell 60 wide gets 15, a cell 200
        // wide gets 22.5.
        const double radius = std::min(0.25 * width(), 22.5);
        const QPointF centre = bounds().center();
        const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
        QPainterPath path;
        path.arcMoveTo(circle, 0.0);
        // Qt's angles run counter-clockwise: a negative sweep turns clockwise on screen.
        path.arcTo(circle, 0.0, -360.0 * m_fraction);
        QPen pen(WidgetStyle::almostBlack(), 5.0);
        pen.setCapStyle(Qt::FlatCap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }

private:
    double m_fraction = 0.0;
};

} // namespace

PixabayCell::PixabayCell(const QRectF& frame)
    : CollectionViewCell(frame)
{
    auto image = std::make_unique<ImageView>(bounds());
    image->setContentMode(ImageView::ContentMode::AspectFit);
    image->setCornerRadius(12.0);
    image->setClipsToBounds(true);
    image->setUserInteractionEnabled(false);
    m_imageView = addSubview(std::move(image));
}

void PixabayCell::layoutSubviews() {
    m_imageView->setFrame(bounds());
    if (m_circle) m_circle->setFrame(bounds());
}

// The completion captures this, so it must not run once the cell is gone.
PixabayCell::~PixabayCell() { m_load.cancel(); }

void PixabayCell::prepareForReuse() {
    // Cancelling first keeps the old thumbnail's completion from writing into the cleared view.
    cancelLoad();
    if (m_circle) {
        m_circle->removeFromSuperview();
        m_circle = nullptr;
    }
    m_imageView->setImage(QImage());
    m_url.clear();
}

void PixabayCell::cancelLoad() {
    m_load.cancel();
    // A fresh token is needed because the cancelled one would stop the next request at once.
    m_load = CancelToken();
}

void PixabayCell::setImage(const std::string& url) {
    cancelLoad();
    m_url = url;
    // The token is the receiver: cancelled on reuse and in the destructor,
    // so a delivery that still comes finds this cell showing this address.
    PictureDownload::start(
        url, m_load, {},
        [this](BitmapRef picture, const std::string&) {
            // A failed download leaves the cell as it was; no error is shown for a thumbnail.
            if (picture) m_imageView->setImage(WidgetImages::toQImage(picture));
        },
        WorkPriority::Thumbnail);
}

void PixabayCell::loadAgainIfMissing() {
    // Asks again only if the cell still holds a result (index() >= 0) and has no picture, so a
    // picture already shown is not fetched twice.
    if (!m_url.empty() && m_imageView->image().isNull() && index() >= 0) setImage(m_url);
}

QImage PixabayCell::getImage() const { return m_imageView->image(); }

QRectF PixabayCell::getImageFrame() const {
    const QImage image = getImage();
    // With no picture yet, the whole cell is used as the frame.
    if (image.isNull()) return bounds();
    const QSizeF imageSize = image.deviceIndependentSize();
    const Util::Size fits = Util::getSizeThatFitsInCGSize({imageSize.width(), imageSize.height()},
                                                          {m_imageView->width(), m_imageView->height()});
    const QPointF centre = m_imageView->frame().center();
    return QRectF(centre.x() - fits.width / 2.0, centre.y() - fits.height / 2.0, fits.width, fits.height);
}

void PixabayCell::showDownloadPercentage(double fraction) {
    if (fraction > 0.99) {
        if (m_circle) {
            m_circle->removeFromSuperview();
            m_circle = nullptr;
        }
        return;
    }
    // The ring is created on the first report and reused for later ones.
    if (!m_circle) m_circle = addSubview(std::make_unique<DownloadRing>(bounds()));
    static_cast<DownloadRing*>(m_circle)->setFraction(fraction);
}

double PixabayCell::ringFraction() const {
    return m_circle ? static_cast<DownloadRing*>(m_circle)->fraction() : -1.0;
}

} // namespace halvane
