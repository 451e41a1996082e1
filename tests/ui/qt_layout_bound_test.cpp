// What Qt makes of a page the walk wrote keeps its layout cheap: nested
// tables no deeper than the bound, no more tables than the bound, no run of
// text longer than the bound without a break opportunity; and every word of
// the page stays, measured on Qt's own document.

#include <QAbstractTextDocumentLayout>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

#include "ui/PageHeight.h"
#include "ui/QtHtml.h"
#include "ui/QtLayoutBound.h"

namespace {

const QChar kBreak(qthtml::kRunBreak);

// Qt's document of the walk's page, laid out at the editor's width with
// the editor's wrapping.
struct Imported {
    explicit Imported(const QString& page) : written(qthtml::boundNesting(page))
    {
        QTextOption wrap = document.defaultTextOption();
        wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        document.setDefaultTextOption(wrap);
        document.setHtml(written);
        document.setTextWidth(760);
        (void)document.documentLayout()->documentSize();
    }
    // The text Qt shows, the break opportunities written taken out.
    QString text() const { return document.toPlainText().remove(kBreak); }
    // The text without its blanks and line breaks (Qt writes a no-break
    // space as a blank, a block's end as a line break).
    QString letters() const { return withoutBlanks(text()); }
    static QString withoutBlanks(QString text)
    {
        static const QRegularExpression blanks(QStringLiteral("[\\s\\x{a0}\\x{2028}\\x{2029}]"));
        return text.remove(blanks);
    }
    QString written;
    QTextDocument document;
};

// The deepest nesting of tables in `frame` (0: none).
int tableDepth(QTextFrame* frame)
{
    int most = 0;
    for (QTextFrame* child : frame->childFrames())
        most = std::max(most, tableDepth(child));
    return most + (qobject_cast<QTextTable*>(frame) ? 1 : 0);
}

int tableCount(QTextFrame* frame)
{
    int count = qobject_cast<QTextTable*>(frame) ? 1 : 0;
    for (QTextFrame* child : frame->childFrames())
        count += tableCount(child);
    return count;
}

// The longest run of any block without a line break opportunity, as Qt's
// line breaking finds them; `blanksJoin`: no blank is one (as where Qt lays
// a block of white-space pre out as one line).
int longestRun(const QTextDocument& document, bool blanksJoin = false)
{
    int most = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString text = block.text();
        if (blanksJoin)
            text.replace(QLatin1Char(' '), QChar(QChar::Nbsp)).replace(QLatin1Char('\t'), QChar(QChar::Nbsp));
        QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
        int last = 0;
        for (int at = lines.toNextBoundary(); at >= 0; at = lines.toNextBoundary()) {
            most = std::max(most, at - last);
            last = at;
        }
        most = std::max(most, static_cast<int>(text.size()) - last);
    }
    return most;
}

// Every word of `words` in `text`, each standing apart (between blanks or
// at an end): none glued to its neighbour where a part was left out.
void expectWordsApart(const QString& text, const QStringList& words)
{
    static const QRegularExpression blanks(QStringLiteral("[\\s\\x{2028}\\x{2029}\\x{fffc}]+"));
    const QStringList shown = text.split(blanks, Qt::SkipEmptyParts);
    for (const QString& word : words)
        EXPECT_TRUE(shown.contains(word)) << word.toStdString();
}

QString numbered(const QString& unit, int count)
{
    QString html;
    for (int i = 1; i <= count; ++i)
        html += unit.arg(i);
    return html;
}

QStringList wordsOf(const QString& format, int count)
{
    QStringList words;
    for (int i = 1; i <= count; ++i)
        words << format.arg(i);
    return words;
}

// Tables nested `depth` deep in a spelling, a word at each level ("层1" at
// the outermost).
QString nestedTables(const QString& open, const QString& close, int depth)
{
    QString html;
    for (int i = 1; i <= depth; ++i)
        html += open + QStringLiteral(" 层%1 ").arg(i);
    html += QStringLiteral("末层");
    for (int i = 0; i < depth; ++i)
        html += close;
    return html;
}

}  // namespace

