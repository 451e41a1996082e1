// A table's lines and colours in the .docx: a cell's own borders become its
// w:tcBorders (width, style, colour), the table's border w:tblBorders, and
// a coloured cell keeps its colour (w:shd) though its paragraph says
// "background: transparent", as LibreOffice's tables do.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <tinyxml2.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "DocxInspect.h"
#include "ExportFixture.h"
#include "PasteRoundTrip.h"
#include "PastedAnswer.h"
#include "PastedTable.h"
#include "WriterTable.h"
#include "export/docx/HtmlToWordML.h"
#include "export/docx/Media.h"

namespace {

using tinyxml2::XMLElement;

// One edge as written: w:val, w:sz, w:color ("" where absent).
struct Line {
    std::string val;
    std::string sz;
    std::string color;
    bool operator==(const Line& o) const { return val == o.val && sz == o.sz && color == o.color; }
};

std::ostream& operator<<(std::ostream& os, const Line& l)
{
    return os << "{" << l.val << "," << l.sz << "," << l.color << "}";
}

std::string attribute(const XMLElement* e, const char* name)
{
    return e && e->Attribute(name) ? e->Attribute(name) : "";
}

// What a w:tc (or w:tbl) carries: its text, its fill and its borders by side.
struct Cell {
    QString text;
    std::string fill;
    bool hasBorders = false;
    std::map<std::string, Line> edges;
};

QString textBelow(const XMLElement* e)
{
    QString text;
    for (const XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
        if (std::strcmp(c->Name(), "w:t") == 0 && c->GetText())
            text += QString::fromUtf8(c->GetText());
        text += textBelow(c);
    }
    return text;
}

void readBorders(const XMLElement* borders, Cell& cell)
{
    cell.hasBorders = borders != nullptr;
    for (const XMLElement* e = borders ? borders->FirstChildElement() : nullptr; e; e = e->NextSiblingElement())
        cell.edges[e->Name()] = Line{attribute(e, "w:val"), attribute(e, "w:sz"), attribute(e, "w:color")};
}

void collect(const XMLElement* e, std::vector<Cell>& cells, std::vector<Cell>& tables)
{
    for (; e; e = e->NextSiblingElement()) {
        if (std::strcmp(e->Name(), "w:tc") == 0) {
            Cell cell;
            cell.text = textBelow(e);
            const XMLElement* tcPr = e->FirstChildElement("w:tcPr");
            cell.fill = attribute(tcPr ? tcPr->FirstChildElement("w:shd") : nullptr, "w:fill");
            readBorders(tcPr ? tcPr->FirstChildElement("w:tcBorders") : nullptr, cell);
            cells.push_back(cell);
        } else if (std::strcmp(e->Name(), "w:tbl") == 0) {
            Cell table;
            const XMLElement* tblPr = e->FirstChildElement("w:tblPr");
            readBorders(tblPr ? tblPr->FirstChildElement("w:tblBorders") : nullptr, table);
            tables.push_back(table);
        }
        collect(e->FirstChildElement(), cells, tables);
    }
}

struct Tables {
    std::vector<Cell> cells;
    std::vector<Cell> tables;

    explicit Tables(const std::string& xml)
    {
        tinyxml2::XMLDocument doc;
        if (doc.Parse(xml.data(), xml.size()) == tinyxml2::XML_SUCCESS)
            collect(doc.RootElement(), cells, tables);
    }

