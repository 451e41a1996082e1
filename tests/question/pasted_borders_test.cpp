// The border widths of a pasted page in the unit Qt's import keeps: what a
// cell's edges become in the answer editor, for each way pages write them.

#include <gtest/gtest.h>

#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include "capture/question/PastedBorders.h"
#include "capture/question/PastedHtml.h"

namespace {

// One edge in the editor: its width in pixels (-1: none set) and whether it
// has a style (Qt sets none for "none").
struct Edge {
    double width;
    bool styled;
    bool operator==(const Edge& o) const { return width == o.width && styled == o.styled; }
};

std::ostream& operator<<(std::ostream& os, const Edge& e)
{
    return os << "{" << e.width << (e.styled ? ", styled}" : ", no style}");
}

// The top and left edges of the one cell of `page`'s table, as the answer
// editor holds it after the paste's preparation.
std::pair<Edge, Edge> edgesOf(const QString& page)
{
    const pastedhtml::Prepared prepared = pastedhtml::prepare(page, 10, QStringLiteral("mark.png"));
    QTextDocument document;
    document.setHtml(prepared.html);
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            const QTextTableCellFormat f = table->cellAt(0, 0).format().toTableCellFormat();
            const auto edge = [&f](QTextFormat::Property width, QTextFormat::Property style) {
                return Edge{f.hasProperty(width) ? f.doubleProperty(width) : -1, f.hasProperty(style)};
            };
            return {edge(QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderStyle),
                    edge(QTextFormat::TableCellLeftBorder, QTextFormat::TableCellLeftBorderStyle)};
        }
    }
    return {Edge{-2, false}, Edge{-2, false}};
}

TEST(PastedBorders, EveryWidthReachesTheEditorInWholePixels)
{
    struct Case {
        const char* style;  // the cell's
        Edge top;
        Edge left;
    };
    const Edge none{-1, false};
    // clang-format off
    const Case cases[] = {
        // As LibreOffice Writer, Word and browsers write widths.
        {"border: 1px solid #000000", {1, true}, {1, true}},
        {"border-top: 2.25pt solid #000000; border-left: 4.50pt double #000000", {3, true}, {6, true}},
        {"border-top: .5pt solid; border-left: 1.00pt solid #ff0000", {1, true}, {1, true}},
        {"border:solid windowtext 1.5pt; mso-border-alt:solid windowtext .5pt", {2, true}, {2, true}},
        {"BORDER-TOP: 3PT DASHED; border-left: 0.04in dotted", {4, true}, {4, true}},
        {"border-width: 1mm 2px 3px 0.2cm; border-style: solid", {4, true}, {8, true}},
        {"border-top-width: 1pc; border-style: solid", {16, true}, {-1, true}},
        {"border: 1px solid rgb(0, 0, 0); border-left: 2pt solid hsl(0, 0%, 0%)", {1, true}, {3, true}},
        // Qt reads a shorthand only as width, style, colour.
        {"border: solid 2px #ff0000; border-left: #ff0000 dashed 2pt !important", {2, true}, {3, true}},
        // Keywords as browsers draw them; Qt read "medium" as 7 px.
        {"border-width: thin medium; border-style: solid", {1, true}, {3, true}},
        {"border-top: thick solid; border-left-width: medium", {5, true}, {3, false}},
        {"border-width: medium; border-style: none", {3, false}, {3, false}},
        // No line: none, and a zero width whatever the style.
        {"border: none", none, none},
        {"border: 1px solid; border-top: 0 solid; border-left: 0pt solid red", none, none},
        {"border-width: 0px 1px; border-style: solid", none, {1, true}},
        {"border-top-width: 0; border-top-width: 2pt; border-style: solid", {3, true}, {-1, true}},
        // Beyond the bound, the bound; a width above zero is a pixel.
        {"border: 900pt solid; border-left: 0.1pt solid", {100, true}, {1, true}},
        {"border: 99999999999999999999999999999999999999pt solid", {100, true}, {100, true}},
        // What is no absolute width stays as Qt reads it.
        {"border: 2px solid; border-top-color: #123456; border-radius: 4pt", {2, true}, {2, true}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        const auto [top, left] = edgesOf(
            QStringLiteral("<table><tr><td style=\"%1\">格</td></tr></table>").arg(QLatin1String(c.style)));
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(left, c.left);
    }
}

TEST(PastedBorders, OnlyBorderWidthsChange)
{
    const QString styles[] = {
        QStringLiteral("margin: 2pt; padding: 1in; font-size: 12pt"),
        QStringLiteral("border-top-left-radius: 2pt; border-spacing: 1pt; outline: 2pt solid"),
    };
    for (const QString& style : styles)
        EXPECT_EQ(pastedborders::styleInPixels(style), style);
    EXPECT_EQ(pastedborders::styleInPixels(QStringLiteral("border: 2.25pt solid #000")),
              QStringLiteral("border: 3px solid #000"));
    EXPECT_EQ(pastedborders::styleInPixels(QStringLiteral("border-top: 0 solid")),
              QStringLiteral("border-top: 0px solid; border-top-style: none"));
    // Other attributes stay as the page wrote them.
    const QString prepared =
        pastedhtml::prepare(QStringLiteral("<table><tr><td width=\"12pt\" title=\"border: 2pt\">x</td></tr></table>"),
                            10, QStringLiteral("mark.png"))
            .html;
    EXPECT_TRUE(prepared.contains(QStringLiteral("border: 2pt"))) << prepared.toStdString();
    EXPECT_TRUE(prepared.contains(QStringLiteral("12pt"))) << prepared.toStdString();
}

}  // namespace
