#pragma once

#include "platform/views/CollectionViewCell.h"

namespace halvane {

class ImageView;
class Label;

// A table row: an optional picture on the left, a title and under it a
// subtitle, made on first use.
class TableViewCell : public CollectionViewCell {
    Q_OBJECT
public:
    explicit TableViewCell(const QRectF& frame = {});

    Label* textLabel();
    Label* detailTextLabel();
    ImageView* imageView();

protected:
    void layoutSubviews() override;

private:
    Label* m_text = nullptr;
    Label* m_detail = nullptr;
    ImageView* m_image = nullptr;
};

} // namespace halvane