    const Cell* cell(const QString& text) const
    {
        for (const Cell& c : cells)
            if (c.text == text)
                return &c;
        return nullptr;
    }
};

// The blocks HtmlToWordML makes of html, printed.
std::string converted(const QString& html)
{
    tinyxml2::XMLDocument out;
    XMLElement* root = out.NewElement("w:body");
    out.InsertEndChild(root);
    docx::MediaSet media;
    docx::HtmlToWordML converter(out, media, docx::RunFormat(), 5486400, QString());
    for (XMLElement* block : converter.convert(html))
        root->InsertEndChild(block);
    tinyxml2::XMLPrinter printer(nullptr, true);
    out.Print(&printer);
    return std::string(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
}

TEST(AnswerTable, PastedTablePrintsItsCellLinesAndColours)
{
    exportfixture::openDatabase();
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const std::pair<const char*, QString> inputs[] = {
        {"as the editor keeps it", pastedtable::editorHtml()},
        {"as the clipboard holds it", pastedtable::clipboardHtml()},
    };
    for (const auto& [name, html] : inputs) {
        SCOPED_TRACE(name);
        const QString path = out.filePath(QStringLiteral("table.docx"));
        int leftOut = -1;
        std::string err;
        ASSERT_TRUE(pasted::exportAnswer(html, path, leftOut, err)) << err;
        inspect::Docx doc;
        ASSERT_TRUE(doc.open(path)) << doc.error;
        const Tables tables(doc.part("word/document.xml"));
        const std::pair<const char*, const char*> fills[] = {
            {"蓝格", "B4C7DC"}, {"白格", ""}, {"黄格", "FFFF00"}, {"另格", ""}};
        for (const auto& [words, fill] : fills) {
            SCOPED_TRACE(words);
            const Cell* cell = tables.cell(QString::fromUtf8(words));
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->fill, fill);
            ASSERT_TRUE(cell->hasBorders);
            for (const char* side : {"w:top", "w:left", "w:bottom", "w:right"})
                EXPECT_EQ(cell->edges.at(side), (Line{"single", "6", "000000"})) << side;
        }
    }
}

// The cell of `doc`'s first table whose text begins with `words`.
QTextTableCell cellOf(QTextDocument& doc, const QString& words)
{
    for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        for (int r = 0; table && r < table->rows(); ++r)
            for (int c = 0; c < table->columns(); ++c) {
                QTextCursor cursor = table->cellAt(r, c).firstCursorPosition();
                cursor.setPosition(table->cellAt(r, c).lastCursorPosition().position(), QTextCursor::KeepAnchor);
                if (cursor.selectedText().trimmed().startsWith(words))
                    return table->cellAt(r, c);
            }
    }
    return QTextTableCell();
}

// A Writer width in points as the editor keeps it: whole CSS pixels.
int pixelsOf(double points)
{
    return points > 0 ? std::max(1, static_cast<int>(std::lround(points * 4 / 3))) : 0;
}

QTextFrameFormat::BorderStyle styleOf(const char* css)
{
    const std::map<std::string, QTextFrameFormat::BorderStyle> styles{{"solid", QTextFrameFormat::BorderStyle_Solid},
                                                                      {"dashed", QTextFrameFormat::BorderStyle_Dashed},
                                                                      {"dotted", QTextFrameFormat::BorderStyle_Dotted},
                                                                      {"double", QTextFrameFormat::BorderStyle_Double}};
    return styles.count(css) ? styles.at(css) : QTextFrameFormat::BorderStyle_None;
}

// An edge of a cell's format: its width, style and brush properties.
struct Side {
    const char* element;
    QTextFormat::Property width, style, brush;
    writertable::Edge writertable::Cell::*edge;
};

const Side kSides[] = {
    {"w:top", QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderStyle,
     QTextFormat::TableCellTopBorderBrush, &writertable::Cell::top},
    {"w:left", QTextFormat::TableCellLeftBorder, QTextFormat::TableCellLeftBorderStyle,
     QTextFormat::TableCellLeftBorderBrush, &writertable::Cell::left},
    {"w:bottom", QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderStyle,
     QTextFormat::TableCellBottomBorderBrush, &writertable::Cell::bottom},
    {"w:right", QTextFormat::TableCellRightBorder, QTextFormat::TableCellRightBorderStyle,
     QTextFormat::TableCellRightBorderBrush, &writertable::Cell::right},
};

