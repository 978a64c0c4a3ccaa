/*
 * Builds one scene that mixes a label, a bordered and shadowed panel, aspect-fitted and
 * template-tinted images, rich text, a clipping view, controls, a masonry grid and a frosted
 * panel. It grabs the window at scale 2, saves the result as a PNG in the temp directory and
 * samples pixels at points given in view units. The samples check that a non-clipping parent shows
 * a child outside its bounds, that a clipping parent cuts the overflow, that the tint replaces a
 * template's colours while a plain image keeps its own, and that the slider track is filled.
 */
#include "platform/views/CollectionView.h"
#include "platform/views/CollectionViewCell.h"
#include "platform/views/CollectionViewDataSource.h"
#include "platform/views/CollectionViewDelegate.h"
#include "platform/views/CollectionViewMasonryLayout.h"
#include "platform/views/ImageView.h"
#include "platform/views/Label.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/ProgressView.h"
#include "platform/views/Slider.h"
#include "platform/views/Switch.h"
#include "platform/views/TextView.h"
#include "platform/views/VisualEffectView.h"
#include "platform/views/Window.h"

#include <QDir>
#include <QPainter>
#include <QtTest>

using namespace halvane;

namespace {

// A picture with a transparent surround: a disc over a gradient square.
QImage samplePicture()
{
    // A 120 x 80 image cleared to transparent, so only the rounded rectangle and the disc carry
    // colour.
    QImage img(120, 80, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 120, 80);
    g.setColorAt(0, QColor(250, 170, 40));
    g.setColorAt(1, QColor(200, 40, 90));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(4, 4, 112, 72), 10, 10);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QPointF(60, 40), 22, 22);
    return img;
}

struct Tiles : CollectionViewDataSource, CollectionViewDelegate {
    // Forty tiles whose hue steps by 47 degrees and whose height runs from 60 to 149, so the
    // masonry columns end unevenly.
    int numberOfItems(CollectionView&) override { return 40; }
    CollectionViewCell* cellForItem(CollectionView& view, int index) override
    {
        CollectionViewCell* cell = view.dequeueReusableCell("tile", index);
        cell->setBackgroundColor(QColor::fromHsv((index * 47) % 360, 120, 230));
        cell->setCornerRadius(8);
        return cell;
    }
    QSizeF sizeForItem(CollectionView&, int index) override { return QSizeF(100, 60 + (index * 29) % 90); }
};

QColor at(const QImage& img, double x, double y)
{
    // Scales the point by the image's device pixel ratio. At ratio 2, point (66, 192) reads pixel
    // (132, 384).
    return img.pixelColor(int(x * img.devicePixelRatio()), int(y * img.devicePixelRatio()));
}

bool near(const QColor& a, const QColor& b, int tolerance = 12)
{
    // Alpha is ignored; each of red, green and blue must lie within the tolerance.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class GrabTest : public QObject {
    Q_OBJECT
private slots:
    void screenGrabsToPng();
};

