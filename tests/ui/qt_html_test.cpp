// HTML written again as Qt reads it, its nesting and the items of each list
// bounded: no page nests deeper than the bound in Qt's import, no list holds
// more items than its bound, and every word, number and bullet stays.

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>

#include <gtest/gtest.h>

#include "ui/ListDocument.h"
#include "ui/QtHtml.h"
#include "ui/QtLayoutBound.h"

namespace {

using listdoc::listsOf;
using listdoc::shown;

int countOf(const QString& html, const QString& piece)
{
    return html.count(piece);
}

// The deepest nesting of elements in `html` as written (start tags less end
// tags of the element `name`).
int deepest(const QString& html, const QString& name)
{
    static const QRegularExpression tag(QStringLiteral("<(/?)([a-z]+)[^>]*>"));
    int depth = 0;
    int most = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(2) != name)
            continue;
        depth += m.captured(1).isEmpty() ? 1 : -1;
        most = std::max(most, depth);
    }
    return most;
}

QString items(int count, const QString& format = QStringLiteral("<li>第%1项</li>"))
{
    QString html;
    for (int i = 1; i <= count; ++i)
        html += format.arg(i);
    return html;
}

int frameDepth(QTextFrame* frame)
{
    int most = 0;
    for (QTextFrame* child : frame->childFrames())
        most = std::max(most, frameDepth(child));
    return most + 1;
}

}  // namespace

TEST(QtHtml, DeepNestingIsBoundedAndEveryWordStays)
{
    constexpr int kDeep = 100000;
    for (const QString& name : {QStringLiteral("div"), QStringLiteral("span"), QStringLiteral("blockquote")}) {
        SCOPED_TRACE(name.toStdString());
        const QString page = QStringLiteral("<%1>词").arg(name).repeated(kDeep) + QStringLiteral("深处") +
                             QStringLiteral("</%1>").arg(name).repeated(kDeep);
        const QString bounded = qthtml::boundNesting(page);
        EXPECT_LE(deepest(bounded, name), qthtml::kMaxDepth);
        EXPECT_EQ(countOf(bounded, QStringLiteral("<") + name + QLatin1Char('>')),
                  countOf(bounded, QStringLiteral("</") + name + QLatin1Char('>')));
        EXPECT_EQ(countOf(bounded, QStringLiteral("词")), kDeep);
        EXPECT_TRUE(bounded.contains(QStringLiteral("深处")));
    }
}

// Elements Qt places side by side however they are written stay as they
// are; cells outside a row, which Qt puts into tables of their own, are
// bounded as Qt nests them (the nested tables' bound, ui/QtLayoutBound.h).
TEST(QtHtml, SiblingsStayAndAddedTablesAreCounted)
{
    constexpr int kMany = 20000;
    for (const QString& piece : {QStringLiteral("<p>一段"), QStringLiteral("<tr><td>格")}) {
        SCOPED_TRACE(piece.toStdString());
        const QString page = QStringLiteral("<table><ul>") + piece.repeated(kMany);
        EXPECT_EQ(qthtml::boundNesting(page), page);
    }
    const QString cells = QStringLiteral("<td>格</tr>").repeated(2000);
    const QString bounded = qthtml::boundNesting(cells);
    EXPECT_EQ(countOf(bounded, QStringLiteral("格")), 2000);
    QTextDocument document;
    document.setHtml(bounded);
    EXPECT_EQ(frameDepth(document.rootFrame()), qthtml::kMaxTableDepth + 1);
}

// The editor's own HTML comes back as it was written.
TEST(QtHtml, QtsOwnHtmlComesBackAsItWas)
{
    QTextDocument document;
    document.setHtml(QStringLiteral("<p style=\"color:red\">a<b>b</b><br/><img src=\"x.png\" width=\"20\"/></p>"
                                    "<table border=\"1\"><tr><td colspan=\"2\">c &lt; d</td></tr></table>"
                                    "<ul><li>e</li></ul>"));
    const QString html = document.toHtml();
    EXPECT_EQ(qthtml::boundNesting(html).toStdString(), html.toStdString());
}

