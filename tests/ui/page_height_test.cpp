// The height of a page is judged before Qt's layout sees it: the estimate
// on Qt's document is never below the height Qt lays it out at, a length
// the estimate cannot vouch for sends the page to the child, and the child
// (Qt's own layout, held to a time bound) tells a page that fits from one
// Qt's layout could never finish.

#include <QAbstractTextDocumentLayout>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>

#include "core/BoundedChild.h"
#include "platform/Programs.h"
#include "ui/PageHeight.h"
#include "ui/QtHtml.h"

namespace {

constexpr qreal kWidth = 480;

// A picture sized only by its format: the tests name no file.
qreal givenHeight(const QTextImageFormat& format)
{
    return format.hasProperty(QTextFormat::ImageHeight) ? format.height() : 16;
}

}  // namespace

// Qt's layout of each shape (in pages or not) is never taller than the
// estimate on its document before the layout.
TEST(PageHeight, TheEstimateIsNeverBelowQtsLayout)
{
    const struct {
        const char* name;
        QString html;
    } cases[] = {
        {"paragraphs", QStringLiteral("<p>一道题 the answer %1</p>").repeated(300)},
        {"one long paragraph", QStringLiteral("word 字 ").repeated(4000)},
        {"a long word", QString(30000, QLatin1Char('x'))},
        {"large fonts",
         QStringLiteral("<p style='font-size:90px'>大 x</p><p style='font-size:40pt'>y</p>").repeated(40)},
        {"headings and font sizes",
         QStringLiteral("<h1>标题 x</h1><p><font size=7>大 y</font><span style='font-size:xx-large'>z</span></p>")
             .repeated(40)},
        {"line height", QStringLiteral("<p style='line-height:900%'>a b c d e f</p>").repeated(50)},
        {"fixed line height", QStringLiteral("<p style='line-height:300px'>a</p>").repeated(50)},
        {"margins", QStringLiteral("<p style='margin-top:5000px;margin-bottom:3000px'>m</p>").repeated(30)},
        {"pre lines", QStringLiteral("<pre>") + QStringLiteral("line\n").repeated(2000) + QStringLiteral("</pre>")},
        {"line breaks", QStringLiteral("a<br>").repeated(2000)},
        {"lists", QStringLiteral("<ul><li>one</li><li>two<ol><li>three</li></ol></li></ul>").repeated(100)},
        {"rules", QStringLiteral("<hr>").repeated(500)},
        {"pictures", QStringLiteral("<img src='a.png' width='30' height='700'>").repeated(40)},
        {"tables", QString(QStringLiteral("<table border='9' cellpadding='40' cellspacing='30'><tr><td>a</td>"
                                          "<td style='padding:300px'>b</td></tr><tr><td>c</td></tr></table>"))
                       .repeated(30)},
        {"nested tables", QStringLiteral("<table cellpadding='50'><tr><td>").repeated(12) + QStringLiteral("core") +
                              QStringLiteral("</td></tr></table>").repeated(12)},
        {"fixed table height", QStringLiteral("<table height='3000'><tr><td>t</td></tr></table>").repeated(10)},
        {"page breaks", QStringLiteral("<p style='page-break-before:always'>p</p>").repeated(60)},
    };
    for (const qreal pageHeight : {0.0, 1000.0}) {
        for (const auto& c : cases) {
            QTextDocument document;
            document.setHtml(qthtml::boundNesting(c.html));
            const qreal bound = pageheight::heightBound(document, pageHeight, givenHeight);
            if (pageHeight > 0)
                document.setPageSize(QSizeF(kWidth, pageHeight));
            else
                document.setTextWidth(kWidth);
            const qreal laidOut = document.documentLayout()->documentSize().height();
            EXPECT_GT(laidOut, 0) << c.name;
            EXPECT_GE(bound, laidOut) << c.name << " in pages of " << pageHeight;
            EXPECT_TRUE(std::isfinite(bound)) << c.name;
        }
    }
}

// One length beyond what the estimate vouches for, wherever Qt reads it,
// leaves the page to the child. Each of these few-byte pages holds Qt's
// layout for good or wraps its height round.
TEST(PageHeight, ALengthBeyondTheEstimateIsLeftToTheChild)
{
    const QString cases[] = {
        QStringLiteral("<p style='margin-bottom:20000000px'>x</p><p>y</p>"),
        QStringLiteral("<p style='margin-top:20000000px'>x</p>"),
        QStringLiteral("<p style='line-height:20000000px'>x</p>"),
        QStringLiteral("<p style='text-indent:40000000px'>x</p>"),
        QStringLiteral("<p style='font-size:200000px'>x</p>"),
        QStringLiteral("<img src='a.png' height='40000000'>"),
        QStringLiteral("<table height='40000000'><tr><td>x</td></tr></table>"),
        QStringLiteral("<table cellpadding='40000000'><tr><td>x</td></tr></table>"),
        QStringLiteral("<table cellspacing='40000000'><tr><td>x</td></tr></table>"),
        QStringLiteral("<table><tr><td style='padding-top:40000000px'>x</td></tr></table>"),
        QStringLiteral("<p style='letter-spacing:40000000px'>xy</p>"),
    };
    for (const QString& html : cases) {
        QTextDocument document;
        document.setHtml(html);
        EXPECT_FALSE(pageheight::fitsSurely(document)) << html.toStdString();
    }
}

