#include "export/docx/TableBorders.h"

#include <QTextFormat>

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>

#include "export/docx/PaperColour.h"
#include "export/docx/WordML.h"
#include "ui/CssBorderWidths.h"

using tinyxml2::XMLElement;

namespace docx {
namespace {

// Word's widest border, 12 points, in eighths of a point.
constexpr int kMaxBorderEighths = 96;
// Word's thinnest, a quarter point.
constexpr int kMinBorderEighths = 2;

// One line: how wide (CSS pixels), drawn how, in what.
struct Line {
    qreal width = 0;
    QTextFrameFormat::BorderStyle style = QTextFrameFormat::BorderStyle_Solid;
    QBrush brush;
};

// A cell edge's properties, in WordML's order of the edges.
struct Edge {
    const char* element;
    QTextFormat::Property width;
    QTextFormat::Property style;
    QTextFormat::Property brush;
};

const Edge kEdges[] = {
    {"w:top", QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderStyle,
     QTextFormat::TableCellTopBorderBrush},
    {"w:left", QTextFormat::TableCellLeftBorder, QTextFormat::TableCellLeftBorderStyle,
     QTextFormat::TableCellLeftBorderBrush},
    {"w:bottom", QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderStyle,
     QTextFormat::TableCellBottomBorderBrush},
    {"w:right", QTextFormat::TableCellRightBorder, QTextFormat::TableCellRightBorderStyle,
     QTextFormat::TableCellRightBorderBrush},
};

// WordML's name of a line style; null for none.
const char* wordStyle(QTextFrameFormat::BorderStyle style)
{
    switch (style) {
    case QTextFrameFormat::BorderStyle_None: return nullptr;
    case QTextFrameFormat::BorderStyle_Dotted: return "dotted";
    case QTextFrameFormat::BorderStyle_Dashed: return "dashed";
    case QTextFrameFormat::BorderStyle_Double: return "double";
    case QTextFrameFormat::BorderStyle_DotDash: return "dotDash";
    case QTextFrameFormat::BorderStyle_DotDotDash: return "dotDotDash";
    default: return "single";
    }
}

// CSS pixels (3/4 point) as eighths of a point, within Word's limits.
int eighths(qreal px)
{
    if (!std::isfinite(px))
        return kMinBorderEighths;
    return static_cast<int>(std::lround(std::clamp(px * 6.0, qreal(kMinBorderEighths), qreal(kMaxBorderEighths))));
}

void writeLine(XMLElement* parent, const char* side, const Line& line)
{
    XMLElement* e = addElement(parent, side);
    const char* style = wordStyle(line.style);
    // A border without a brush is black; one of a transparent colour is not
    // drawn.
    const QString colour = line.brush.style() == Qt::NoBrush ? QStringLiteral("000000") : paperColour(line.brush);
    if (!style || colour.isEmpty() || !(line.width > 0)) {
        e->SetAttribute("w:val", "nil");
        return;
    }
    e->SetAttribute("w:val", style);
    // A double line's w:sz is the width of each of its two lines, drawn
    // with a gap as wide: the CSS width is the three together.
    e->SetAttribute("w:sz", eighths(line.style == QTextFrameFormat::BorderStyle_Double ? line.width / 3 : line.width));
    e->SetAttribute("w:space", 0);
    e->SetAttribute("w:color", colour.toUtf8().constData());
}

Line tableLine(const QTextTableFormat& table)
{
    return Line{table.border(), table.borderStyle(), table.borderBrush()};
}

// A cell's own edge, with CSS's defaults as the editor draws them: a style
// without a width is medium, a width without a style is no line (Qt's
// import sets no style for "none" nor for an unknown one, which it reads
// as -1); without a colour of its own it is black, as the editor draws it
// (the table's own lines are grey).
Line cellLine(const QTextTableCellFormat& cell, const Edge& edge)
{
    Line line;
    const int style = cell.hasProperty(edge.style) ? cell.intProperty(edge.style) : QTextFrameFormat::BorderStyle_None;
    line.style = style > QTextFrameFormat::BorderStyle_None && style <= QTextFrameFormat::BorderStyle_Outset
                     ? static_cast<QTextFrameFormat::BorderStyle>(style)
                     : QTextFrameFormat::BorderStyle_None;
    line.width = cell.hasProperty(edge.width) ? cell.doubleProperty(edge.width) : cssborder::kMediumPixels;
    // Qt's import gives an edge named without a colour a brush of no valid
    // colour.
    const QBrush brush = cell.brushProperty(edge.brush);
    line.brush = brush.color().isValid() ? brush : QBrush();
    return line;
}

}  // namespace

void addTableBorders(XMLElement* tblPr, const QTextTableFormat& table)
{
    const Line line = tableLine(table);
    if (!(line.width > 0) || line.style == QTextFrameFormat::BorderStyle_None ||
        (line.brush.style() != Qt::NoBrush && paperColour(line.brush).isEmpty()))
        return;
    XMLElement* borders = addElement(tblPr, "w:tblBorders");
    for (const char* side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"})
        writeLine(borders, side, line);
}

void addCellBorders(XMLElement* tcPr, const QTextTableCellFormat& cell)
{
    const auto own = [&cell](const Edge& edge) { return cell.hasProperty(edge.width) || cell.hasProperty(edge.style); };
    if (std::none_of(std::begin(kEdges), std::end(kEdges), own))
        return;
    XMLElement* borders = addElement(tcPr, "w:tcBorders");
    for (const Edge& edge : kEdges) {
        if (own(edge))
            writeLine(borders, edge.element, cellLine(cell, edge));
    }
}

}  // namespace docx
