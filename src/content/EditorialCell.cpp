/*
 * Builds an article card: a shadowed container holding an aspect-fit image view and a read-only
 * title view. useEditorial fills both from an article and sizes the title to its text.
 * layoutSubviews refits them to the cell's bounds, and prepareForReuse clears only the picture.
 */
#include "content/EditorialCell.h"

#include "foundation/Util.h"
#include "platform/views/ImageView.h"
#include "platform/views/TextView.h"
#include "widgets/WidgetImages.h"
#include "widgets/WidgetStyle.h"

#include <algorithm>

namespace halvane {

namespace {
constexpr double kRadius = 22.5;
constexpr double kTitleSide = 45.0; // the title leaves 22.5 on either side
} // namespace

EditorialCell::EditorialCell(const QRectF& frame)
    : CollectionViewCell(frame)
{
    // The container and the title ignore touches, leaving them to the cell.
    auto container = std::make_unique<View>(bounds());
    container->setCornerRadius(kRadius);
    container->setShadowColor(Qt::black);
    container->setShadowOpacity(0.2);
    container->setShadowRadius(8.0);
    container->setShadowOffset(QPointF(0.0, 6.0));
    container->setUserInteractionEnabled(false);
    m_container = addSubview(std::move(container));

    auto image = std::make_unique<ImageView>(bounds());
    image->setContentMode(ImageView::ContentMode::AspectFit);
    // Clipping with the container's radius makes the picture's corners follow the card.
    image->setClipsToBounds(true);
    image->setCornerRadius(kRadius);
    m_imageView = m_container->addSubview(std::move(image));

    // Initial title frame: width less 45 (never negative), height 90, centre 45, so its top is 0;
    // for a 300-wide cell that is 255 wide at x 22.5.
    auto title = std::make_unique<TextView>(QRectF(0, 0, std::max(0.0, width() - kTitleSide), 90));
    title->setCenter(QPointF(width() / 2.0, 45.0));
    title->setAlignment(Qt::AlignLeft);
    title->setEditable(false);
    title->setSelectable(false);
    title->setUserInteractionEnabled(false);
    title->setScrollEnabled(false);
    title->setShowsVerticalScrollIndicator(false);
    title->setShowsHorizontalScrollIndicator(false);
    m_titleLabel = m_container->addSubview(std::move(title));
}

void EditorialCell::layoutSubviews() {
    m_container->setFrame(bounds());
    m_imageView->setFrame(m_container->bounds());
    if (m_editorial) {
        // Keep the title's place when the cell changes size.
        const QSizeF title = m_titleLabel->size();
        // The title keeps its size; only its position is recentred, with the top at 22.5.
        m_titleLabel->setFrame(QRectF((width() - title.width()) / 2.0, 22.5, title.width(), title.height()));
    }
}

void EditorialCell::useEditorial(const EditorialRef& editorial) {
    m_editorial = editorial;
    // A null article is stored, but the views keep what they showed.
    if (!editorial) return;
    m_imageView->setImage(WidgetImages::toQImage(editorial->getMainEditorialImage()));
    m_titleLabel->setBackgroundColor(Qt::transparent);
    m_titleLabel->setFont(WidgetStyle::font(Util::getEditorialTitleFontForSize(30)));
    m_titleLabel->setTextColor(WidgetStyle::colorFromHexString(editorial->getTitleColor()));
    m_titleLabel->setText(QString::fromStdString(editorial->getTitle()));
    const double fitWidth = std::max(0.0, width() - kTitleSide);
    const QSizeF fits = m_titleLabel->sizeThatFits(QSizeF(fitWidth, 10000.0));
    // Never narrower than the available width, so short titles share one left edge; at cell width
    // 300 a 180-wide title still gets w 255 and x 22.5.
    const double w = std::max(fits.width(), fitWidth);
    m_titleLabel->setFrame(QRectF((width() - w) / 2.0, 22.5, w, fits.height()));
}

void EditorialCell::prepareForReuse() {
    m_imageView->setImage(QImage());
}

} // namespace halvane
