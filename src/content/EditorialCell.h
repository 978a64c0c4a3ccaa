#pragma once

#include "content/Editorial.h"
#include "platform/views/CollectionViewCell.h"

namespace halvane {

class ImageView;
class TextView;

// One article card: the main picture with rounded corners and a soft
// shadow, the title over its top.
class EditorialCell : public CollectionViewCell {
    Q_OBJECT
public:
    static constexpr const char* reuseIdentifier = "cellEditorialIdentifier";

    explicit EditorialCell(const QRectF& frame = {});

    void useEditorial(const EditorialRef& editorial);
    void prepareForReuse() override;

    ImageView* imageView() const { return m_imageView; }
    TextView* titleLabel() const { return m_titleLabel; }
    EditorialRef editorial() const { return m_editorial; }

protected:
    void layoutSubviews() override;

private:
    View* m_container = nullptr;
    ImageView* m_imageView = nullptr;
    TextView* m_titleLabel = nullptr;
    EditorialRef m_editorial;
};

} // namespace halvane