// Nested tables however written are no deeper in Qt's document than the
// bound; every level's word stays, apart from its neighbours.
TEST(QtLayoutBound, NestedTablesAreBoundedInEverySpelling)
{
    // `nests`: Qt nests the tables of this spelling (it puts the others
    // side by side or into one table).
    const struct {
        const char* name;
        QString open;
        QString close;
        bool nests;
    } spellings[] = {
        {"table, row, cell", QStringLiteral("<table><tr><td>"), QStringLiteral("</td></tr></table>"), true},
        {"upper case with attributes", QStringLiteral("<TABLE border=1 cellpadding=\"2\"><TR><TD width=50%>"),
         QStringLiteral("</TD></TR></TABLE>"), true},
        {"table and cell, no row", QStringLiteral("<table><td>"), QStringLiteral("</td></table>"), false},
        {"cells without rows", QStringLiteral("<td>"), QStringLiteral("</td>"), false},
        {"rows without tables", QStringLiteral("<tr><td>"), QStringLiteral("</td></tr>"), false},
        {"cells each ending a row", QStringLiteral("<td></tr>"), QString(), false},
        {"never closed", QStringLiteral("<table><tr><td>"), QString(), true},
        {"headers and bodies", QStringLiteral("<table><thead><tr><th>"), QStringLiteral("</th></tr></thead></table>"),
         true},
        {"in list items", QStringLiteral("<ul><li><table><tr><td>"), QStringLiteral("</td></tr></table></li></ul>"),
         true},
    };
    for (const auto& s : spellings) {
        for (const int depth : {2, 3, 4, 7, 25, 90}) {
            SCOPED_TRACE(std::string(s.name) + " " + std::to_string(depth));
            const Imported page(QStringLiteral("<p>前</p>") + nestedTables(s.open, s.close, depth) +
                                QStringLiteral("<p>后记</p>"));
            EXPECT_LE(tableDepth(page.document.rootFrame()), qthtml::kMaxTableDepth);
            if (s.nests) {
                EXPECT_EQ(tableDepth(page.document.rootFrame()), std::min(depth, qthtml::kMaxTableDepth));
            }
            expectWordsApart(page.text(), wordsOf(QStringLiteral("层%1"), depth) << QStringLiteral("末层")
                                                                                << QStringLiteral("后记"));
        }
    }
}

// A page of more tables than the bound, side by side, in list items, in
// rows of a table: Qt makes no more than the bound; every cell's word
// stays; the tables within the bound keep their cells.
TEST(QtLayoutBound, TablesOfAPageAreBounded)
{
    const int many = qthtml::kMaxTables + 300;
    const struct {
        const char* name;
        QString page;
    } shapes[] = {
        {"side by side", numbered(QStringLiteral("<table><tr><td>甲%1</td><td>乙%1</td></tr></table>"), many)},
        {"items holding a table", QStringLiteral("<ul>") +
                                      numbered(QStringLiteral("<li><table><tr><td>甲%1<td>乙%1</table></li>"), many) +
                                      QStringLiteral("</ul>")},
        {"in the rows of a table",
         QStringLiteral("<table>") +
             numbered(QStringLiteral("<tr><td><table><tr><td>甲%1</td><td>乙%1</td></tr></table></td></tr>"), many) +
             QStringLiteral("</table>")},
        {"cells without rows, one a paragraph", numbered(QStringLiteral("<p>段<td>甲%1<td>乙%1</p>"), many)},
    };
    for (const auto& s : shapes) {
        SCOPED_TRACE(s.name);
        const Imported page(s.page);
        EXPECT_LE(tableCount(page.document.rootFrame()), qthtml::kMaxTables);
        EXPECT_GE(tableCount(page.document.rootFrame()), qthtml::kMaxTables / 2);
        expectWordsApart(page.text(), wordsOf(QStringLiteral("甲%1"), many) + wordsOf(QStringLiteral("乙%1"), many));
        // The first table of two cells is whole.
        QTextTable* first = nullptr;
        for (QTextFrame* f = page.document.rootFrame(); f; f = f->childFrames().value(0))
            first = f == page.document.rootFrame() ? nullptr : qobject_cast<QTextTable*>(f);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->columns(), 2);
    }
}

