#pragma once

#include <QImage>
#include <QPointF>

#include "platform/views/CollectionViewCell.h"

namespace halvane {

class AnimationClock;
class ImageView;

// One thumbnail of the photo grid: the picture inset by 5 points, fitted,
// with rounded corners. A picture that cannot be read leaves the cell a
// plain neutral tile. A right click or a long press on it asks for its
// context menu instead of opening it, once the touch is over (the grid asks
// the cell when the tap comes).
class CameraRollCell : public CollectionViewCell {
    Q_OBJECT
public:
    static constexpr double imageInset = 5.0;
    static constexpr double imageCornerRadius = 12.0;
    static constexpr double longPressSeconds = 0.7;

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

    // True once when the touch now ending was a right click or a long press;
    // the request is used up by asking.
    bool takeContextRequest();
    // Where the last touch on the cell began, in window points.
    QPointF contextPoint() const { return m_contextPoint; }

    void touchesBegan(const Touch& touch) override;
    void touchesMoved(const Touch& touch) override;
    void touchesEnded(const Touch& touch) override;
    void touchesCancelled(const Touch& touch) override;

    static QColor emptyTileColor();
    ~CameraRollCell() override;

protected:
    void layoutSubviews() override;

private:
    void cancelLongPress();

    ImageView* m_imageView = nullptr;
    bool m_emptyTile = false;
    bool m_contextRequested = false;
    QPointF m_contextPoint;
    int m_longPressTimer = 0;
    AnimationClock* m_longPressClock = nullptr;
};

} // namespace halvane
