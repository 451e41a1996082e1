#pragma once

class QTextTableCellFormat;
class QTextTableFormat;

namespace tinyxml2 {
class XMLElement;
}  // namespace tinyxml2

namespace docx {

// The lines the editor draws around a table and its cells, as WordML.
//
// The table's own border (QTextFrameFormat::border) goes round the table
// and between all its cells: w:tblBorders, every side and inside line. A
// cell's own edges (QTextTableCellFormat's left/top/right/bottom border,
// style and brush) go into w:tcBorders; an edge the cell sets neither a
// width nor a style for is left to the table's. An edge the cell sets takes
// CSS's defaults as the editor draws them: a style without a width is
// medium (3 px), a width without a style is no line, and without a brush of
// its own it is black (only the table's own lines are grey). Widths are CSS
// pixels, written in eighths of a point within Word's limits; a table
// border without a brush is black; an edge of no width, style None or a
// transparent colour is written as no line (w:val "nil"), so that it also
// hides the table's line there, as in the editor. The 3D styles (groove,
// ridge, inset, outset) print as plain lines.

// Appends w:tblBorders to tblPr when the table has a border.
void addTableBorders(tinyxml2::XMLElement* tblPr, const QTextTableFormat& table);

// Appends w:tcBorders to tcPr when the cell sets any edge of its own.
void addCellBorders(tinyxml2::XMLElement* tcPr, const QTextTableCellFormat& cell);

}  // namespace docx
