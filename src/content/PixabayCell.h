#pragma once

#include "platform/CancelToken.h"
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
    ~PixabayCell() override;

    // Stops the cell's download: a reused cell shows another result.
    void prepareForReuse() override;
    // Shows the picture at the address once it has been decoded off the
    // screen's thread (from the cache or the network); the cell stays as it
    // is until then. A new address or reuse cancels the one before.
    void setImage(const std::string& url);
    // The page was left: the download stops, the address stays.
    void cancelLoad();
    // Back on the page: asks again for a picture that did not come.
    void loadAgainIfMissing();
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
    CancelToken m_load;
};

} // namespace halvane
