// Every block Qt puts into one list is counted by the walk: whatever the
// spelling (lines of a <pre> or of a white-space that keeps them, paragraph
// separators, empty items given a block by what follows, blanks Qt keeps or
// joins), no list of Qt's import of the walk's page holds more blocks than
// the bound, every word stays, and where the walk can tell Qt's numbers the
// markers it writes are Qt's.

#include <QTextDocument>

#include <gtest/gtest.h>

#include "ui/ListDocument.h"
#include "ui/QtHtml.h"

#include <random>

namespace {

using listdoc::firstDifference;
using listdoc::listObjects;
using listdoc::listsOf;
using listdoc::shown;

QString repeated(const QString& piece, int count)
{
    QString html;
    for (int i = 1; i <= count; ++i)
        html += QString(piece).replace(QStringLiteral("%n"), QString::number(i));
    return html;
}

// One way of writing many blocks into one list: `piece` (%n: its number)
// repeated between `before` and `after`.
struct Spelling {
    const char* name;
    QString before;
    QString piece;
    QString after;
    // The walk tells Qt's numbers of it: its markers are Qt's.
    bool numbersAsQt;
    QString page(int count) const { return before + repeated(piece, count) + after + QStringLiteral("<p>末尾</p>"); }
};

const Spelling kSpellings[] = {
    {"lines of a <pre> in one item", "<ol><li><pre>", "第%n行\n", "</pre></li></ol>", false},
    {"white-space: pre on the item", "<ol><li style=\"white-space: pre\">", "第%n行\n", "</li></ol>", false},
    {"white-space: pre-wrap on the item", "<ol><li style=\"white-space:pre-wrap\">", "第%n行\n", "</li></ol>", false},
    {"white-space: pre-line on a span", "<ol><li><span style=\"white-space: pre-line\">", "第%n行\n", "</span></ol>",
     false},
    {"white-space by a style sheet", "<style>li { white-space: pre-wrap }</style><ol><li>", "第%n行\n", "</li></ol>",
     false},
    {"white-space by a sheet of a class", "<style>.code { white-space: pre }</style><ol class=code><li>", "第%n行\n",
     "</li></ol>", false},
    {"a <pre> around the list", "<pre><ul><li>", "第%n行\n", "</ul></pre>", false},
    {"newlines as references", "<ol><li style=\"white-space:pre\">", "第%n行&#10;第%n行b&#13;", "</li></ol>", false},
    {"raw paragraph separators", "<ol><li>", QStringLiteral("第%n段\u2029"), "</li></ol>", false},
    {"paragraph separators as references", "<ul><li>", "第%n段&#8233;第%n段b&#x2029;", "</ul>", false},
    {"<b> after an empty item", "<ol>", "<li></li><b>粗%n</b>", "</ol>", true},
    {"<span> after an empty item", "<ol>", "<li></li><span>%n</span>", "</ol>", true},
    {"<font> after an empty item", "<ol>", "<li></li><font color=red>%n</font>", "</ol>", true},
    {"<br> after an empty item", "<ol>", "<li></li><br>%n", "</ol>", true},
    {"<img> after an empty item", "<ol>", "<li></li><img src=\"no%n.png\" width=4 height=4>", "</ol>", true},
    {"a blank under white-space: pre", "<ol>", "<li><pre> </pre>第%n", "</ol>", true},
    {"a blank in a span that keeps it", "<ol>", "<li><span style=\"white-space:pre\"> </span>第%n", "</ol>", true},
    {"text after an empty <div>", "<ol>", "<li><div></div>词%n", "</ol>", true},
    {"an item of &#32; only", "<ol>", "<li>&#32;<li>第%n项", "</ol>", true},
    {"an item of &#x3000; only", "<ol>", "<li>&#x3000;</li><li>第%n项</li>", "</ol>", true},
    {"items of named blanks", "<ol>", "<li>&ensp;&emsp;&thinsp;<li>第%n项", "</ol>", true},
    {"items Qt never closes", "<ul type=square>", "<li>第%n项", "", true},
    {"Qt's own saved list", "<style>p, li { white-space: pre-wrap; }</style><ol>",
     "<li style=\" margin-top:0px; -qt-block-indent:0;\">第%n项</li>\n", "</ol>", true},
};

bool holds(const QTextDocument& document, const QString& word)
{
    return document.toPlainText().contains(word);
}

}  // namespace

// Far beyond the bound, each spelling's lists stay within it in Qt's
// import and every word is there to the last.
TEST(QtHtmlLists, NoListOfQtsImportHoldsMoreBlocksThanTheBound)
{
    const int count = 3 * qthtml::kMaxListItems + 50;
    for (const Spelling& spelling : kSpellings) {
        SCOPED_TRACE(spelling.name);
        QTextDocument document;
        document.setHtml(qthtml::rewritten(spelling.page(count)));
        EXPECT_LE(listsOf(document).first, qthtml::kMaxListItems);
        EXPECT_TRUE(holds(document, QStringLiteral("末尾")));
        const QString last = QString(spelling.piece).replace(QStringLiteral("%n"), QString::number(count));
        QTextDocument piece;
        piece.setHtml(spelling.before + last);
        const QString lastWord = piece.toPlainText().simplified().section(QLatin1Char(' '), -1);
        EXPECT_TRUE(holds(document, lastWord)) << lastWord.toStdString();
    }
}

