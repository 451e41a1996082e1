#include "capture/cutter/SkewMeasure.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "capture/common/Bands.h"
#include "capture/common/ImageOps.h"

namespace skewmeasure {

namespace {

// The input pixels an output pixel covers along one axis, scaled down by
// `factor` (> 1): pixel i covers [i * factor, (i + 1) * factor), the ends
// in part.
struct Span {
    int first = 0;
    int count = 0;
    int weights = 0;  // where its weights start
};

struct Axis {
    std::vector<Span> spans;
    std::vector<float> weights;
};

Axis axisOf(int input, int output)
{
    const double factor = static_cast<double>(input) / output;
    Axis axis;
    axis.spans.resize(static_cast<size_t>(output));
    for (int i = 0; i < output; ++i) {
        const double from = i * factor;
        const double to = std::min<double>(input, (i + 1) * factor);
        Span& span = axis.spans[static_cast<size_t>(i)];
        span.first = static_cast<int>(std::floor(from));
        span.weights = static_cast<int>(axis.weights.size());
        for (int at = span.first; at < to; ++at) {
            const double covered = std::min<double>(at + 1, to) - std::max<double>(at, from);
            axis.weights.push_back(static_cast<float>(covered / factor));
            ++span.count;
        }
    }
    return axis;
}

// The mean of the red of the pixels each output pixel covers, in all three
// channels of the copy (RGB888 to RGB888): every input pixel counts by the
// area it shares with the output pixel, so the copy holds no more grain
// than the page averaged over that area. Only the red channel is kept
// because a teacher's red marks are as bright as the paper in it while
// printed (black) text stays dark: the marks' strokes and crosses, which
// otherwise pass the library's thresholds on the copy and pull the angle,
// vanish, and the text lines the angle is measured from remain. The library
// reads three channels, so the red is repeated in each.
QImage areaMean(const QImage& page, const QSize& size)
{
    QImage out(size, QImage::Format_RGB888);
    if (out.isNull())
        return out;
    const Axis across = axisOf(page.width(), size.width());
    const Axis down = axisOf(page.height(), size.height());
    constexpr int kBands = 4;
    std::vector<std::vector<float>> rows(kBands, std::vector<float>(static_cast<size_t>(size.width())));
    std::vector<std::vector<float>> sums(kBands, std::vector<float>(static_cast<size_t>(size.width())));
    imageops::inBands(size.height(), kBands, [&](int part, int y0, int y1) {
        float* const row = rows[static_cast<size_t>(part)].data();
        float* const sum = sums[static_cast<size_t>(part)].data();
        const int n = size.width();
        for (int y = y0; y < y1; ++y) {
            std::fill(sum, sum + n, 0.0f);
            const Span& vertical = down.spans[static_cast<size_t>(y)];
            for (int k = 0; k < vertical.count; ++k) {
                const uchar* in = page.constScanLine(vertical.first + k);
                for (int x = 0; x < n; ++x) {
                    const Span& horizontal = across.spans[static_cast<size_t>(x)];
                    const float* w = &across.weights[static_cast<size_t>(horizontal.weights)];
                    const uchar* p = in + 3 * horizontal.first;
                    float r = 0;
                    for (int j = 0; j < horizontal.count; ++j, p += 3)
                        r += w[j] * p[0];
                    row[x] = r;
                }
                const float wy = down.weights[static_cast<size_t>(vertical.weights + k)];
                for (int i = 0; i < n; ++i)
                    sum[i] += wy * row[i];
            }
            uchar* target = out.scanLine(y);
            for (int x = 0; x < n; ++x, target += 3)
                target[0] = target[1] = target[2] = static_cast<uchar>(std::min(255.0f, sum[x] + 0.5f));
        }
    });
    return out;
}

}  // namespace

QImage measuredCopy(const QImage& page, int side)
{
    const int longer = std::max(page.width(), page.height());
    if (longer <= side)
        return page;
    const double scale = static_cast<double>(side) / longer;
    const QSize size(std::max(1, static_cast<int>(std::lround(page.width() * scale))),
                     std::max(1, static_cast<int>(std::lround(page.height() * scale))));
    try {
        return areaMean(imageops::toRgb888(page), size);
    } catch (...) {
        return QImage();  // no memory for the copy or its rows
    }
}

bool measure(const QImage& page, double& angle, const std::function<bool()>& stop)
{
    const QImage copy = measuredCopy(page);
    if (copy.isNull() || (stop && stop()))
        return false;
    return imageops::calcDegree(copy, angle);
}

}  // namespace skewmeasure
