// What Qt reads of a page's style sheets through the walk stays within the
// sheets' bounds: the rules within them still give Qt's formats their
// colours, those beyond do not, and every word of the page stays, measured
// on Qt's own document.

#include <QColor>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>

#include "ui/CompactHtml.h"
#include "ui/QtHtml.h"
#include "ui/QtSheetBound.h"

namespace {

using qthtml::kMaxSheetParts;
using qthtml::kMaxSheets;

// The colour of rule `k`, and the rule giving the elements c<k> that colour
// (3 parts: '{', ':', '#'; a line end after it 1 more).
QColor colourOf(int k)
{
    return QColor(0x20, 0x40 + k / 256, k % 256);
}

QString rule(int k)
{
    return QStringLiteral("c%1{color:%2}").arg(k).arg(colourOf(k).name());
}

QString rules(int from, int to)
{
    QString sheet;
    for (int k = from; k < to; ++k)
        sheet += rule(k) + QLatin1Char('\n');
    return sheet;
}

// One paragraph "w<k>" of each element c0 .. c<count-1> (Qt applies a rule
// to an element of a name it does not know), then the page's last word.
QString paragraphs(int count)
{
    QString html;
    for (int k = 0; k < count; ++k)
        html += QStringLiteral("<p><c%1>w%1</c%1></p>").arg(k);
    return html + QStringLiteral("<p>末尾</p>");
}

// The colour Qt gave the text of paragraph "w<k>"; invalid where none.
QColor shownColour(const QTextDocument& document, int k)
{
    const QString word = QStringLiteral("w%1").arg(k);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.text() != word)
            continue;
        const QTextCharFormat format = block.begin().fragment().charFormat();
        return format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color() : QColor();
    }
    ADD_FAILURE() << "no paragraph " << qPrintable(word);
    return QColor();
}

}  // namespace