// The child lays the page out: a page within the height fits, the same
// page below a height already taken that leaves no room for it does not;
// a page past the height ends the child on the way; a page whose layout
// never ends is ended by the time bound.
TEST(PageHeight, TheChildMeasuresWhatTheEstimateCannot)
{
    const QString paragraphs = QStringLiteral("<p>第 %1 段 some words</p>").repeated(2000);
    QTextDocument document;
    document.setHtml(paragraphs);
    document.setTextWidth(kWidth);
    const qreal height = document.documentLayout()->documentSize().height();

    pageheight::Page page;
    page.html = paragraphs;
    page.width = kWidth;
    page.font = document.defaultFont();
    page.above = pageheight::kMostMeasuredHeight - height * 1.2;
    EXPECT_EQ(pageheight::measure(page), pageheight::Verdict::Fits);
    page.above = pageheight::kMostMeasuredHeight - height * 0.8;
    EXPECT_EQ(pageheight::measure(page), pageheight::Verdict::TooTall);

    // Pictures the page sizes are laid out at their size, counted once.
    page.html = QStringLiteral("<p><img src='p.png' width='10' height='1000'></p>").repeated(200);
    page.above = pageheight::kMostMeasuredHeight - 250000;
    EXPECT_EQ(pageheight::measure(page), pageheight::Verdict::Fits);
    page.above = pageheight::kMostMeasuredHeight - 150000;
    EXPECT_EQ(pageheight::measure(page), pageheight::Verdict::TooTall);

    page.above = 0;
    // 250,000 lines of about 70 px, ten to a paragraph: the child stops on
    // the way; then margins, whose layout Qt does not end past 2^23 px.
    page.html =
        QStringLiteral("<p style='font-size:60px'>x<br>x<br>x<br>x<br>x<br>x<br>x<br>x<br>x<br>x</p>").repeated(25000);
    EXPECT_EQ(pageheight::measure(page), pageheight::Verdict::TooTall);
    page.html = QStringLiteral("<p style='margin-bottom:9000px'>x</p>").repeated(1000);
    page.timeoutMs = 3000;
    EXPECT_EQ(pageheight::measure(page), pageheight::Verdict::TooTall);

    page.html = QStringLiteral("<p style='margin-bottom:20000000px'>x</p><p style='margin-bottom:20000000px'>x</p>y");
    EXPECT_EQ(pageheight::measure(page), pageheight::Verdict::TooTall);

    // The judgement: the estimate where it can tell, the child where not.
    EXPECT_EQ(pageheight::judge(paragraphs, kWidth, document.defaultFont()), pageheight::Verdict::Fits);
    const QString oneMargin = QStringLiteral("<p style='margin-bottom:5000000px'>x</p><p>y</p>");
    EXPECT_EQ(pageheight::judge(oneMargin, kWidth, document.defaultFont()), pageheight::Verdict::Fits);
    EXPECT_EQ(pageheight::judge(oneMargin, kWidth, document.defaultFont(), 12000000), pageheight::Verdict::TooTall);
}

namespace {

// The state letter of process `pid` in /proc ('R', 'S', 'Z', ...); 0 when
// there is none.
char processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() ? line.at(close + 2) : 0;
}

// A child of process `parent`, waited for up to `wait`; 0 when none came.
qint64 childOf(qint64 parent, QDeadlineTimer wait)
{
    do {
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields.at(1).toLongLong() == parent)
                return entry.toLongLong();
        }
        QThread::msleep(20);
    } while (!wait.hasExpired());
    return 0;
}

}  // namespace

// A check whose program is gone (killed, crashed) ends with it, not at its
// own time bound half an hour later.
TEST(PageHeight, TheChildEndsWithTheProgramThatStartedIt)
{
    const QString program = platform::findProgram(QStringLiteral("pagecheck"));
    ASSERT_FALSE(program.isEmpty());
    QTemporaryFile page;
    ASSERT_TRUE(page.open());
    page.write(QByteArrayLiteral("<p style='margin-bottom:9000px'>x</p>").repeated(1000));
    page.flush();
    // A parent that starts the check and can be killed without a word:
    // timeout(1) runs it as its child.
    QProcess parent;
    parent.start(QStringLiteral("timeout"),
                 {QStringLiteral("3600"), program, page.fileName(), QStringLiteral("480"), QStringLiteral("0"),
                  QTextDocument().defaultFont().toString(), QStringLiteral("html")});
    ASSERT_TRUE(parent.waitForStarted(30000));
    const qint64 check = childOf(parent.processId(), QDeadlineTimer(30000));
    ASSERT_NE(check, 0);
    // Half a second of its own work: past its start, where it binds itself
    // to its parent first.
    QDeadlineTimer working(60000);
    while (boundedchild::processorMsOf(check) >= 0 && boundedchild::processorMsOf(check) < 500 && !working.hasExpired())
        QThread::msleep(20);
    ASSERT_GE(boundedchild::processorMsOf(check), 500);
    parent.kill();
    ASSERT_TRUE(parent.waitForFinished(30000));
    QDeadlineTimer gone(60000);
    while (processState(check) != 0 && processState(check) != 'Z' && !gone.hasExpired())
        QThread::msleep(20);
    const char state = processState(check);
    EXPECT_TRUE(state == 0 || state == 'Z') << state;
}
