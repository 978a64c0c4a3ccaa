/*
 * Tests WidgetImages. It reads the scale from a picture's variant name and chooses a variant from
 * the screen model. It also checks that the second look-up returns the same picture, that a
 * missing name is logged, that the documents folder is searched last, and that Bitmap and QImage
 * convert both ways. cleanup restores the screen model and empties the cache after each test
 * function, so one test's screen cannot affect the pictures of the next.
 */
#include "foundation/Util.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "widgets/WidgetImages.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace halvane;

class WidgetImagesTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void variantScale_data();
    void variantScale();
    void screenPicksTheVariant_data();
    void screenPicksTheVariant();
    void missingPictureIsNullAndLogged();
    void documentsFolderIsTheLastResort();
    void bitmapRoundTrip();
};

void WidgetImagesTest::cleanup()
{
    Util::setScreenModel(ScreenModel {});
    WidgetImages::clearCache();
}

// Only a digit between "@" and "x" sets the scale, and a "~ipad" tail does not change it. An "@"
// without that form, as in "@~ipad" or "me@example", counts as scale 1.
void WidgetImagesTest::variantScale_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("scale");
    QTest::newRow("plain") << "toolbar_ok" << 1.0;
    QTest::newRow("@2x") << "toolbar_ok@2x" << 2.0;
    QTest::newRow("@3x") << "toolbar_ok@3x" << 3.0;
    QTest::newRow("height and scale") << "light_leak_3-812h@3x" << 3.0;
    QTest::newRow("ipad") << "start_1@2x~ipad" << 2.0;
    QTest::newRow("ipad 1x") << "start_1@~ipad" << 1.0;
    QTest::newRow("mail address") << "me@example" << 1.0;
}

void WidgetImagesTest::variantScale()
{
    QFETCH(QString, name);
    QFETCH(double, scale);
    QCOMPARE(WidgetImages::scaleOfVariant(name.toStdString()), scale);
}

void WidgetImagesTest::screenPicksTheVariant_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("pictureScale");
    // 896 points: "@3x" first; 667 at 2x: "@2x"; a 1x desktop screen has no
    // "@1x" files and takes "@2x" next.
    QTest::newRow("896 high") << 414.0 << 896.0 << 1.0 << 3.0;
    QTest::newRow("667 high at 2x") << 375.0 << 667.0 << 2.0 << 2.0;
    QTest::newRow("800 high at 3x") << 400.0 << 800.0 << 3.0 << 3.0;
    QTest::newRow("800 high at 1x") << 400.0 << 800.0 << 1.0 << 2.0;
}

void WidgetImagesTest::screenPicksTheVariant()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(double, scale);
    QFETCH(double, pictureScale);
    // Both scale fields are set to the row's scale, and the cache is emptied so the variant is
    // chosen anew for this screen.
    Util::setScreenModel(ScreenModel {width, height, scale, scale, 0.0});
    WidgetImages::clearCache();
    const QImage image = WidgetImages::imageNamed("toolbar_main_film");
    QVERIFY(!image.isNull());
    QCOMPARE(image.devicePixelRatio(), pictureScale);
    // The picture is 45 x 45 points, so its pixel size follows the variant: 135 x 135 at 3x.
    QCOMPARE(image.size(), QSize(45, 45) * pictureScale);
    // Kept: the second look-up is the same picture.
    QCOMPARE(WidgetImages::imageNamed("toolbar_main_film").cacheKey(), image.cacheKey());
}

void WidgetImagesTest::missingPictureIsNullAndLogged()
{
    LogCapture log;
    QVERIFY(WidgetImages::imageNamed("no_such_picture").isNull());
    // The exact message, with its blank lines, must appear in the log.
    QVERIFY(log.contains("\n\nERROR!!!!!! KAN INTE HITTA BILDEN no_such_picture ÖVERHUVUDTAGET!!!!!\n\n"));
    // An empty name also gives a null image.
    QVERIFY(WidgetImages::imageNamed("").isNull());
}

void WidgetImagesTest::documentsFolderIsTheLastResort()
{
    QTemporaryDir documents;
    QVERIFY(documents.isValid());
    const std::string previous = Paths::documentsFolder();
    Paths::setDocumentsFolder(documents.path().toStdString());
    QImage article(12, 8, QImage::Format_RGB32);
    article.fill(QColor(10, 200, 30));
    // Saved with no extension, under exactly the name that is looked up.
    QVERIFY(article.save(documents.filePath("article_picture_7"), "PNG"));

    const QImage image = WidgetImages::imageNamed("article_picture_7");
    // The previous folder is restored before the checks, so a failed check cannot leave the
    // documents folder changed for later tests.
    Paths::setDocumentsFolder(previous);
    QVERIFY(!image.isNull());
    QCOMPARE(image.devicePixelRatio(), 1.0);
    QCOMPARE(image.size(), QSize(12, 8));
    QCOMPARE(image.pixelColor(3, 3), QColor(10, 200, 30));
}

void WidgetImagesTest::bitmapRoundTrip()
{
    BitmapRef bitmap = Bitmap::create(3, 2);
    uint8_t* p = bitmap->pixel(1, 0);
    // Premultiplied bytes with alpha 200; the check of alpha 200 later shows the conversion keeps
    // them as they are.
    p[0] = 100, p[1] = 50, p[2] = 0, p[3] = 200; // premultiplied
    uint8_t* q = bitmap->pixel(2, 1);
    q[0] = 255, q[1] = 255, q[2] = 255, q[3] = 255;

    const QImage image = WidgetImages::toQImage(bitmap, 2.0);
    QCOMPARE(image.size(), QSize(3, 2));
    QCOMPARE(image.devicePixelRatio(), 2.0);
    QCOMPARE(image.pixel(2, 1), qRgba(255, 255, 255, 255));
    // Pixels that were never written read with alpha 0.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(1, 0)), 200);

    BitmapRef back = WidgetImages::toBitmap(image);
    QVERIFY(back);
    // Converting back gives the same bytes as the original bitmap.
    QCOMPARE(std::memcmp(back->data(), bitmap->data(), bitmap->byteCount()), 0);
    // The image shares the bitmap's pixels and keeps them alive.
    const uint8_t* shared = bitmap->data();
    bitmap.reset();
    // After the bitmap reference is dropped, the image still points at the same bytes and still
    // reads alpha 200.
    QCOMPARE(image.constBits(), shared);
    QCOMPARE(qAlpha(image.pixel(1, 0)), 200);

    // A null bitmap gives a null image, and a null image gives no bitmap.
    QVERIFY(WidgetImages::toQImage(nullptr).isNull());
    QVERIFY(!WidgetImages::toBitmap(QImage()));
}

QTEST_MAIN(WidgetImagesTest)
#include "WidgetImagesTest.moc"
