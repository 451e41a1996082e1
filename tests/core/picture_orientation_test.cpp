// Pictures stored turned, as cameras and phones store them, come out upright
// by their EXIF orientation: checked by content, the colour of each corner,
// not by size alone.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdlib>

#include "platform/PictureFile.h"
#include "support/EncodedPicture.h"
#include "support/HostilePictures.h"
#include "support/TestEnv.h"

namespace {

// The upright picture: 48 x 32, red top left, green top right, blue bottom
// left, yellow bottom right.
const QSize kUpright(48, 32);
const char kUprightCorners[] = "RGBY";

QColor colourOf(char corner)
{
    switch (corner) {
    case 'R': return QColor(220, 30, 30);
    case 'G': return QColor(30, 200, 30);
    case 'B': return QColor(30, 30, 220);
    default: return QColor(230, 220, 30);  // 'Y'
    }
}

// A JPEG of `size` whose quarters have the colours `corners` (top left, top
// right, bottom left, bottom right).
QByteArray quartered(const QSize& size, const char* corners)
{
    QImage image(size, QImage::Format_RGB888);
    QPainter painter(&image);
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    painter.fillRect(0, 0, w, h, colourOf(corners[0]));
    painter.fillRect(w, 0, size.width() - w, h, colourOf(corners[1]));
    painter.fillRect(0, h, w, size.height() - h, colourOf(corners[2]));
    painter.fillRect(w, h, size.width() - w, size.height() - h, colourOf(corners[3]));
    painter.end();
    return testpages::encoded(image, "JPEG", 95);
}

// Whether the middle of each quarter of `image` has the colour of the
// upright picture's corner there (JPEG's losses allowed).
::testing::AssertionResult upright(const QImage& image)
{
    if (image.isNull())
        return ::testing::AssertionFailure() << "no picture";
    const int xs[2] = {image.width() / 4, image.width() * 3 / 4};
    const int ys[2] = {image.height() / 4, image.height() * 3 / 4};
    for (int corner = 0; corner < 4; ++corner) {
        const QColor want = colourOf(kUprightCorners[corner]);
        const QColor got = image.pixelColor(xs[corner % 2], ys[corner / 2]);
        if (std::abs(got.red() - want.red()) > 40 || std::abs(got.green() - want.green()) > 40 ||
            std::abs(got.blue() - want.blue()) > 40)
            return ::testing::AssertionFailure()
                   << "corner " << corner << " is (" << got.red() << ", " << got.green() << ", " << got.blue()
                   << "), upright it is " << kUprightCorners[corner];
    }
    return ::testing::AssertionSuccess();
}

// Each EXIF orientation tells where the stored picture's first row and first
// column are shown; the stored corners follow from it (top left, top right,
// bottom left, bottom right of the picture as stored). A quarter turn stores
// the picture 32 x 48.
TEST(PictureOrientation, CornersStandWhereTheUprightPictureHasThem)
{
    const struct {
        const char* name;
        int orientation;
        const char* storedCorners;
        bool xmpFirst;
    } cases[] = {
        {"1: as stored", 1, "RGBY", false},
        {"2: mirrored", 2, "GRYB", false},
        {"3: turned half", 3, "YBGR", false},
        {"4: flipped", 4, "BYRG", false},
        {"5: transposed", 5, "RBGY", false},
        {"6: shown turned right", 6, "GYRB", false},
        {"7: transversed", 7, "YGBR", false},
        {"8: shown turned left", 8, "BRYG", false},
        // An XMP block before the Exif block, as photo editors write: the
        // orientation still counts.
        {"6 after an XMP block", 6, "GYRB", true},
        {"8 after an XMP block", 8, "BRYG", true},
    };
    const QString dir = testenv::appDataRoot() + QStringLiteral("/orientation");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QSize stored = c.orientation >= 5 ? kUpright.transposed() : kUpright;
        QByteArray bytes = hostile::jpegWithOrientation(quartered(stored, c.storedCorners), c.orientation);
        if (c.xmpFirst)
            bytes = hostile::jpegWithXmp(bytes);
        const QString path = dir + QStringLiteral("/%1%2.jpg").arg(c.orientation).arg(c.xmpFirst ? "-xmp" : "");
        ASSERT_TRUE(hostile::write(path, bytes));

        const QImage whole = platform::readPicture(path, nullptr, true);
        EXPECT_EQ(whole.size(), kUpright);
        EXPECT_TRUE(upright(whole));
        // Read at half its size by libjpeg, then turned.
        const QImage thumbnail = platform::readPictureScaled(path, QSize(24, 24));
        EXPECT_EQ(thumbnail.size(), QSize(24, 16));
        EXPECT_TRUE(upright(thumbnail));
        // Read as stored without the turn.
        const QImage asStored = platform::readPicture(path);
        EXPECT_EQ(asStored.size(), stored);
    }
}

}  // namespace