// Each edge of the pasted page `page`, saved and reopened: the reopened
// editor keeps the edge's width in whole pixels, its style and its colour,
// and the .docx of the saved answer writes it so; no line in both where
// Writer has none.
void expectEveryEdgeKept(const QString& page)
{
    pasteround::RoundTrip trip = pasteround::pastedSavedReopened(page);
    ASSERT_FALSE(trip.saved.isEmpty());
    ASSERT_TRUE(trip.shown);
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString path = out.filePath(QStringLiteral("table.docx"));
    int leftOut = -1;
    std::string err;
    ASSERT_TRUE(pasted::exportAnswer(trip.saved, path, leftOut, err)) << err;
    inspect::Docx doc;
    ASSERT_TRUE(doc.open(path)) << doc.error;
    const Tables tables(doc.part("word/document.xml"));

    for (const writertable::Cell& expected : writertable::cells()) {
        SCOPED_TRACE(expected.words);
        const QString words = QString::fromUtf8(expected.words);
        const QTextTableCell shown = cellOf(*trip.shown, words);
        ASSERT_TRUE(shown.isValid());
        const QTextTableCellFormat format = shown.format().toTableCellFormat();
        const Cell* printed = tables.cell(words);
        ASSERT_NE(printed, nullptr);
        EXPECT_EQ(printed->fill, writertable::fillOf(expected.words));
        for (const Side& side : kSides) {
            SCOPED_TRACE(side.element);
            const writertable::Edge& edge = expected.*side.edge;
            const int px = pixelsOf(edge.points);
            if (px == 0) {
                EXPECT_FALSE(format.hasProperty(side.style)) << "no line in the editor";
                EXPECT_TRUE(printed->edges.count(side.element) == 0 || printed->edges.at(side.element).val == "nil");
                continue;
            }
            EXPECT_EQ(format.doubleProperty(side.width), px);
            EXPECT_EQ(format.intProperty(side.style), styleOf(edge.style));
            EXPECT_EQ(format.brushProperty(side.brush).color().name(QColor::HexRgb).mid(1).toUpper(),
                      QString::fromLatin1(edge.colour));
            const std::string val = std::string(edge.style) == "solid" ? "single" : edge.style;
            ASSERT_EQ(printed->edges.count(side.element), 1u);
            // A double line's size is each of its lines': a third of the whole.
            const int eighths = val == "double" ? px * 2 : px * 6;
            EXPECT_EQ(printed->edges.at(side.element), (Line{val, std::to_string(eighths), edge.colour}));
        }
    }
}

// LibreOffice Writer's table (widths in points, dashed, dotted, double and
// "none" edges) as Writer writes it and as Chromium copies it, pasted,
// saved, reopened and exported.
TEST(AnswerTable, WriterTableKeepsEveryEdgePastedSavedAndReopened)
{
    exportfixture::openDatabase();
    {
        SCOPED_TRACE("Writer's HTML");
        expectEveryEdgeKept(writertable::html());
    }
    {
        SCOPED_TRACE("Chromium's copy");
        expectEveryEdgeKept(writertable::chromiumCopy());
    }
}