// Long runs of letters, digits, base64, of characters Qt's line breaking
// joins, written plainly, across tags and as entities: no run in Qt's
// document is longer than the bound, and every character stays.
TEST(QtLayoutBound, LongRunsGetBreakOpportunitiesAndKeepEveryCharacter)
{
    const int n = 3 * qthtml::kMaxRun + 17;
    QString base64;
    for (int i = 0; base64.size() < n; ++i)
        base64 += QStringLiteral("QUJDRA+/") + QString::number(i % 10);
    const struct {
        const char* name;
        QString html;
        QString text;  // what Qt shows of it
    } runs[] = {
        {"letters", QString(n, QLatin1Char('a')), QString(n, QLatin1Char('a'))},
        {"digits", QStringLiteral("31415926").repeated(n / 8), QStringLiteral("31415926").repeated(n / 8)},
        {"base64", base64, base64},
        {"across tags", QStringLiteral("ab<b>cd</b><span>ef</span>").repeated(n / 6),
         QStringLiteral("abcdef").repeated(n / 6)},
        {"entities", QStringLiteral("&amp;x&lt;&#65;").repeated(n / 4), QStringLiteral("&x<A").repeated(n / 4)},
        {"joined by no-break spaces", QStringLiteral("ab&nbsp;").repeated(n / 3),
         QStringLiteral("ab\u00a0").repeated(n / 3)},
        {"blanks that give no break", QStringLiteral("( a").repeated(n / 3), QStringLiteral("( a").repeated(n / 3)},
        {"numbers Qt joins across blanks", QStringLiteral("12 34 ").repeated(n / 6),
         QStringLiteral("12 34 ").repeated(n / 6)},
        {"marks", QStringLiteral("!").repeated(n), QStringLiteral("!").repeated(n)},
        {"pictures of the page's own words", QStringLiteral("\U0001F600").repeated(n), QStringLiteral("\U0001F600").repeated(n)},
        {"in a table cell", QStringLiteral("<table><tr><td>") + QString(n, QLatin1Char('b')) + QStringLiteral("</td></tr></table>"),
         QString(n, QLatin1Char('b'))},
        {"in a paragraph made inline", QStringLiteral("<p style=\"display:inline\">a</p>").repeated(n),
         QString(n, QLatin1Char('a'))},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        const Imported page(QStringLiteral("<p>") + r.html + QStringLiteral(" 尾</p>"));
        EXPECT_LE(longestRun(page.document), qthtml::kMaxRun + 2);
        EXPECT_TRUE(page.letters().contains(Imported::withoutBlanks(r.text) + QStringLiteral("尾")));
    }
}

