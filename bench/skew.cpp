// Straightening large pages: the skew of a marked exam page (printed
// questions, a teacher's red marks, a camera sensor's grain; the tests'
// testpages::markedPage) measured at page sizes from 8 to 100 megapixels,
// each as a phone's JPEG (quality 92) and as a lossless scan (PNG: the grain
// whole), turned by -0.7, +0.5, +2 and +3 degrees. Each row gives, side by
// side:
//  - the library's measurement (CalcDegree) on the whole page: its error
//    (measured minus turned, degrees) and time;
//  - the cutter's measurement (skewmeasure::measure: large pages on a copy
//    scaled to skewmeasure::kMeasureSide): its error and time, the copy
//    included.
// The cutter straightens by the angle it measures, so its error is what is
// left of the turn on the straightened page.
//
//     bench_skew            the table
//     bench_skew sweep      the cutter's error for copies of other sizes
//                           (longer side 2500 .. 4200) on the larger pages:
//                           where the measurement is sound
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "capture/common/ImageOps.h"
#include "capture/cutter/SkewMeasure.h"
#include "support/TestPages.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(const std::function<void()>& f)
{
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Portrait pages of about `megapixels`, 3 : 4 as a phone takes them.
QSize pageSize(double megapixels)
{
    const int width = static_cast<int>(std::floor(std::sqrt(megapixels * 1e6 * 3.0 / 4.0)));
    return QSize(width, width * 4 / 3);
}

const double kSizes[] = {8, 12, 17, 24, 35, 48, 71, 100};
const double kAngles[] = {-0.7, 0.5, 2.0, 3.0};

// The page as the cutter gets it: a phone's JPEG, or the grain whole.
QImage pageOf(const QSize& size, double angle, bool jpeg, quint32 variant)
{
    const QImage drawn = testpages::markedPage(size, angle, variant);
    return jpeg ? testpages::jpegRoundTrip(drawn, 92) : drawn;
}

// Every page of the table, in order: each size as a JPEG and as a PNG,
// turned by each angle, the marks placed anew on each.
void forEachPage(const std::function<void(const QSize& size, bool jpeg, double angle, const QImage& page)>& use)
{
    quint32 variant = 1;
    for (const double mp : kSizes) {
        const QSize size = pageSize(mp);
        for (const bool jpeg : {true, false}) {
            for (const double angle : kAngles)
                use(size, jpeg, angle, pageOf(size, angle, jpeg, variant++));
        }
    }
}

void table()
{
    std::printf("skew measurement on marked pages, %d-pixel copies for the cutter\n", skewmeasure::kMeasureSide);
    std::printf("  %6s %11s %4s %6s | %9s %8s | %9s %8s\n", "MP", "size", "kind", "turned", "whole err", "time s",
                "cutter err", "time s");
    double worstWhole = 0, worstCutter = 0;
    forEachPage([&](const QSize& size, bool jpeg, double angle, const QImage& page) {
        double whole = 0, cutter = 0;
        const double wholeTime = seconds([&] { imageops::calcDegree(page, whole); });
        const double cutterTime = seconds([&] { skewmeasure::measure(page, cutter); });
        worstWhole = std::max(worstWhole, std::fabs(whole - angle));
        worstCutter = std::max(worstCutter, std::fabs(cutter - angle));
        std::printf("  %6.1f %5dx%-5d %4s %+6.2f | %+9.2f %8.2f | %+9.2f %8.2f\n", size.width() * 1e-6 * size.height(),
                    size.width(), size.height(), jpeg ? "jpeg" : "png", angle, whole - angle, wholeTime,
                    cutter - angle, cutterTime);
        std::fflush(stdout);
    });
    std::printf("  largest error: whole page %.2f degrees, cutter %.2f degrees\n", worstWhole, worstCutter);
}

void sweep()
{
    const int sides[] = {2500, 3000, 3500, 4200};
    std::printf("cutter's error (degrees) by the longer side of the measured copy\n  %6s %4s %6s |", "MP", "kind",
                "turned");
    for (const int side : sides)
        std::printf(" %6d", side);
    std::printf("\n");
    forEachPage([&](const QSize& size, bool jpeg, double angle, const QImage& page) {
        std::printf("  %6.1f %4s %+6.2f |", size.width() * 1e-6 * size.height(), jpeg ? "jpeg" : "png", angle);
        for (const int side : sides) {
            double angleFound = 0;
            imageops::calcDegree(skewmeasure::measuredCopy(page, side), angleFound);
            std::printf(" %+6.2f", angleFound - angle);
        }
        std::printf("\n");
        std::fflush(stdout);
    });
}

}  // namespace

int main(int argc, char** argv)
{
    // The pages are drawn with fonts.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "sweep") == 0)
        sweep();
    else
        table();
    return 0;
}