void GrabTest::screenGrabsToPng()
{
    ManualAnimationClock clock;
    Window window;
    View* root = window.rootView();
    root->setBackgroundColor(QColor(245, 245, 242));

    auto* title = root->addSubview(std::make_unique<Label>(QRectF(20, 20, 374, 30)));
    QFont f = Label::defaultFont();
    f.setPixelSize(22);
    f.setBold(true);
    title->setFont(f);
    title->setText("View layer");
    title->setTextColor(QColor(30, 30, 30));

    // A panel in the tools-bar style with a dot standing out below it.
    auto* panel = root->addSubview(std::make_unique<View>(QRectF(20, 70, 374, 110)));
    panel->setBackgroundColor(Qt::white);
    panel->setCornerRadius(4);
    panel->setBorderWidth(1);
    panel->setBorderColor(QColor(220, 220, 220));
    panel->setShadowOpacity(0.1);
    panel->setShadowRadius(6);
    panel->setShadowOffset(QPointF(0, 0));
    // At panel point (40, 116), the dot covers window y 186..198, below the panel's bottom edge at
    // 180. The panel does not clip, so the dot stays visible.
    auto* dot = panel->addSubview(std::make_unique<View>(QRectF(40, 116, 12, 12)));
    dot->setBackgroundColor(QColor(20, 20, 20));
    dot->setCornerRadius(6);
    // Aspect-fitting the 120 x 80 picture into 120 x 90 keeps a scale of 1 and leaves 5 points
    // above and below.
    auto* picture = panel->addSubview(std::make_unique<ImageView>(QRectF(10, 10, 120, 90)));
    picture->setImage(samplePicture());
    picture->setContentMode(ImageView::ContentMode::AspectFit);
    auto* icon = panel->addSubview(std::make_unique<ImageView>(QRectF(150, 30, 60, 40)));
    icon->setImage(samplePicture());
    icon->setContentMode(ImageView::ContentMode::AspectFit);
    icon->setTemplate(true);
    icon->setTintColor(QColor(30, 120, 200));
    auto* text = panel->addSubview(std::make_unique<TextView>(QRectF(220, 10, 150, 90)));
    text->setHtml("<b>Rich</b> text and <i>HTML</i>, wrapped in the view.");
    text->setSelectable(false);

    // A clipping parent hides its child's overflow; a plain one shows it.
    auto* clip = root->addSubview(std::make_unique<View>(QRectF(300, 200, 60, 40)));
    clip->setBackgroundColor(QColor(200, 200, 200));
    clip->setClipsToBounds(true);
    // In window terms the child starts at (340, 220), so it overhangs the clip's bottom edge at
    // 240 and its right edge at 360.
    auto* hiddenPart = clip->addSubview(std::make_unique<View>(QRectF(40, 20, 60, 60)));
    hiddenPart->setBackgroundColor(QColor(200, 30, 30));

    auto* slider = root->addSubview(std::make_unique<Slider>(QRectF(20, 200, 228, 40)));
    slider->setValue(0.3);
    auto* sw = root->addSubview(std::make_unique<Switch>(QPointF(260, 205)));
    sw->setOn(true);
    auto* progress = root->addSubview(std::make_unique<ProgressView>(QRectF(20, 260, 374, 4)));
    progress->setProgress(0.6);

    Tiles tiles;
    auto layout = std::make_unique<CollectionViewMasonryLayout>();
    layout->columnCount = 3;
    // 606 points tall from y 290 ends at 896, the window's bottom edge; the frosted panel at y
    // 700..820 lies over the grid.
    auto* grid = root->addSubview(std::make_unique<CollectionView>(QRectF(0, 290, 414, 606), std::move(layout)));
    grid->registerCell("tile", [] { return new CollectionViewCell; });
    grid->setDataSource(&tiles);
    grid->setCollectionDelegate(&tiles);
    grid->reloadData();

    auto* frost = root->addSubview(std::make_unique<VisualEffectView>(VisualEffectView::Style::Light,
        QRectF(40, 700, 334, 120)));
    frost->setCornerRadius(16);
    frost->setClipsToBounds(true);
    // The snapshot is taken here, and hasSnapshot checks it at the end.
    frost->refresh();
    auto* caption = frost->addSubview(std::make_unique<Label>(QRectF(0, 0, 334, 120)));
    caption->setAlignment(Qt::AlignHCenter);
    caption->setText("Frosted over the grid");

    const QImage image = window.grabImage(2.0);
    // A 414 x 896 window at scale 2.
    QCOMPARE(image.size(), QSize(828, 1792));
    const QString path = QDir::temp().filePath("halvane-views-scene.png");
    QVERIFY(image.save(path));
    qInfo("scene written to %s", qPrintable(path));

    QVERIFY(near(at(image, 66, 192), QColor(20, 20, 20)));      // the dot below its panel
    QVERIFY(near(at(image, 355, 235), QColor(200, 30, 30)));    // the child inside the clip
    QVERIFY(near(at(image, 355, 250), QColor(245, 245, 242)));  // its overflow cut off
    QVERIFY(near(at(image, 180, 120), QColor(30, 120, 200)));   // the icon in its tint
    // Window point (120, 115) is picture point (90, 30), right of the disc that spans x 38..82, so
    // the gradient shows rather than near-white.
    QVERIFY(near(at(image, 120, 115), QColor(255, 255, 255), 40) == false); // not a template: colours
    // Value 0.3 fills the track left of the thumb, and x 30 is 10 points into the slider.
    QVERIFY(near(at(image, 30, 220), QColor(0, 0x7a, 0xff), 30)); // the slider's filled track
    QVERIFY(frost->hasSnapshot());
}

QTEST_MAIN(GrabTest)
#include "GrabTest.moc"
