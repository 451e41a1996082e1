#pragma once

#include <QImage>

#include <functional>

// How the cutter measures the skew of a page for straightening.
//
// The library's measurement (CalcDegree) votes for lines with thresholds
// fixed in pixels. On a page of a few megapixels only the printed text lines
// pass them; on a photo of 50 or 100 megapixels, whose pixels are each
// grainier, a camera's grain and a teacher's red strokes pass them too and
// pull the mean angle by degrees. A larger page is therefore measured on a
// copy scaled down (each pixel the mean of those it covers, which also
// averages the grain away) until its longer side is kMeasureSide; the angle
// of a copy scaled alike in both directions is the angle of the page. The
// copy keeps only the page's red channel (grey, the red in all three
// channels): a teacher's red ink is as bright as the paper there, so its
// strokes and crosses cannot pass the thresholds, while the printed black
// text the angle is measured from stays dark. A page at or below that size
// is measured as it is.
namespace skewmeasure {

// The longer side of the copy a large page is measured on: about that of an
// A4 page at 300 dpi (3508). Chosen by measuring marked exam pages of 8 to
// 100 megapixels, photographed (JPEG) and scanned (PNG, the grain whole),
// turned by -0.7 to 3 degrees, on red-channel copies of 2500 to 4200 pixels
// (bench/skew.cpp, "sweep"): at 3500 every page was measured within 0.42
// degrees (the library's angles come in whole degrees, averaged); at 3000 a
// 45-degree line of aligned glyphs passes the library's thresholds on one
// photo (1.5 degrees off), at 4200 the angle strays up to 0.6 degrees and at
// 2500, where the text lines pass the thresholds less, up to 0.62. On
// copies in all three channels a teacher's cross passed the thresholds on
// some pages at 3500 and pulled the angle by up to a degree.
constexpr int kMeasureSide = 3500;

// The picture the skew of `page` is measured on: `page` itself when its
// longer side is at most `side`, else a copy at that size, each of its
// pixels the mean of the red of the page's pixels it covers, in all three
// channels (RGB888; null when there is no memory for it).
QImage measuredCopy(const QImage& page, int side = kMeasureSide);

// The skew of `page` in degrees (as CalcDegree gives it), measured on
// measuredCopy(page); false, `angle` untouched, when the library fails or
// there is no memory for the copy, or when `stop` (asked between the copy
// and the measurement) says the measurement is no longer wanted. Safe on
// any thread; never throws.
bool measure(const QImage& page, double& angle, const std::function<bool()>& stop = {});

}  // namespace skewmeasure
