#pragma once

#include "platform/views/CollectionViewCell.h"

#include <QImage>

#include <string>

namespace halvane {

class ImageView;

// One result of the stock-image grid: the thumbnail, fetched once through
// the shared answer cache, and the ring that shows a chosen picture's download.
class PixabayCell : public CollectionViewCell {
    Q_OBJECT
public:
    static constexpr const char* reuseIdentifier = "pixabaycellIdentifier";

    explicit PixabayCell(const QRectF& frame = {});

    void prepareForReuse() override;
    // Shows the picture at the address: at once when the cache holds it,
    // else when it has arrived (still for the same address).
    void setImage(const std::string& url);
    QImage getImage() const;
    // Where the picture lies in the cell (aspect fit, centred).
    QRectF getImageFrame() const;
    // The download ring from 0 to `fraction` of a full turn; gone above 0.99.
    void showDownloadPercentage(double fraction);

    ImageView* imageView() const { return m_imageView; }
    // The ring, while one is shown.
    View* circle() const { return m_circle; }
    double ringFraction() const;
    const std::string& imageURL() const { return m_url; }

protected:
    void layoutSubviews() override;

private:
    ImageView* m_imageView = nullptr;
    View* m_circle = nullptr;
    std::string m_url;
};

} // namespace halvane
