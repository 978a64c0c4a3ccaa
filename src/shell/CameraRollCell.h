#pragma once

#include <QImage>

#include "platform/views/CollectionViewCell.h"

namespace halvane {

class ImageView;

// One thumbnail of the photo grid: the picture inset by 5 points, fitted,
// with rounded corners. A picture that cannot be read leaves the cell a
// plain neutral tile.
class CameraRollCell : public CollectionViewCell {
    Q_OBJECT
public:
    static constexpr double imageInset = 5.0;
    static constexpr double imageCornerRadius = 12.0;

    explicit CameraRollCell(const QRectF& frame = {});

    // A null picture is ignored.
    void setImage(const QImage& image);
    QImage getImage() const;
    // Where the picture lies in the cell: its size fitted into the image
    // view's, centred in the cell.
    QRectF getImageFrame() const;

    // The picture could not be had: a neutral grey tile in its place.
    void showEmptyTile();
    bool isShowingEmptyTile() const { return m_emptyTile; }

    ImageView* imageView() const { return m_imageView; }
    void prepareForReuse() override;

    static QColor emptyTileColor();

protected:
    void layoutSubviews() override;

private:
    ImageView* m_imageView = nullptr;
    bool m_emptyTile = false;
};

} // namespace halvane