// A long paragraph of words is written as it was where white-space lets Qt
// break a line at its blanks (whatever Qt then shows stays free of
// invisible characters), and gets its break opportunities where Qt may not
// break there: its blanks are no-break spaces (nowrap) or its block is one
// line (pre). Checked by importing each page into Qt.
TEST(QtLayoutBound, WordsGetBreakOpportunitiesOnlyWhereQtMayNotBreakAtTheirBlanks)
{
    QString paragraph;
    while (paragraph.size() < 5 * qthtml::kMaxRun)
        paragraph += QStringLiteral("In 1998, the pupil 他 wrote twelve answers (mostly right); see page 3. "
                                    "Notes 和 words! Then: more? ");
    // `joins`: Qt may not break at the blanks.
    const struct {
        const char* name;
        QString open;
        QString close;
        bool joins;
    } modes[] = {
        {"normal", QStringLiteral("<p>"), QStringLiteral("</p>"), false},
        {"pre-wrap", QStringLiteral("<p style=\"white-space:pre-wrap\">"), QStringLiteral("</p>"), false},
        {"pre-line", QStringLiteral("<p style=\"white-space:pre-line\">"), QStringLiteral("</p>"), false},
        {"the sheet of Qt's own pages", QStringLiteral("<style>p, li { white-space: pre-wrap; }</style><p>"),
         QStringLiteral("</p>"), false},
        {"<pre> made pre-wrap", QStringLiteral("<pre style=\"white-space:pre-wrap\">"), QStringLiteral("</pre>"),
         false},
        {"normal within nowrap", QStringLiteral("<div style=\"white-space:nowrap\"><p style=\"white-space:normal\">"),
         QStringLiteral("</p></div>"), false},
        {"pre on an inline element", QStringLiteral("<p><span style=\"white-space:pre\">"),
         QStringLiteral("</span></p>"), false},
        {"a cell's nowrap attribute, which Qt ignores", QStringLiteral("<table><tr><td nowrap>"),
         QStringLiteral("</td></tr></table>"), false},
        {"<pre>", QStringLiteral("<pre>"), QStringLiteral("</pre>"), true},
        {"pre", QStringLiteral("<p style=\"white-space:pre\">"), QStringLiteral("</p>"), true},
        {"nowrap", QStringLiteral("<p style=\"WHITE-SPACE: NoWrap !important\">"), QStringLiteral("</p>"), true},
        {"nowrap on an inline element", QStringLiteral("<p><span style=\"white-space:nowrap\">"),
         QStringLiteral("</span></p>"), true},
        {"<nobr>", QStringLiteral("<p><nobr>"), QStringLiteral("</nobr></p>"), true},
        {"nowrap inherited from a block", QStringLiteral("<div style=\"white-space:nowrap\"><p>"),
         QStringLiteral("</p></div>"), true},
        {"nowrap inherited from a table", QStringLiteral("<table style=\"white-space:nowrap\"><tr><td>"),
         QStringLiteral("</td></tr></table>"), true},
        {"a sheet's rule for the element", QStringLiteral("<style>p{white-space:nowrap}</style><p>"),
         QStringLiteral("</p>"), true},
        {"a sheet's rule for a class", QStringLiteral("<style>.code { white-space: pre }</style><p class=code>"),
         QStringLiteral("</p>"), true},
        // Qt reads through a comment or an entity in the value.
        {"nowrap behind a comment", QStringLiteral("<p style=\"white-space:/*x*/nowrap\">"), QStringLiteral("</p>"),
         true},
        {"nowrap spelled with an entity", QStringLiteral("<p style=\"white-space:&#110;owrap\">"),
         QStringLiteral("</p>"), true},
        {"a sheet's nowrap behind a comment", QStringLiteral("<style>p{white-space:/*x*/nowrap}</style><p>"),
         QStringLiteral("</p>"), true},
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(m.name);
        const QString html = m.open + paragraph + m.close;
        const Imported page(html);
        if (m.joins) {
            EXPECT_TRUE(page.written.contains(kBreak));
            EXPECT_EQ(QString(page.written).remove(kBreak), html);
            EXPECT_LE(longestRun(page.document, true), qthtml::kMaxRun + 2);
        } else {
            EXPECT_EQ(page.written, html);
            EXPECT_FALSE(page.document.toPlainText().contains(kBreak));
        }
        EXPECT_TRUE(page.letters().contains(Imported::withoutBlanks(paragraph)));
    }

    // A nowrap span within a paragraph of words: only its own words get
    // break opportunities.
    const QString open = QStringLiteral("<span style=\"white-space:nowrap\">");
    const QString close = QStringLiteral("</span>");
    const QString mixed = QStringLiteral("<p>") + paragraph + open + paragraph.trimmed() + close + QLatin1Char(' ') +
                          paragraph + "</p>";
    const QString written = qthtml::boundNesting(mixed);
    const int spanAt = written.indexOf(open);
    const int spanEnd = written.indexOf(close);
    ASSERT_GT(spanAt, 0);
    EXPECT_EQ(written.left(spanAt), mixed.left(mixed.indexOf(open)));
    EXPECT_EQ(written.mid(spanEnd), mixed.mid(mixed.indexOf(close)));
    EXPECT_GT(written.midRef(spanAt, spanEnd - spanAt).count(kBreak), 3);
}

