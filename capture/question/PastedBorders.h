#pragma once

#include <QString>

// The borders of a pasted tag, written as Qt's import reads them.
//
// Qt 5.15's HTML import takes a border width only in px (or em/ex): a width
// in points, the unit LibreOffice and Word write ("border: 2.25pt solid"),
// is dropped, so the editor draws such a line at its default width and the
// saved answer keeps no width at all; "medium" it reads as 7 px, "thin" and
// "thick" not at all; it keeps no zero width; and it reads a shorthand only
// in the order width, style, colour (of Word's "solid windowtext 1.5pt" it
// keeps the style alone). Before Qt reads a paste, the border declarations
// of a tag's style attribute ("border", "border-top" ... "border-width",
// "border-top-width" ...) are written as a browser reads them:
//  - every width in whole CSS pixels (96 to the inch): pt, pc, in, cm, mm,
//    q and px rounded to the nearest pixel, a width above zero at least
//    1 px and at most kMaxBorderPixels; thin, medium and thick as 1, 3 and
//    5 px (ui/CssBorderWidths.h);
//  - a shorthand's parts in Qt's order;
//  - an edge left with a zero width given the style none, after the rest.
// Everything else (em and ex widths, other declarations, other attributes)
// stays as it is, so the editor, the saved answer and its print show one
// line.
namespace pastedborders {

// A line wider than this many pixels is drawn this wide (75 pt, six times
// Word's widest line): no page makes one cell's line push its table off the
// screen.
constexpr int kMaxBorderPixels = 100;

// A style attribute's value (its declarations, without quotes) with its
// border declarations written as above. An edge whose width ends at zero
// also gets the style none at the end: Qt's import keeps no zero width, and
// would draw that edge's style at its default width.
QString styleInPixels(const QString& css);

}  // namespace pastedborders