// Lists longer than the bound show in Qt's import what the whole list
// shows: each item's text at the list's indent with its number or bullet,
// the numbers going on; no list holds more than the bound.
TEST(QtHtml, LongListsShowEveryItemWithItsMarker)
{
    const int k = qthtml::kMaxListItems;
    const struct {
        const char* name;
        QString page;
    } shapes[] = {
        {"numbered", QStringLiteral("<p>前</p><ol>") + items(2 * k + 50) + QStringLiteral("</ol><p>后</p>")},
        {"bulleted, items never closed", QStringLiteral("<ul>") + items(k + 30, QStringLiteral("<li>第%1项"))},
        {"at the bound", QStringLiteral("<ol>") + items(k) + QStringLiteral("</ol>")},
        {"one past the bound", QStringLiteral("<ol>") + items(k + 1) + QStringLiteral("</ol>")},
        {"letters past z (the last type)",
         QStringLiteral("<ol type=i type=a>") + items(3 * k) + QStringLiteral("</ol>")},
        {"roman, a prefix and a suffix",
         QStringLiteral("<ol style=\"color:red; list-style-type: upper-roman; -qt-list-number-prefix:'('; "
                        "-qt-list-number-suffix:')'\">") +
             items(k + 20) + QStringLiteral("</ol>")},
        {"list-style shorthand, squares",
         QStringLiteral("<ul style=\"list-style: square inside\">") + items(k + 5) + QStringLiteral("</ul>")},
        {"nested lists, both long",
         QStringLiteral("<ol>") +
             items(k + 10, QStringLiteral("<li>外%1<ul type=circle>") + items(2) + QStringLiteral("</ul></li>")) +
             QStringLiteral("<li>末<ul type=circle>") + items(k + 3) + QStringLiteral("</ul></li></ol>")},
        {"items of paragraphs, pictures, breaks, tables and lists",
         QStringLiteral("<ol>") + items(k) +
             QStringLiteral("<li><p>段</p><p>二段</p><li><b>粗</b>字<li><ul><li>内</ul>后<li><li/><li>空后"
                            "<li><table><tr><td>格</table><li><p></p><p>空段后</p><li><h2>题</h2>文<li> "
                            "<li>&nbsp;<li><br><li><img src=\"x.png\"><li><blockquote>引</blockquote>"
                            "<li><pre>原</pre><li><div><div>层</div></div><li><dl><dt>定</dl><li>a &amp; &lt;b&gt;</ol>"
                            "<p>后</p>")},
        {"in a table cell",
         QStringLiteral("<table><tr><td><ol>") + items(k + 7) + QStringLiteral("</ol></td><td>旁</td></tr></table>")},
    };
    // A paste's edit takes attributes out of tags (they move in the list
    // the walk reads the style of a list from).
    qthtml::Edits edits;
    edits.startTag = [](qthtml::StartTag& tag) { tag.removeAttributes(QStringLiteral("data-x")); };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const QStringList whole = shown(shape.page);
        const QString bounded = qthtml::rewritten(shape.page);
        EXPECT_EQ(shown(bounded), whole);
        EXPECT_LE(listsOf(bounded).first, k);
        QString edited = shape.page;
        edited.replace(QStringLiteral("<ol"), QStringLiteral("<ol data-x=1"));
        EXPECT_EQ(shown(qthtml::rewritten(edited, qthtml::kMaxDepth, edits)), whole);
        // As the editor saves it and opens it again.
        QTextDocument saved;
        saved.setHtml(bounded);
        EXPECT_EQ(shown(qthtml::rewritten(saved.toHtml())), whole);
    }
}

// A list far beyond the bound: each item is shown once, numbered in turn,
// and no list Qt makes of it is longer than the bound (the whole list is
// not imported here: that is what holds the window).
TEST(QtHtml, AListOfTwentyThousandItemsIsImportedInBoundedLists)
{
    constexpr int kItems = 20000;
    const QString page = QStringLiteral("<ol>") + items(kItems, QStringLiteral("<li>一项%1"));
    const QString bounded = qthtml::rewritten(page);
    const QStringList blocks = shown(bounded);
    ASSERT_EQ(blocks.size(), kItems);
    for (int i = 0; i < kItems; i += 997)
        EXPECT_EQ(blocks[i], QStringLiteral("1|%1. 一项%1").arg(i + 1));
    EXPECT_EQ(blocks.last(), QStringLiteral("1|20000. 一项20000"));
    EXPECT_EQ(listsOf(bounded), std::make_pair(qthtml::kMaxListItems, 1));
}

