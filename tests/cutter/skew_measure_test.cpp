// Straightening pages of every size: the skew of a large page is measured
// on a copy scaled down, so that a camera's grain and a teacher's red strokes
// do not pull it; a page at or below that size is measured as it is.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "capture/common/ImageOps.h"
#include "capture/cutter/CutPipeline.h"
#include "capture/cutter/SkewMeasure.h"
#include "support/TestPages.h"

namespace {

struct MarkedPage {
    double megapixels;
    bool jpeg;  // a phone's photo; else a lossless scan, the grain whole
    double turned;
    quint32 marks = 1;  // where the teacher's marks fall (testpages::markedPage)
};

std::ostream& operator<<(std::ostream& out, const MarkedPage& p)
{
    return out << p.megapixels << " MP " << (p.jpeg ? "JPEG" : "PNG") << " turned " << p.turned << " marks "
               << p.marks;
}

// Portrait, 3 : 4, as a phone takes a page.
QSize pageSize(double megapixels)
{
    const int width = static_cast<int>(std::sqrt(megapixels * 1e6 * 3.0 / 4.0));
    return QSize(width, width * 4 / 3);
}

QImage pageOf(const MarkedPage& p)
{
    const QImage drawn = testpages::markedPage(pageSize(p.megapixels), p.turned, p.marks);
    return p.jpeg ? testpages::jpegRoundTrip(drawn) : drawn;
}

class LargePage : public ::testing::TestWithParam<MarkedPage> {};

}  // namespace

// On the whole page the library's measurement is degrees off from about 48
// megapixels on (on the scans; from about 71 on the photos); the cutter's
// is within half a degree at every size. The 12-megapixel photo is one whose
// copy, measured in all three channels, gave 1.5 degrees off: a 45-degree
// line passed the library's thresholds there.
TEST_P(LargePage, IsMeasuredWithinHalfADegreeOfItsTurn)
{
    const MarkedPage p = GetParam();
    const QImage page = pageOf(p);
    ASSERT_FALSE(page.isNull());
    double angle = 0.0;
    ASSERT_TRUE(skewmeasure::measure(page, angle));
    EXPECT_NEAR(angle, p.turned, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Cutter, LargePage,
                         ::testing::Values(MarkedPage{8, true, -0.7}, MarkedPage{12, true, 0.5, 10},
                                           MarkedPage{24, false, 2.0},
                                           MarkedPage{48, false, 3.0}, MarkedPage{71, true, 0.5},
                                           MarkedPage{100, false, 2.0}));

// The pipeline straightens a large page by the angle measured on the copy:
// the whole page turned, not the copy.
TEST(SkewMeasure, ThePipelineTurnsTheWholePageByTheCopysAngle)
{
    const QImage page = pageOf(MarkedPage{24, true, 2.0});
    CutPipeline pipeline;
    pipeline.setPage(page);
    CutOptions straighten;
    straighten.straighten = true;
    const QImage shown = pipeline.run(straighten);
    ASSERT_TRUE(pipeline.skewKnown());
    double angle = 0.0;
    ASSERT_TRUE(skewmeasure::measure(page, angle));
    EXPECT_EQ(pipeline.skew(), angle);
    EXPECT_NEAR(pipeline.skew(), 2.0, 0.5);
    QImage turned;
    ASSERT_TRUE(imageops::rotateAngle(page, static_cast<float>(angle), turned));
    EXPECT_EQ(shown.size(), turned.size());
    EXPECT_GT(shown.width(), page.width()) << "the whole page, turned";
}

// A page whose longer side is at most the measured size is measured as it
// is, exactly as the library measures it; a larger one on a copy whose
// longer side is that size and whose every pixel is the mean of the red of
// those of the page it covers, grey: a teacher's red mark is as bright as
// the paper there.
TEST(SkewMeasure, OnlyLargerPagesAreScaledEachPixelTheMeanOfThoseItCovers)
{
    const int side = skewmeasure::kMeasureSide;
    for (const QSize size : {QSize(side, side * 3 / 4), QSize(side * 3 / 4, side)}) {
        const QImage page = testpages::ruledPage(size, 1.5);
        EXPECT_EQ(skewmeasure::measuredCopy(page).cacheKey(), page.cacheKey());
        double measured = 0.0, library = 0.0;
        ASSERT_TRUE(skewmeasure::measure(page, measured));
        ASSERT_TRUE(imageops::calcDegree(page, library));
        EXPECT_EQ(measured, library);
    }

    // Twice the size, black and white pixels in turn: every pixel of the
    // copy covers two of each, a mid grey; a two-pixel red column is white
    // and a black one black.
    QImage page(2 * side, side, QImage::Format_RGB888);
    for (int y = 0; y < page.height(); ++y) {
        uchar* line = page.scanLine(y);
        for (int x = 0; x < page.width(); ++x) {
            const uchar v = (x + y) % 2 ? 255 : 0;
            line[3 * x] = x / 2 == 7 ? 255 : x / 2 == 9 ? 0 : v;
            line[3 * x + 1] = x / 2 == 7 || x / 2 == 9 ? 0 : v;
            line[3 * x + 2] = x / 2 == 7 || x / 2 == 9 ? 0 : v;
        }
    }
    const QImage copy = skewmeasure::measuredCopy(page);
    ASSERT_EQ(copy.size(), QSize(side, side / 2));
    ASSERT_EQ(copy.format(), QImage::Format_RGB888);
    for (const QPoint at : {QPoint(0, 0), QPoint(side / 2, side / 4), QPoint(side - 1, side / 2 - 1)})
        EXPECT_EQ(copy.pixelColor(at), QColor(128, 128, 128)) << at.x() << "," << at.y();
    EXPECT_EQ(copy.pixelColor(7, 10), QColor(255, 255, 255));
    EXPECT_EQ(copy.pixelColor(9, 10), QColor(0, 0, 0));
}
