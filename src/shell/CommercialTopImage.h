#pragma once

#include "platform/views/View.h"

#include <QImage>

namespace halvane {

class ImageView;

// The large picture at the top of the photo screen: one of our nine start
// pictures, the next one each time the program becomes active. It shows
// only the program's own pictures, never advertising.
class CommercialTopImage : public View {
    Q_OBJECT
public:
    static constexpr int pictureCount = 9;

    explicit CommercialTopImage(const QRectF& frame);
    ~CommercialTopImage() override;

    // Shows the next of the nine pictures ("changeTopImage").
    void changeTopImage();
    // Takes the next picture number from the settings and returns its picture.
    QImage getImageAndMabyShowCommercial();

    ImageView* imageView() const { return m_imageView; }
    // The number (1...9) of the picture shown.
    int imageNumber() const { return m_number; }
    static std::string imageNameForNumber(int number);

private:
    ImageView* m_imageView = nullptr;
    int m_number = 0;
};

} // namespace halvane
