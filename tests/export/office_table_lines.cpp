// A table pasted from LibreOffice, exported as .docx and printed by
// LibreOffice: the lines the editor draws round its cells are printed, each
// as LibreOffice prints the original, and its coloured cells keep their
// colours.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <sstream>

#include "ExportFixture.h"
#include "OfficePrint.h"
#include "PasteRoundTrip.h"
#include "PastedTable.h"
#include "PrintedEdges.h"
#include "WriterTable.h"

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
    const QImage page = officeprint::printedAnswer(pastedtable::editorHtml(), kDpi);
    const QImage plainPage = officeprint::printedAnswer(pastedtable::unlinedHtml(), kDpi);
    ASSERT_FALSE(page.isNull());
    ASSERT_FALSE(plainPage.isNull());
    // The same words without lines print the text alone; the lines round
    // four cells of 120 x about 25 pixels add well over a thousand pixels.
    EXPECT_GT(blackPixels(page), blackPixels(plainPage) + 1000)
        << blackPixels(page) << " black pixels against " << blackPixels(plainPage);
    EXPECT_GT(officeprint::pixelsNear(page, qRgb(0xb4, 0xc7, 0xdc)), 500) << "the blue cell";
    EXPECT_GT(officeprint::pixelsNear(page, qRgb(0xff, 0xff, 0x00)), 500) << "the yellow cell";
}

// Printed at 200 dpi: a line of 3/4 point is about two pixels wide, one of
// 4.5 points twelve.
constexpr int kEdgeDpi = 200;
// How far from a grid line an edge is looked for, and how many pixels two
// prints of one edge may differ by (a point is 2.8 pixels; a pasted width
// is kept in whole CSS pixels, 3/4 point each).
constexpr int kReach = 18;
constexpr int kThicknessSlack = 2;

std::string describe(const printededges::Line& line)
{
    std::ostringstream os;
    os << line.thickness << " px";
    if (line.thickness > 0)
        os << (line.broken ? " broken " : " whole ") << line.colour;
    return os.str();
}

// The edges of `ours` (a print of the answer) against those of `theirs`
// (Writer's print of its own HTML): no line where Writer prints none, else
// as thick (within a CSS pixel), as broken or whole, in the same colour.
void expectEdgesAsWriters(const QImage& ours, const QImage& theirs)
{
    // An inch of solid line (a cell is wider, a line of words is no line);
    // a row is less than two inches high.
    const int minLength = kEdgeDpi;
    const int maxRow = 2 * kEdgeDpi;
    const printededges::Grid ourGrid = printededges::gridOf(ours, 3, 3, minLength, maxRow);
    const printededges::Grid theirGrid = printededges::gridOf(theirs, 3, 3, minLength, maxRow);
    ASSERT_FALSE(ourGrid.ys.empty()) << "no 3 x 3 grid in the answer's print";
    ASSERT_FALSE(theirGrid.ys.empty()) << "no 3 x 3 grid in Writer's print";
    int lines = 0;
    const auto compare = [&](const char* where, int row, int column, const printededges::Line& mine,
                             const printededges::Line& writers) {
        SCOPED_TRACE(testing::Message() << where << " edge at row " << row << ", column " << column);
        lines += writers.thickness > 0;
        if (writers.thickness == 0) {
            EXPECT_EQ(mine.thickness, 0) << describe(mine);
            return;
        }
        EXPECT_NEAR(mine.thickness, writers.thickness, kThicknessSlack)
            << describe(mine) << " against " << describe(writers);
        EXPECT_EQ(mine.broken, writers.broken) << describe(mine) << " against " << describe(writers);
        EXPECT_EQ(mine.colour, writers.colour) << describe(mine) << " against " << describe(writers);
    };
    for (int row = 0; row <= 3; ++row)
        for (int column = 0; column < 3; ++column)
            compare("horizontal", row, column, printededges::horizontal(ours, ourGrid, row, column, kReach),
                    printededges::horizontal(theirs, theirGrid, row, column, kReach));
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column <= 3; ++column)
            compare("vertical", row, column, printededges::vertical(ours, ourGrid, row, column, kReach),
                    printededges::vertical(theirs, theirGrid, row, column, kReach));
    // The table's 24 edges: 22 lines and 2 edges without one.
    EXPECT_EQ(lines, 22);
}

// Writer's table, as Writer writes it and as Chromium copies it, pasted,
// saved and reopened, its answer printed: each of its 24 edges prints as
// LibreOffice prints Writer's own HTML of it.
TEST(OfficeTableLines, PastedWriterTablePrintsEachEdgeAsWriterDoes)
{
    exportfixture::openDatabase();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile page(dir.filePath(QStringLiteral("writer.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    ASSERT_GT(page.write(writertable::html().toUtf8()), 0);
    page.close();
    const QImage theirs = officeprint::printed(page.fileName(), dir.path(), kEdgeDpi);
    ASSERT_FALSE(theirs.isNull());
    const std::pair<const char*, QString> pastes[] = {
        {"Writer's HTML", writertable::html()},
        {"Chromium's copy", writertable::chromiumCopy()},
    };
    for (const auto& [name, html] : pastes) {
        SCOPED_TRACE(name);
        const pasteround::RoundTrip trip = pasteround::pastedSavedReopened(html);
        ASSERT_FALSE(trip.saved.isEmpty());
        const QImage ours = officeprint::printedAnswer(trip.saved, kEdgeDpi);
        ASSERT_FALSE(ours.isNull());
        expectEdgesAsWriters(ours, theirs);
    }
}

}  // namespace