// Just beyond the bound, Qt's import of the walk's page shows what Qt's
// import of the page shows, numbers and bullets alike, where the walk
// tells Qt's numbers.
TEST(QtHtmlLists, MarkersBeyondTheBoundAreQts)
{
    const int count = qthtml::kMaxListItems + 20;
    for (const Spelling& spelling : kSpellings) {
        if (!spelling.numbersAsQt)
            continue;
        SCOPED_TRACE(spelling.name);
        const QString page = spelling.page(count);
        EXPECT_EQ(firstDifference(shown(page), shown(qthtml::rewritten(page))), "");
    }
}

namespace {

// List pages from a small grammar of what Qt reads in lists: lists of each
// kind and marker nested in items, items of text, blanks, references,
// pictures, breaks, blocks, empty ones and ones Qt never closes, text that
// keeps its newlines by an element, a style or a sheet, paragraph
// separators. Seeded: the same pages on every run.
class ListPages {
public:
    explicit ListPages(unsigned seed) : random_(seed) {}

    // A page of about `items` items; `unsure`: with text Qt breaks into
    // blocks, items of a blank only and empty items.
    QString page(int items, bool unsure)
    {
        unsure_ = unsure;
        QString html;
        if (pick(4) == 0)
            html += unsure ? QStringLiteral("<style>li { white-space: pre-wrap }</style>")
                           : QStringLiteral("<style>ol { list-style-type: lower-alpha }</style>");
        left_ = items;
        while (left_ > 0)
            html += list(0);
        return html + QStringLiteral("<p>末尾</p>");
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    QString list(int depth)
    {
        static const char* const starts[] = {"<ol>", "<ul>", "<ol type=i>", "<ol type=A>", "<ul type=square>",
                                             "<ol style=\"list-style-type: upper-roman\">", "<ul style=\"color:red\">"};
        const QString start = QLatin1String(starts[pick(7)]);
        QString html = start;
        const int items = depth == 0 ? std::min(left_, 20 + pick(qthtml::kMaxListItems * 3 / 2)) : 1 + pick(5);
        for (int i = 0; i < items && left_ > 0; ++i) {
            --left_;
            html += item(depth);
        }
        return html + (start.startsWith(QLatin1String("<ol")) ? QStringLiteral("</ol>") : QStringLiteral("</ul>"));
    }

    QString item(int depth)
    {
        const QString word = QStringLiteral("词%1").arg(++words_);
        static const char* const plain[] = {
            "<li>%1</li>",           "<li>%1",           "<li> %1",          "<li></li><b>%1</b>",
            "<li>%1 </li>",          "<li><h3>%1</h3>",  "<li>&nbsp;</li>",  "<li><div></div>%1",
            "<li><b>%1</b> %1",      "<li><br></li>",    "<li><pre> </pre>", "<li><img src=x.png width=3></li>",
            "<li><p>%1</p><p>后</p>", "<li><table><tr><td>%1</table>",      "<li><div><div>%1</div></div>",
        };
        // Text Qt unsure into blocks, items of a blank Qt joins and empty
        // items (which, where the bound falls among them, may move a
        // marker: the walk counts them).
        static const char* const unsure[] = {
            "<li><pre>%1\n%1\n%1</pre>", "<li style=\"white-space:pre\">%1\n%1</li>",
            "<li><span style=\"white-space:pre-line\">%1\n\n%1</span>", "<li>%1\u2029%1",
            "<li>%1&#8233;%1</li>",      "<li>%1\n%1</li>", "<li>&#32;</li>", "<li>&#x3000;", "<li></li>",
            "<li><span></span>",         "<li></li><br>",    "<li><p></p>%1",  "<li> \n </li>",
        };
        if (depth < 2 && pick(12) == 0)
            return QStringLiteral("<li>%1").arg(word) + list(depth + 1) + QStringLiteral("</li>");
        if (unsure_ && pick(3) == 0)
            return QString::fromUtf8(unsure[pick(13)]).replace(QStringLiteral("%1"), word);
        return QString::fromUtf8(plain[pick(15)]).replace(QStringLiteral("%1"), word);
    }

    std::mt19937 random_;
    bool unsure_ = false;
    int left_ = 0;
    int words_ = 0;
};

}  // namespace

// Pages of the grammar: no list of Qt's import of the walk's page holds more
// blocks than the bound, the last word is there, and pages without text Qt
// unsure into blocks (nor items of a blank only or empty) show Qt's own
// markers.
TEST(QtHtmlLists, GrammarPagesStayWithinTheBound)
{
    ListPages pages(20261213);
    for (int n = 0; n < 40; ++n) {
        const bool unsure = n % 2 == 1;
        const QString page = pages.page(qthtml::kMaxListItems * (1 + n % 3), unsure);
        SCOPED_TRACE(page.left(300).toStdString());
        const QString bounded = qthtml::rewritten(page);
        QTextDocument document;
        document.setHtml(bounded);
        EXPECT_LE(listsOf(document).first, qthtml::kMaxListItems);
        EXPECT_TRUE(holds(document, QStringLiteral("末尾")));
        if (!unsure) {
            EXPECT_EQ(firstDifference(shown(page), shown(bounded)), "");
        }
    }
}

// The markers of lists beyond the bound are those Qt draws for their items:
// right to left, type and style attributes in the order written, two style
// attributes, a list's own indent, a style sheet's rule for the list.
TEST(QtHtmlLists, MarkersBeyondTheBoundAreQtsForEveryReading)
{
    const char* const starts[] = {
        "<ol dir=rtl>",
        "<ol dir=rtl style=\"-qt-list-number-prefix:'('\">",
        "<div dir=rtl><ol type=a>",
        "<ol style=\"list-style-type:lower-roman\" type=A>",
        "<ol type=A style=\"list-style-type:lower-roman\">",
        "<ol style=\"list-style-type:lower-roman\" style=\"-qt-list-number-suffix:')'\">",
        "<ul style=\"-qt-list-indent: 3;\">",
        "<ol style=\"margin-top:0px; -qt-list-indent: 2;\">",
        "<style>ul { list-style-type: square }</style><ul>",
        "<style>ol { -qt-list-number-suffix: ':' }</style><ol type=I>",
    };
    const int count = qthtml::kMaxListItems + 20;
    for (const char* start : starts) {
        SCOPED_TRACE(start);
        const QString page = QString::fromUtf8(start) + repeated(QStringLiteral("<li>第%n项</li>"), count);
        EXPECT_EQ(firstDifference(shown(page), shown(qthtml::rewritten(page))), "");
    }
}

// A page of more lists than the bound, however they stand: Qt makes no more
// lists than the bound and makes each of the first of them; every block of
// the lists beyond it shows the marker, indent and text Qt shows for the
// page itself, to the last.
TEST(QtHtmlLists, ListsOfAPageAreBoundedAndShowQtsMarkers)
{
    const struct {
        const char* name;
        QString before;
        QString piece;  // %n: its number
        QString after;
        int lists;  // each piece's
    } shapes[] = {
        {"one-item lists side by side", "", "<ul><li>项%n</li></ul>", "", 1},
        {"lists in the cells of a table", "<table>", "<tr><td><ol type=A><li>项%n</li></ol></td></tr>", "</table>", 1},
        {"lists in the items of a list", "<ol>", "<li>外%n<ul type=square><li>项%n</li></ul></li>", "</ol>", 1},
        {"a list in each item of a list", "", "<ol><li>甲%n<ol type=i><li>乙%n<li>丙%n</ol><li>丁%n</ol>", "", 2},
        {"Qt's own saved lists", "",
         "<ul style=\"margin-top: 0px; margin-bottom: 0px; -qt-list-indent: 1;\">"
         "<li style=\" margin-top:12px;\">项%n</li></ul>",
         "", 1},
    };
    for (const auto& s : shapes) {
        SCOPED_TRACE(s.name);
        const QString page = s.before + repeated(s.piece, qthtml::kMaxLists / s.lists + 300) + s.after;
        const QString bounded = qthtml::rewritten(page);
        QTextDocument document;
        document.setHtml(bounded);
        EXPECT_EQ(listObjects(document), qthtml::kMaxLists);
        EXPECT_EQ(firstDifference(shown(page), shown(bounded)), "");
    }
}

// Qt numbers every list from 1: a list's start and an item's value are
// written as the bound writes items beyond it, so the numbers are the
// page's; bullets stay Qt's.
TEST(QtHtmlLists, StartAndValueNumberAsThePageDoes)
{
    const struct {
        const char* page;
        QStringList shown;
    } cases[] = {
        {"<ol start=5><li>甲<li>乙<li>丙</ol>", {"1|5. 甲", "1|6. 乙", "1|7. 丙"}},
        {"<ol><li>甲<li value=10>乙<li>丙<li value=3>丁</ol>", {"1|1. 甲", "1|10. 乙", "1|11. 丙", "1|3. 丁"}},
        {"<ol type=i start=4><li>甲<li>乙</ol>", {"1|iv. 甲", "1|v. 乙"}},
        {"<ol start=1><li>甲<li>乙</ol>", {"1|1. 甲", "1|2. 乙"}},
        {"<ul start=5><li value=7>甲<li>乙</ul>", {"1|\u2022 甲", "1|\u2022 乙"}},
        {"<ol start=99><li>甲<ul><li>内</ul><li>乙</ol>", {"1|99. 甲", "2|\u2022 内", "1|100. 乙"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(firstDifference(c.shown, shown(qthtml::rewritten(QString::fromUtf8(c.page)))), "");
    }
}