// Text within the bounds is written as it was; a long run of words Qt may
// not break at their blanks is broken after a blank; a page Qt wrote of the
// walk's page comes back as it was; a style sheet is never touched.
TEST(QtLayoutBound, TextWithinTheBoundsAndQtsOwnPageStayAsTheyWere)
{
    const QString within = QStringLiteral("<p>") + QString(qthtml::kMaxRun / 2 - 10, QLatin1Char('a')) +
                           QStringLiteral(" 中文") + QString(qthtml::kMaxRun / 5, QChar(0x4e2d)) +
                           QStringLiteral("</p><p>") + QString(qthtml::kMaxRun * 3 / 4 - 10, QLatin1Char('b')) +
                           QStringLiteral("</p>") + nestedTables(QStringLiteral("<table><tr><td>"),
                                                                 QStringLiteral("</td></tr></table>"),
                                                                 qthtml::kMaxTableDepth);
    EXPECT_EQ(qthtml::boundNesting(within), within);

    const QString words = QStringLiteral("<p style=\"white-space:nowrap\">") +
                          QStringLiteral("some words ").repeated(qthtml::kMaxRun) + QStringLiteral("</p>");
    const QString written = qthtml::boundNesting(words);
    EXPECT_TRUE(written.contains(QStringLiteral(" ") + kBreak));
    EXPECT_FALSE(written.contains(QRegularExpression(QStringLiteral("[a-z]\\x{200b}"))));

    const QString preWords = QStringLiteral("<pre>") + QStringLiteral("some words ").repeated(qthtml::kMaxRun) +
                             QStringLiteral("</pre>");
    for (const QString& page :
         {words, preWords,
          QStringLiteral("<p>") + QString(5 * qthtml::kMaxRun, QLatin1Char('x')) + QStringLiteral("</p>")}) {
        QTextDocument document;
        document.setHtml(qthtml::boundNesting(page));
        const QString html = document.toHtml();
        EXPECT_EQ(qthtml::boundNesting(html).toStdString(), html.toStdString());
    }

    // Within the sheets' bounds (ui/QtSheetBound.h): one selector as long
    // as two runs.
    const QString sheet = QStringLiteral("<style>p.") + QString(2 * qthtml::kMaxRun, QLatin1Char('a')) +
                          QStringLiteral(",p.b{color:red}</style><p class=b>x</p>");
    EXPECT_EQ(qthtml::boundNesting(sheet), sheet);
}

namespace {

// Pages of a grammar of what Qt reads, from a seed: containers (blocks,
// list items, table cells with and without rows or tables, white-space
// modes, inline elements) nested in each other at random, holding words,
// long runs, tables, lists, entities and line breaks; the page's last word
// is "终%1" (its seed).
class PageGrammar {
public:
    explicit PageGrammar(quint32 seed) : random_(seed), seed_(seed) {}

    QString page()
    {
        QString html;
        if (pick(4) == 0)
            html += QStringLiteral("<style>li{white-space:pre-wrap} td{padding:1px}</style>");
        const int parts = 1 + pick(6);
        for (int i = 0; i < parts; ++i)
            html += part(0);
        return html + QStringLiteral(" 终%1").arg(seed_);
    }

private:
    int pick(int n) { return static_cast<int>(random_.bounded(n)); }

