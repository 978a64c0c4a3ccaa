/*
 * Shows one numbered start picture filling a clipped view and swaps it whenever the changeTopImage
 * notification is posted; the number is read from the settings on every load and kept for
 * imageNumber().
 */
#include "shell/CommercialTopImage.h"

#include <cstdio>

#include "foundation/Settings.h"
#include "platform/NotificationCenter.h"
#include "platform/views/ImageView.h"
#include "foundation/NotificationNames.h"
#include "widgets/WidgetImages.h"

namespace halvane {

CommercialTopImage::CommercialTopImage(const QRectF& frame) : View(frame) {
    setClipsToBounds(true);
    auto image = std::make_unique<ImageView>(bounds());
    image->setContentMode(ImageView::ContentMode::AspectFill);
    image->setUserInteractionEnabled(false);
    image->setImage(getImageAndMabyShowCommercial());
    m_imageView = addSubview(std::move(image));
    // The observer captures this, so the destructor must remove it before the view goes.
    NotificationCenter::defaultCenter().addObserver(this, notification::changeTopImage,
                                                    [this](const Notification&) { changeTopImage(); });
}

CommercialTopImage::~CommercialTopImage() { NotificationCenter::defaultCenter().removeObserver(this); }

std::string CommercialTopImage::imageNameForNumber(int number) {
    char name[32];
    // For example 3 gives "start_3.jpg"; any int fits the 32-byte buffer.
    std::snprintf(name, sizeof name, "start_%d.jpg", number);
    return name;
}

QImage CommercialTopImage::getImageAndMabyShowCommercial() {
    m_number = Settings::getInstance().getStartImage();
    return WidgetImages::imageNamed(imageNameForNumber(m_number));
}

void CommercialTopImage::changeTopImage() { m_imageView->setImage(getImageAndMabyShowCommercial()); }

} // namespace halvane
