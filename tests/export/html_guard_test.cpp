// Answer HTML on its way into the .docx: well-formed pages pass unchanged,
// hostile ones are bounded (spans, nesting, sizes, pictures) and every word
// of them reaches the document.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <tinyxml2.h>

#include <cstring>
#include <functional>
#include <map>

#include "ExportFixture.h"
#include "HostileHtml.h"
#include "export/docx/HtmlGuard.h"
#include "export/docx/HtmlToWordML.h"
#include "export/docx/Media.h"
#include "export/docx/WordML.h"

namespace {

using tinyxml2::XMLElement;

// Page width in EMUs (914400 per inch), passed to the converter. It is also the bound on picture
// width checked below.
constexpr long kWidth = 5486400;  // 6 inches

// The blocks of html under one root element, printed and parsed again.
struct Converted {
    tinyxml2::XMLDocument doc;
    std::string xml;
    bool parsed = false;

    // Converts html into blocks under a w:body root. The result is printed compact and parsed
    // again, so tests check that the output is well-formed XML.
    explicit Converted(const QString& html, const QString& pictureDir = QString())
    {
        tinyxml2::XMLDocument out;
        XMLElement* root = out.NewElement("w:body");
        out.InsertEndChild(root);
        docx::MediaSet media;
        docx::HtmlToWordML converter(out, media, docx::RunFormat(), kWidth, pictureDir);
        for (XMLElement* block : converter.convert(html))
            root->InsertEndChild(block);
        tinyxml2::XMLPrinter printer(nullptr, true);
        out.Print(&printer);
        // CStrSize counts the terminating NUL, hence the -1.
        xml.assign(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
        parsed = doc.Parse(xml.data(), xml.size()) == tinyxml2::XML_SUCCESS;
    }

    // An explicit stack walks the tree, so deeply nested hostile output cannot overflow the call
    // stack. The root has depth 1.
    void each(const std::function<void(const XMLElement*, int depth)>& visit) const
    {
        std::vector<std::pair<const XMLElement*, int>> stack{{doc.RootElement(), 1}};
        while (!stack.empty()) {
            auto [e, depth] = stack.back();
            stack.pop_back();
            visit(e, depth);
            // Children pushed last first: visited in document order.
            for (const XMLElement* c = e->LastChildElement(); c; c = c->PreviousSiblingElement())
                stack.push_back({c, depth + 1});
        }
    }

    // The root w:body counts as depth 1.
    int depth() const
    {
        int most = 0;
        each([&](const XMLElement*, int d) { most = std::max(most, d); });
        return most;
    }

    int count(const char* name) const
    {
        int n = 0;
        each([&](const XMLElement* e, int) { n += std::strcmp(e->Name(), name) == 0; });
        return n;
    }

    // The largest absolute value of an attribute of the named elements.
    int64_t largest(const char* name, const char* attribute) const
    {
        int64_t most = 0;
        each([&](const XMLElement* e, int) {
            if (std::strcmp(e->Name(), name) == 0 && e->Attribute(attribute))
                most = std::max(most, std::abs(e->Int64Attribute(attribute)));
        });
        return most;
    }

    QString text() const
    {
        QString t;
        // Text from every w:t, concatenated in document order, so a word split across runs still
        // matches.
        each([&](const XMLElement* e, int) {
            if (std::strcmp(e->Name(), "w:t") == 0 && e->GetText())
                t += QString::fromUtf8(e->GetText());
        });
        return t;
    }
};

TEST(HtmlGuard, PagesOfTheEditorPassUnchanged)
{
    // An editor answer page plus a Qt document with merged cells and a decimal list. guardHtml
    // must return it byte for byte.
    QString html = exportfixture::answerHtml(QStringLiteral("第1题解析"), QStringLiteral("item/1/a/answer.png"));
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextTable* table = c.insertTable(3, 3);
    table->mergeCells(0, 0, 1, 2);
    table->mergeCells(1, 2, 2, 1);
    c.movePosition(QTextCursor::End);
    c.insertList(QTextListFormat::ListDecimal);
    c.insertText(QStringLiteral("一项"));
    html += doc.toHtml("utf-8");
    EXPECT_EQ(docx::guardHtml(html), html);
}

TEST(HtmlGuard, ParagraphsInCellsLoseOnlyTheirTransparentBackgrounds)
{
    const QString html = QStringLiteral(
        "<p style=\"background: transparent\">外</p><table><tr><td bgcolor=\"#b4c7dc\" style=\"background: "
        "transparent\"><p style=\"margin:0; background: transparent; color:red\">甲</p>"
        "<div style='background-color:rgba(1,2,3,0)'>乙</div><p style=\"background:#ff0000\">丙</p>"
        "<span style=\"background: transparent\">丁</span></td></tr></table>");
    // Only transparent backgrounds on paragraphs and divs inside a cell are removed. An rgba
    // colour with zero alpha counts as transparent and leaves an empty style. The paragraph
    // outside the table, the span, the cell's own style and the red background keep theirs.
    EXPECT_EQ(docx::guardHtml(html),
              QStringLiteral("<p style=\"background: transparent\">外</p><table><tr><td bgcolor=\"#b4c7dc\" "
                             "style=\"background: transparent\"><p style=\"margin:0; color:red\">甲</p>"
                             "<div style=''>乙</div><p style=\"background:#ff0000\">丙</p>"
                             "<span style=\"background: transparent\">丁</span></td></tr></table>"));
}

TEST(HtmlGuard, SpansReachingPastTheTableKeepOnlyItsRealColumns)
{
    // Five cells: the first row's span ends where the second row's cells
    // start three columns, so it spans those three.
    const QString html = QStringLiteral("<table><tr><td colspan=\"100000\">A</td><td>B</td></tr>"
                                        "<tr><td>C</td><td>D</td><td rowspan=\"9\">E</td></tr></table>");
    // The rowspan of 9 is cut to 1 because E is in the last row.
    EXPECT_EQ(docx::guardHtml(html), QStringLiteral("<table><tr><td colspan=\"3\">A</td><td>B</td></tr>"
                                                    "<tr><td>C</td><td>D</td><td rowspan=\"1\">E</td></tr></table>"));
    Converted doc(html);
    ASSERT_TRUE(doc.parsed);
    // The widest row, A spanning three plus B, sets four grid columns.
    EXPECT_EQ(doc.count("w:gridCol"), 4);
    EXPECT_EQ(doc.text(), QStringLiteral("ABCDE"));
}

// An answer of more pictures in one paragraph than a paste keeps: the first
// 2000 go into the document, each one beyond as the small grey mark.
TEST(HtmlGuard, PicturesBeyondTheBoundBecomeMarks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(exportfixture::writePicture(dir.filePath(QStringLiteral("p.png")), 40, 30, Qt::red,
                                            QStringLiteral("图"), "PNG"));
    QString html = QStringLiteral("<html><body><p>答案");
    // All 2500 images are the same 40 by 30 picture in one paragraph.
    for (int i = 0; i < 2500; ++i)
        html += QStringLiteral("<img src=\"p.png\" />");
    Converted doc(html + QStringLiteral("</p></body></html>"), dir.path());
    ASSERT_TRUE(doc.parsed);
    // Two widths are expected: the picture's and the narrower mark's.
    std::map<int64_t, int> widths;  // drawings by their width
    doc.each([&](const XMLElement* e, int) {
        if (std::strcmp(e->Name(), "wp:extent") == 0)
            ++widths[e->Int64Attribute("cx")];
    });
    ASSERT_EQ(widths.size(), 2u);
    EXPECT_EQ(widths.begin()->second, 500) << "the marks, the narrower";
    EXPECT_EQ(widths.rbegin()->second, 2000);
    // Every image, picture or mark, still becomes a drawing.
    EXPECT_EQ(doc.count("w:drawing"), 2500);
}

TEST(HtmlGuard, HostileAnswersAreBoundedAndKeepTheirWords)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Each case gives html, a word that must survive, and the number of pictures to expect.
    for (const hostile::Case& c : hostile::cases(dir.path())) {
        SCOPED_TRACE(c.name);
        Converted doc(c.html);
        ASSERT_TRUE(doc.parsed) << "the XML does not parse again";
        EXPECT_TRUE(doc.text().contains(c.word));
        // The whole body must stay under 4 MiB.
        EXPECT_LT(doc.xml.size(), 4u << 20);
        // Readers refuse XML nested deeper than 256 (the document adds 2).
        EXPECT_LE(doc.depth(), 64);
        EXPECT_LE(doc.count("w:gridCol"), 400);
        EXPECT_LE(doc.largest("w:gridSpan", "w:val"), docx::kMaxSpan);
        // 31680 twips is 22 inches at 1440 per inch.
        EXPECT_LE(doc.largest("w:ind", "w:left"), 31680);
        EXPECT_LE(doc.largest("w:ind", "w:hanging"), 31680);
        EXPECT_LE(doc.largest("w:ind", "w:firstLine"), 31680);
        EXPECT_LE(doc.largest("w:spacing", "w:before"), 31680);
        EXPECT_LE(doc.largest("w:spacing", "w:after"), 31680);
        EXPECT_LE(doc.largest("w:sz", "w:val"), 3276);
        EXPECT_LE(doc.largest("w:szCs", "w:val"), 3276);
        EXPECT_LE(doc.largest("wp:extent", "cx"), kWidth);
        // 22 inches in EMUs, the same bound as the indents.
        EXPECT_LE(doc.largest("wp:extent", "cy"), 22L * 914400);
        // A case with pictures must give them a nonzero height.
        EXPECT_GE(doc.largest("wp:extent", "cy"), c.pictures ? 1 : 0);
        EXPECT_EQ(doc.count("w:drawing"), c.pictures);
    }
}

}  // namespace