    QString part(int depth)
    {
        static const char* const opens[][2] = {
            {"<p>", "</p>"},
            {"<div>", "</div>"},
            {"<ul><li>", "</li></ul>"},
            {"<ol start=3><li>", "</ol>"},
            {"<li>", ""},
            {"<table border=1><tr><td>", "</td></tr></table>"},
            {"<table><td>", "</table>"},
            {"<td>", "</td>"},
            {"<tr><td>", "</tr>"},
            {"<pre>", "</pre>"},
            {"<p style=\"white-space:pre-wrap\">", "</p>"},
            {"<span style=\"white-space:nowrap\">", "</span>"},
            {"<b>", "</b>"},
            {"<blockquote>", "</blockquote>"},
            {"<dl><dd>", "</dl>"},
            {"<h2>", "</h2>"},
            {"<span style=\"display:inline\">", ""},
        };
        const int kinds = static_cast<int>(sizeof opens / sizeof opens[0]);
        if (depth > 40 || written_ > kBudget || pick(3) == 0)
            return leaf();
        const auto& o = opens[pick(kinds)];
        QString html = QString::fromUtf8(o[0]);
        const int children = 1 + pick(4);
        const int repeat = pick(5) == 0 ? 1 + pick(60) : 1;
        for (int r = 0; r < repeat && written_ <= kBudget; ++r) {
            for (int c = 0; c < children; ++c)
                html += part(depth + 1);
        }
        return html + (pick(6) == 0 ? QString() : QString::fromUtf8(o[1]));
    }

    QString leaf()
    {
        const QString text = leafText();
        written_ += static_cast<int>(text.size());
        return text;
    }

    QString leafText()
    {
        switch (pick(9)) {
        case 0: return QStringLiteral("词 word ");
        case 1: return QString(1 + pick(3 * qthtml::kMaxRun), QLatin1Char('a' + pick(26)));
        case 2: return QStringLiteral("1234567890").repeated(1 + pick(300));
        case 3: return QStringLiteral("&amp;&nbsp;&#x3000;x").repeated(1 + pick(200));
        case 4: return QStringLiteral("行\n");
        case 5: return QStringLiteral("x<br>");
        case 6: return QStringLiteral("<table><tr><td>格</td></tr></table>").repeated(1 + pick(40));
        case 7: return QStringLiteral("<li></li><b>y</b>");
        default: return QStringLiteral("中文字").repeated(1 + pick(400));
        }
    }

    // About the characters of text a page gets.
    static constexpr int kBudget = 20000;
    QRandomGenerator random_;
    quint32 seed_;
    int written_ = 0;
};

}  // namespace

// Every page of the grammar: Qt's document of the walk's page within each
// bound, its last word there, laid out no taller than the height estimate
// on its document vouches for. In a page whose tables' cells are left open
// around tables placed outside cells, Qt nests up to two tables deeper than
// the walk counts; the depth stays bounded.
TEST(QtLayoutBound, GrammarPagesStayWithinTheBoundsAndKeepTheirLastWord)
{
    constexpr int kMalformedSlack = 2;
    for (quint32 seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE(seed);
        const QString html = PageGrammar(seed).page();
        const Imported page(html);
        EXPECT_LE(tableDepth(page.document.rootFrame()), qthtml::kMaxTableDepth + kMalformedSlack);
        EXPECT_LE(tableCount(page.document.rootFrame()), qthtml::kMaxTables);
        EXPECT_LE(longestRun(page.document), qthtml::kMaxRun + 2);
        EXPECT_TRUE(page.text().contains(QStringLiteral("终%1").arg(seed)));
        EXPECT_GE(pageheight::heightBound(page.document), page.document.documentLayout()->documentSize().height());
    }
}
