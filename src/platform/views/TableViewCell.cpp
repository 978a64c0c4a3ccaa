/*
 * Creates each part (title, subtitle, picture) on the first call to its accessor, adds it as a
 * subview and asks for layout. layoutSubviews places only the parts that exist and uses the
 * picture only when it holds an image, so unused parts take neither memory nor room.
 */
#include "platform/views/TableViewCell.h"

#include "platform/views/ImageView.h"
#include "platform/views/Label.h"

namespace halvane {

TableViewCell::TableViewCell(const QRectF& frame)
    : CollectionViewCell(frame)
{
}

Label* TableViewCell::textLabel()
{
    if (!m_text) {
        m_text = new Label;
        addSubview(m_text);
        setNeedsLayout();
    }
    return m_text;
}

Label* TableViewCell::detailTextLabel()
{
    if (!m_detail) {
        m_detail = new Label;
        QFont f = Label::defaultFont();
        // The subtitle gets a smaller 12-pixel copy of the default font.
        f.setPixelSize(12);
        m_detail->setFont(f);
        addSubview(m_detail);
        setNeedsLayout();
    }
    return m_detail;
}

ImageView* TableViewCell::imageView()
{
    if (!m_image) {
        m_image = new ImageView;
        m_image->setContentMode(ImageView::ContentMode::Center);
        addSubview(m_image);
        setNeedsLayout();
    }
    return m_image;
}

void TableViewCell::layoutSubviews()
{
    double x = 15.0;
    const double h = height();
    // The picture takes room only when it holds an image; the text then starts 15 points past it.
    if (m_image && !m_image->image().isNull()) {
        const QSizeF s = m_image->sizeThatFits({});
        m_image->setFrame(QRectF(x, (h - s.height()) / 2.0, s.width(), s.height()));
        x += s.width() + 15.0;
    }
    const double w = std::max(0.0, width() - x - 15.0);
    const bool detail = m_detail && !m_detail->text().isEmpty();
    if (m_text) {
        const double th = m_text->font().pixelSize() * 1.3;
        // With a non-empty subtitle, the title sits just above the middle and the subtitle starts
        // 2 points below it. Otherwise the title is centred: for a height of 44 and a 16-pixel
        // font, th = 20.8, so y = 11.6 alone, or 1.2 above a subtitle.
        m_text->setFrame(QRectF(x, detail ? h / 2.0 - th : (h - th) / 2.0, w, th));
    }
    if (m_detail)
        m_detail->setFrame(QRectF(x, h / 2.0 + 2.0, w, m_detail->font().pixelSize() * 1.3));
}

} // namespace halvane
