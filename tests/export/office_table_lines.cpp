// A table pasted from LibreOffice, exported as .docx and printed by
// LibreOffice: the lines the editor draws round its cells are printed, and
// its coloured cells keep their colours.

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "ExportFixture.h"
#include "OfficePrint.h"
#include "PastedAnswer.h"
#include "PastedTable.h"
#include "export/office/Soffice.h"

namespace {

// Printed at 100 dpi: a line of 3/4 point is one pixel wide.
constexpr int kDpi = 100;

// Pixels dark in every channel: text and lines, not the cells' colours.
int blackPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) < 128 && qGreen(p) < 128 && qBlue(p) < 128)
                ++n;
        }
    return n;
}

TEST(OfficeTableLines, PastedTablePrintsItsLinesAndColours)
{
    ASSERT_FALSE(office::findSoffice().isEmpty()) << "LibreOffice (soffice) is needed";
    exportfixture::openDatabase();
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    int leftOut = -1;
    std::string err;
    const QString lined = out.filePath(QStringLiteral("lined.docx"));
    const QString unlined = out.filePath(QStringLiteral("unlined.docx"));
    ASSERT_TRUE(pasted::exportAnswer(pastedtable::editorHtml(), lined, leftOut, err)) << err;
    ASSERT_TRUE(pasted::exportAnswer(pastedtable::unlinedHtml(), unlined, leftOut, err)) << err;

    const QImage page = officeprint::printed(lined, out.path(), kDpi);
    const QImage plainPage = officeprint::printed(unlined, out.path(), kDpi);
    ASSERT_FALSE(page.isNull());
    ASSERT_FALSE(plainPage.isNull());
    // The same words without lines print the text alone; the lines round
    // four cells of 120 x about 25 pixels add well over a thousand pixels.
    EXPECT_GT(blackPixels(page), blackPixels(plainPage) + 1000)
        << blackPixels(page) << " black pixels against " << blackPixels(plainPage);
    EXPECT_GT(officeprint::pixelsNear(page, qRgb(0xb4, 0xc7, 0xdc)), 500) << "the blue cell";
    EXPECT_GT(officeprint::pixelsNear(page, qRgb(0xff, 0xff, 0x00)), 500) << "the yellow cell";
}

}  // namespace
