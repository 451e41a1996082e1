#pragma once

#include <QString>

#include <optional>

// CSS's border width keywords as browsers draw them, in CSS pixels (96 to
// the inch): thin 1, medium 3, thick 5. Medium is also the width of a line
// given a style and no width. The paste writes the keywords in pixels
// before Qt reads them, and the export draws a cell's edge of no width at
// medium, so both show a line as a browser does.
namespace cssborder {

constexpr int kThinPixels = 1;
constexpr int kMediumPixels = 3;
constexpr int kThickPixels = 5;

// The pixels of a width keyword (in any case); none for anything else.
std::optional<int> keywordPixels(const QString& keyword);

}  // namespace cssborder
