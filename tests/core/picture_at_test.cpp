// The door's read at a document's drawn size: each side scaled on its own,
// never up, never turned, judged as a whole read is, and without the whole
// picture in memory where the format allows (a JPEG at libjpeg's reduction,
// a PNG row by row).

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "platform/PictureFile.h"
#include "support/ChildRun.h"
#include "support/EncodedPicture.h"
#include "support/HostilePictures.h"
#include "support/TestEnv.h"

namespace {

// A PNG whose left half is red and right half blue.
QByteArray halvesPng(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QPainter(&picture).fillRect(0, 0, width / 2, height, Qt::red);
    return testpages::encoded(picture, "PNG");
}

}  // namespace

TEST(PictureAt, EachSideIsScaledOnItsOwnNeverUpAndNeverTurned)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        QSize size;
        QSize read;  // invalid: refused
    };
    const QByteArray jpeg = hostile::jpeg(1600, 1200);
    const Case cases[] = {
        {"JPEG, smaller", jpeg, QSize(200, 150), QSize(200, 150)},
        {"JPEG, another aspect", jpeg, QSize(400, 30), QSize(400, 30)},
        {"JPEG, larger than itself", jpeg, QSize(3000, 3000), QSize(1600, 1200)},
        {"JPEG turned by EXIF: as stored", hostile::jpegWithOrientation(hostile::jpeg(400, 200), 6), QSize(200, 100),
         QSize(200, 100)},
        {"PNG, smaller", hostile::png(1000, 500), QSize(100, 50), QSize(100, 50)},
        {"PNG, one side larger", hostile::png(1000, 500), QSize(2000, 20), QSize(1000, 20)},
        {"BMP, smaller", hostile::bmp(300, 200), QSize(30, 20), QSize(30, 20)},
        {"PNG cut short", hostile::cut(hostile::png(1000, 500), 2000), QSize(100, 50), QSize()},
        {"JPEG cut with its end marker", hostile::jpegCutWithEnd(jpeg, 60), QSize(100, 50), QSize()},
        {"declares too many pixels", hostile::pngDeclaring(40000, 40000), QSize(100, 100), QSize()},
        {"an ICO named as PNG", hostile::icoHolding(hostile::png(60, 40)), QSize(10, 10), QSize()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage read = platform::readPictureDataAt(c.bytes, c.size);
        EXPECT_EQ(read.isNull() ? QSize() : read.size(), c.read);
    }
    EXPECT_TRUE(platform::readPictureDataAt(jpeg, QSize()).isNull());
}

TEST(PictureAt, APngReadRowByRowShowsWhatTheWholeShows)
{
    const QImage read = platform::readPictureDataAt(halvesPng(2000, 1000), QSize(200, 100));
    ASSERT_EQ(read.size(), QSize(200, 100));
    EXPECT_EQ(read.pixelColor(20, 50), QColor(Qt::red));
    EXPECT_EQ(read.pixelColor(180, 50), QColor(Qt::blue));
}

// Decoded whole, either picture would take far more than the limit.
TEST(PictureAt, LargePicturesAreReadSmallWithoutTheWholeInMemory)
{
    if (childrun::ranInChild(120000))
        return;
    testenv::prepareDataFolder();
    const QByteArray png = hostile::plainPng(10000, 10000);  // 400 MB whole
    const QByteArray jpeg = hostile::jpeg(8000, 6000);       // 192 MB whole
    ASSERT_TRUE(hostile::write(QStringLiteral("big.jpg"), jpeg));
    if (!childrun::sanitized()) {
        childrun::startPoolThreads();
        ASSERT_TRUE(childrun::limitAddressSpace(128LL << 20));
    }
    EXPECT_EQ(platform::readPictureDataAt(png, QSize(100, 100)).size(), QSize(100, 100));
    EXPECT_EQ(platform::readPictureAt(QStringLiteral("big.jpg"), QSize(800, 600)).size(), QSize(800, 600));
}