// Each shape of sheets through the walk into Qt's document: the rules
// counted within the bounds give their paragraphs their colour, the others
// none; no sheet's text shows, the last word is there.
TEST(QtSheetBound, RulesWithinTheBoundsApplyAndTheRestDoNot)
{
    const int count = 200;
    const auto eachSheet = [](int from, int to, const QString& around) {
        QString html;
        for (int k = from; k < to; ++k)
            html += around.arg(rule(k));
        return html;
    };
    const struct {
        const char* name;
        QString sheets;
        int applied;  // the rules of c0 .. c<applied - 1> apply
    } cases[] = {
        {"many style elements", eachSheet(0, count, QStringLiteral("<style>%1</style>")), kMaxSheets},
        {"a script's end tag in each", eachSheet(0, count, QStringLiteral("<style>%1</script>/*color*/</style>")),
         kMaxSheets},
        {"style elements in a hidden element",
         QStringLiteral("<div style=\"display:none\">") + eachSheet(0, count, QStringLiteral("<style>%1</style>")) +
             QStringLiteral("</div>"),
         kMaxSheets},
        {"one sheet of many rules", QStringLiteral("<style>") + rules(0, count) + QStringLiteral("</style>"),
         kMaxSheetParts / 4},
        {"rules in the head and the body",
         QStringLiteral("<html><head><style>") + rules(0, 20) + QStringLiteral("</style></head><body><style>") +
             rules(20, count) + QStringLiteral("</style>"),
         kMaxSheetParts / 4},
        {"a sheet in a title", QStringLiteral("<title>t<style>") + rules(0, count) + QStringLiteral("</style></title>"),
         kMaxSheetParts / 4},
        // The comment's blanks and ',', the @media's blanks and '{' are
        // counted (8) as they may be parts; a comment in HTML is Qt's to skip.
        // The rules before the cut stay in their @media block.
        {"comments and @media",
         QStringLiteral("<style><!-- c199{color:red} -->/* a, b */ @media screen {") + rules(0, count) +
             QStringLiteral("}</style>"),
         (kMaxSheetParts - 8) / 4},
        {"a selector list", QStringLiteral("<style>.x, ") + rules(0, count) + QStringLiteral("</style>"),
         (kMaxSheetParts - 3) / 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString page = c.sheets + paragraphs(count);
        QTextDocument document;
        document.setHtml(qthtml::boundNesting(page));
        for (int k = 0; k < count; ++k) {
            SCOPED_TRACE(k);
            const QColor shown = shownColour(document, k);
            if (k < c.applied)
                EXPECT_EQ(shown, colourOf(k));
            else
                EXPECT_FALSE(shown.isValid()) << qPrintable(shown.name());
        }
        const QString text = document.toPlainText();
        EXPECT_TRUE(text.endsWith(QStringLiteral("末尾"))) << qPrintable(text.right(40));
        EXPECT_FALSE(text.contains(QLatin1String("color"))) << qPrintable(text.left(200));
    }
}

// Qt's own HTML and the compact form of an answer with more distinct shared
// styles than the compact form writes as classes pass the walk unchanged;
// the compact form is smaller and read back as the same document.
TEST(QtSheetBound, QtsHtmlAndTheCompactFormPassUnchanged)
{
    const int styles = 3 * compacthtml::kMaxClasses;
    QString page;
    for (int k = 0; k < styles; ++k) {
        const QString span = QStringLiteral("<span style=\"color:%1; font-family:'Sim Sun'\">字%2</span> ")
                                 .arg(colourOf(k).name())
                                 .arg(k);
        page += QStringLiteral("<p>") + span + span + QStringLiteral("</p>");
    }
    QTextDocument document;
    document.setHtml(page + QStringLiteral("<p>末尾</p>"));
    const QString html = document.toHtml(QByteArrayLiteral("utf-8"));
    EXPECT_EQ(qthtml::boundNesting(html), html);

    const QByteArray compact = compacthtml::compact(html.toUtf8());
    ASSERT_LT(compact.size(), html.toUtf8().size());
    const QString compactHtml = QString::fromUtf8(compact);
    static const QRegularExpression classRule(QStringLiteral("[\\n}]\\.[a-z]+\\{"));
    const int classes = compactHtml.count(classRule);
    EXPECT_GT(classes, 1);
    EXPECT_LE(classes, compacthtml::kMaxClasses);
    EXPECT_EQ(qthtml::boundNesting(compactHtml), compactHtml);
    QTextDocument back;
    back.setHtml(qthtml::boundNesting(compactHtml));
    EXPECT_EQ(back.toHtml(QByteArrayLiteral("utf-8")), html);
}

namespace {

// An answer an earlier version wrote compactly: each shared style of Qt's
// HTML as a class rule in the head's sheet, many more than the sheet bound
// lets Qt read now.
QString earlierCompactForm(const QString& html)
{
    static const QRegularExpression spanStyle(QStringLiteral("<span style=\"([^\"]*)\""));
    QStringList styles;
    QString body;
    int from = 0;
    auto match = spanStyle.globalMatch(html);
    while (match.hasNext()) {
        const auto found = match.next();
        int index = styles.indexOf(found.captured(1));
        if (index < 0) {
            index = styles.size();
            styles << found.captured(1);
        }
        body += html.midRef(from, found.capturedStart() - from);
        body += QStringLiteral("<span class=\"k%1\"").arg(index);
        from = found.capturedEnd();
    }
    body += html.midRef(from);
    QString sheet;
    for (int k = 0; k < styles.size(); ++k)
        sheet += QStringLiteral(".k%1 { %2 }\n").arg(k).arg(styles[k]);
    return body.replace(QStringLiteral("</style>"), sheet + QStringLiteral("</style>"));
}

QString coloursPage(int styles, int usesEach)
{
    QString page;
    for (int k = 0; k < styles; ++k) {
        QString spans;
        for (int use = 0; use < usesEach; ++use)
            spans += QStringLiteral("<span style=\"color:%1; font-family:'Sim Sun'\">字%2</span> ")
                         .arg(colourOf(k).name())
                         .arg(k);
        page += QStringLiteral("<p>") + spans + QStringLiteral("</p>");
    }
    QTextDocument document;
    document.setHtml(page + QStringLiteral("<p>末尾</p>"));
    return document.toHtml(QByteArrayLiteral("utf-8"));
}

}  // namespace

// Read back through the walk, such an answer is the document it was made
// from: the rules beyond the bound are written into the styles of their
// elements, and Qt's sheet holds no more parts than the bound.
TEST(QtSheetBound, AnEarlierCompactFormKeepsEveryStyle)
{
    const QString html = coloursPage(3 * compacthtml::kMaxClasses, 2);
    const QString earlier = earlierCompactForm(html);
    ASSERT_GT(qthtml::sheetParts(QStringRef(&earlier)), 4 * kMaxSheetParts);
    const QString walked = qthtml::boundNesting(earlier);
    const int sheetEnd = walked.indexOf(QLatin1String("</style>"));
    ASSERT_GT(sheetEnd, 0);
    EXPECT_LE(qthtml::sheetParts(walked.midRef(0, sheetEnd).mid(walked.indexOf(QLatin1String("<style")))),
              kMaxSheetParts + 8);
    QTextDocument back;
    back.setHtml(walked);
    EXPECT_EQ(back.toHtml(QByteArrayLiteral("utf-8")), html);
}

// The styles written for left-out rules grow the page by at most its own
// size: past that, elements keep their text without them. Rules of other
// selectors, and declarations that could not stand in an attribute, are
// not written.
TEST(QtSheetBound, LeftOutClassRulesGrowThePageAtMostTwofold)
{
    const QString filler = QStringLiteral("x").repeated(3000);
    QString sheet = QStringLiteral("p{color:#010203}\n") + rules(0, kMaxSheetParts / 3);
    sheet += QStringLiteral(".big{margin-left:1px;font-family:'%1'}\n").arg(filler);
    sheet += QStringLiteral("span.c{color:#00ff00} .q{font-family:\"Q\"} @media print{.m{color:#ff0000}}\n");
    QString body;
    for (int k = 0; k < 20; ++k)
        body += QStringLiteral("<p class=\"big\">段%1 %2</p>").arg(k).arg(QStringLiteral("y").repeated(1500));
    body += QStringLiteral("<p><span class=\"c\">c</span><span class=\"q\">q</span><span class=\"m\">m</span>末尾</p>");
    const QString page = QStringLiteral("<html><head><style>") + sheet + QStringLiteral("</style></head><body>") +
                         body + QStringLiteral("</body></html>");
    const QString walked = qthtml::boundNesting(page);
    EXPECT_LE(walked.size(), 2 * page.size());
    QTextDocument document;
    document.setHtml(walked);
    int styled = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.text().startsWith(QStringLiteral("段")) && block.blockFormat().leftMargin() == 1)
            ++styled;
    }
    // 20 uses of a rule of 3,000 letters in a page of about 34,000 characters.
    EXPECT_GE(styled, 8);
    EXPECT_LT(styled, 20);
    EXPECT_TRUE(document.toPlainText().endsWith(QStringLiteral("末尾")));
    EXPECT_FALSE(walked.contains(QLatin1String("#00ff00\"")));
    EXPECT_FALSE(walked.contains(QLatin1String("#ff0000\"")));
    EXPECT_FALSE(walked.contains(QLatin1String("style=\"font-family:\"Q")));
}