TEST(AnswerTable, EachCellEdgeKeepsItsWidthStyleAndColour)
{
    struct Case {
        const char* style;  // the cell's
        const char* side;
        Line line;
    };
    // clang-format off
    const Case cases[] = {
        {"border-top: 2px dashed #ff0000", "w:top", {"dashed", "12", "FF0000"}},
        {"border-left: 1px dotted #0000ff", "w:left", {"dotted", "6", "0000FF"}},
        {"border-bottom: 3px double #00ff00", "w:bottom", {"double", "6", "00FF00"}},
        {"border-right: 1px solid rgba(255,0,0,0.5)", "w:right", {"single", "6", "FF8080"}},
        {"border-top: 1px groove #000000", "w:top", {"single", "6", "000000"}},
        {"border-top: 500px solid #000000", "w:top", {"single", "96", "000000"}},
        // Qt keeps no zero width: the editor draws that style at medium (a
        // paste gives such an edge the style none first).
        {"border: 1px solid #000000; border-right: 0px solid #000000", "w:right", {"single", "18", "000000"}},
        {"border-top: 1px solid transparent", "w:top", {"nil", "", ""}},
        // A style without a width is medium (3 px), as the editor draws it;
        // without a colour it is black.
        {"border-top-style: solid", "w:top", {"single", "18", "000000"}},
        {"border-style: dashed; border-color: #ff0000", "w:left", {"dashed", "18", "FF0000"}},
        {"border-bottom: dotted #0000ff", "w:bottom", {"dotted", "18", "0000FF"}},
        {"border-right: double", "w:right", {"double", "6", "000000"}},
        // A width without a style is no line; so are "none" and a style Qt
        // does not know, whatever the width ("medium" Qt reads as 7 px).
        {"border-width: 2px", "w:top", {"nil", "", ""}},
        {"border-top: 2px #ff0000", "w:top", {"nil", "", ""}},
        {"border-width: medium; border-style: none", "w:left", {"nil", "", ""}},
        {"border-width: 2px; border-style: initial", "w:right", {"nil", "", ""}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        const Tables tables(
            converted(QStringLiteral("<table cellspacing=\"0\"><tr><td style=\"%1\">格</td></tr></table>")
                          .arg(QLatin1String(c.style))));
        const Cell* cell = tables.cell(QStringLiteral("格"));
        ASSERT_NE(cell, nullptr);
        ASSERT_TRUE(cell->hasBorders);
        ASSERT_EQ(cell->edges.count(c.side), 1u);
        EXPECT_EQ(cell->edges.at(c.side), c.line);
    }
    // An edge the cell leaves unset ("none" sets nothing in the editor
    // either) is the table's.
    const Tables tables(converted(
        QStringLiteral("<table><tr><td style=\"border: 1px solid #000000; border-right: none\">格</td></tr></table>")));
    ASSERT_NE(tables.cell(QStringLiteral("格")), nullptr);
    EXPECT_EQ(tables.cell(QStringLiteral("格"))->edges.count("w:right"), 0u);
    EXPECT_EQ(tables.cell(QStringLiteral("格"))->edges.count("w:left"), 1u);
}

TEST(AnswerTable, TableBorderGoesRoundAndBetweenCellsWithoutCellBorders)
{
    const Tables withBorder(converted(QStringLiteral("<table border=\"2\"><tr><td>甲</td><td>乙</td></tr></table>")));
    ASSERT_EQ(withBorder.tables.size(), 1u);
    EXPECT_TRUE(withBorder.tables[0].hasBorders);
    for (const char* side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"})
        EXPECT_EQ(withBorder.tables[0].edges.at(side).sz, "12") << side;
    for (const Cell& cell : withBorder.cells)
        EXPECT_FALSE(cell.hasBorders);

    const Tables without(converted(QStringLiteral("<table><tr><td>甲</td></tr></table>")));
    ASSERT_EQ(without.tables.size(), 1u);
    EXPECT_FALSE(without.tables[0].hasBorders);
    EXPECT_FALSE(without.cells.at(0).hasBorders);
}

TEST(AnswerTable, TransparentParagraphKeepsTheCellColourAndOtherBackgroundsStay)
{
    struct Case {
        const char* paragraph;  // the style of the cell's paragraph
        const char* fill;
    };
    const Case cases[] = {
        {"background: transparent", "B4C7DC"},
        {"background-color:transparent", "B4C7DC"},
        {"background-color: rgba(0, 0, 0, 0) !important", "B4C7DC"},
        {"background-color: hsla(0,0%,0%,0)", "B4C7DC"},
        {"background-color:hsla( 120 , 50% , 50% , 0% ) !important", "B4C7DC"},
        {"color: red; background: hsla(240,100%,50%,.0)", "B4C7DC"},
        {"margin-top:0px; background: transparent; text-indent:0px", "B4C7DC"},
        // A paragraph colour is the cell's in the editor too.
        {"background-color:#ff0000", "FF0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paragraph);
        const Tables tables(
            converted(QStringLiteral("<table><tr><td bgcolor=\"#b4c7dc\"><p style=\"%1\">格</p></td></tr></table>")
                          .arg(QLatin1String(c.paragraph))));
        const Cell* cell = tables.cell(QStringLiteral("格"));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->fill, c.fill);
    }
}

}  // namespace
