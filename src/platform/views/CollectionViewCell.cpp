#include "platform/views/CollectionViewCell.h"

namespace halvane {

CollectionViewCell::CollectionViewCell(const QRectF& frame)
    : View(frame)
{
}

} // namespace halvane