// A style sheet may mark a list otherwise than its tag. A rule for ol or
// ul the walk reads as Qt does: a long list shows Qt's markers through the
// bound. A rule of another selector it does not follow: a long list is
// written with the walk's reading of it, so its items and the ones beyond
// the bound count alike; short ones keep what the sheet gives them.
TEST(QtHtml, ALongListAStyleSheetMarksCountsOnOneWay)
{
    const int k = qthtml::kMaxListItems;
    const QString plainRule =
        QStringLiteral("<style>ol { list-style-type: lower-roman; -qt-list-number-suffix: ')' }</style><ol>") +
        items(k + 20) + QStringLiteral("</ol>");
    EXPECT_EQ(listdoc::firstDifference(shown(plainRule), shown(qthtml::rewritten(plainRule))), "");
    EXPECT_EQ(shown(qthtml::rewritten(plainRule)).last(), QStringLiteral("1|mxx) 第%1项").arg(k + 20));

    const QString sheet = QStringLiteral("<style>ol.x { list-style-type: lower-roman }</style>");
    const QString page = sheet + QStringLiteral("<ol class=x>") + items(3) +
                         QStringLiteral("</ol><ol class=x style=\"color:red\">") + items(k + 20) + QStringLiteral("</ol>");
    const QString bounded = qthtml::rewritten(page);
    const int listAt = bounded.lastIndexOf(QStringLiteral("<ol"));
    const QString listTag = bounded.mid(listAt, bounded.indexOf(QLatin1Char('>'), listAt) - listAt);
    EXPECT_EQ(listTag.count(QStringLiteral("style=")), 1);  // one style attribute: an XML reader takes it too
    const QStringList blocks = shown(bounded);
    ASSERT_EQ(blocks.size(), 3 + k + 20);
    EXPECT_EQ(blocks[2], QStringLiteral("1|iii. 第3项"));
    for (int i = 0; i < k + 20; ++i)
        ASSERT_EQ(blocks[3 + i], QStringLiteral("1|%1. 第%1项").arg(i + 1));
}

// Of two equal attributes Qt takes the last: so does the walk for what it
// tells the edit (the picture, its size, whether its style hides it).
TEST(QtHtml, TheLastOfTwoEqualAttributesIsQts)
{
    const struct {
        const char* page;
        const char* key;
    } cases[] = {
        {"<p><img src=\"a.png\" src=\"b.png\" width=5 WIDTH=7></p>", "src"},
        {"<p><img src=\"a.png\" src=\"b.png\" width=5 WIDTH=7></p>", "width"},
        {"<p><IMG Src=a.png SRC='b.png' height=\"3\" height=9></p>", "height"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        QString told;
        qthtml::Edits edits;
        edits.startTag = [&](qthtml::StartTag& tag) {
            if (const qthtml::Attribute* attribute = tag.attribute(QLatin1String(c.key)))
                told = attribute->value().toString();
        };
        QTextDocument document;
        document.setHtml(qthtml::rewritten(QString::fromUtf8(c.page), qthtml::kMaxDepth, edits));
        QTextImageFormat picture;
        for (auto it = document.begin().begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat())
                picture = it.fragment().charFormat().toImageFormat();
        }
        ASSERT_TRUE(picture.isValid());
        const QString qts = QLatin1String(c.key) == QLatin1String("src")     ? picture.name()
                            : QLatin1String(c.key) == QLatin1String("width") ? QString::number(picture.width())
                                                                             : QString::number(picture.height());
        EXPECT_EQ(told.toStdString(), qts.toStdString());
    }
    // A second style that shows what the first hid.
    bool hidden = true;
    qthtml::Edits edits;
    edits.startTag = [&](qthtml::StartTag& tag) {
        if (tag.name == QLatin1String("img"))
            hidden = tag.hidden;
    };
    qthtml::rewritten(QStringLiteral("<p style=\"display:none\" style=\"color:red\"><img src=\"x.png\"></p>"),
                      qthtml::kMaxDepth, edits);
    EXPECT_FALSE(hidden);
}

// A tag of thousands of attributes keeps only the last ones (Qt keeps each
// as two strings): those Qt reads, the last of equal ones, stay.
TEST(QtHtml, OnlyTheLastAttributesOfATagAreWritten)
{
    QString tag = QStringLiteral("<img src=\"a.png\" width=3");
    for (int i = 0; i < 3 * qthtml::kMaxAttributes; ++i)
        tag += QStringLiteral(" data-%1=x").arg(i);
    const QString page = QStringLiteral("<p>") + tag + QStringLiteral(" src=\"b.png\" width=7></p>");
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "with a tag edit" : "without an edit");
        qthtml::Edits edits;
        int told = 0;
        if (edited)
            edits.startTag = [&](qthtml::StartTag& t) { told = static_cast<int>(t.attributes.size()); };
        const QString written = qthtml::rewritten(page, qthtml::kMaxDepth, edits);
        EXPECT_EQ(written.count(QStringLiteral(" data-")), qthtml::kMaxAttributes - 2);
        EXPECT_EQ(told, edited ? qthtml::kMaxAttributes : 0);
        QTextDocument document;
        document.setHtml(written);
        QTextImageFormat picture;
        for (auto it = document.begin().begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat())
                picture = it.fragment().charFormat().toImageFormat();
        }
        EXPECT_EQ(picture.name().toStdString(), "b.png");
        EXPECT_EQ(picture.width(), 7);
    }
}
