// The answer editor lays a tall answer out whole soon after a load or a
// change of width, in slices the window paints between, rather than in Qt's
// timed steps, which hold the window for minutes once a document is some
// million pixels tall. A block's lines tell how far the layout has come: Qt
// gives a block its lines, at their place for the current width, only as
// its layout reaches it. Only posted events are delivered between the
// change and each check, never Qt's step timer, and a slice is bounded by
// its characters as well as its time, so the outcome does not depend on the
// machine's speed beyond a slower machine taking more slices.

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDeadlineTimer>
#include <QScrollBar>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include "capture/question/AnswerTextArea.h"

namespace {

// Short paragraphs, many screens of them: Qt's first step lays out a few
// thousand characters.
QString tallPage()
{
    QString html = QStringLiteral("<html><body>");
    for (int i = 0; i < 6000; ++i)
        html += QStringLiteral("<p>第 %1 行 line %1：对称轴 x=1，顶点在第一象限</p>").arg(i);
    return html + QStringLiteral("</body></html>");
}

// Where the last block's lines end as the layout placed them (0 without
// lines), read before anything asks the layout for the document's size
// (that would finish it).
qreal laidOutBottom(AnswerTextArea& area)
{
    const QTextLayout* layout = area.document()->lastBlock().layout();
    if (layout->lineCount() == 0)
        return 0;
    const QTextLine last = layout->lineAt(layout->lineCount() - 1);
    return layout->position().y() + last.y() + last.height();
}

// Whether the block's lines are laid out at the document's width now (a
// width change leaves the old lines until the layout reaches the block).
bool laidOutNow(const QTextBlock& block)
{
    const QTextLayout* layout = block.layout();
    return layout->lineCount() > 0 && layout->lineAt(0).width() <= block.document()->textWidth();
}

// The characters before the first block not laid out at the current width
// (the layout goes from the start on, so a binary search finds it).
int laidOutCharacters(AnswerTextArea& area)
{
    const QTextDocument* document = area.document();
    int low = 0;
    int high = document->blockCount();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (laidOutNow(document->findBlockByNumber(middle)))
            low = middle + 1;
        else
            high = middle;
    }
    return low == document->blockCount() ? document->characterCount() : document->findBlockByNumber(low).position();
}

qreal wholeHeight(AnswerTextArea& area)
{
    return area.document()->documentLayout()->documentSize().height();
}

class AnswerWholeLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A child: its resize reaches it at once, not through the window
        // system's events.
        host.resize(700, 500);
        area = new AnswerTextArea(&host);
        area->resize(600, 400);
        host.show();
        QApplication::processEvents();
    }

    // Delivers what was posted (the queued slices), not timers, one turn
    // at a time until the layout is whole (at most 1,000 turns). Each turn
    // lays out at most two slices' characters beyond the last (Qt lays out
    // to the end of the block asked for). Returns the turns taken.
    int layOutInTurns()
    {
        const int most = 2 * AnswerTextArea::kLayoutSliceChars;
        const int end = area->document()->characterCount();
        int laid = laidOutCharacters(*area);
        int turns = 0;
        while (laid < end && turns < 1000) {
            QCoreApplication::sendPostedEvents();
            ++turns;
            const int now = laidOutCharacters(*area);
            EXPECT_LE(now - laid, most) << "turn " << turns;
            EXPECT_GT(now, laid) << "turn " << turns << " laid nothing out";
            if (now <= laid)
                break;
            laid = now;
        }
        return turns;
    }

    QWidget host;
    AnswerTextArea* area = nullptr;
};

}  // namespace

TEST_F(AnswerWholeLayout, ALoadedAnswerIsLaidOutWholeInSlices)
{
    area->setHtml(tallPage());
    const int characters = area->document()->characterCount();
    EXPECT_GE(layOutInTurns(), characters / (2 * AnswerTextArea::kLayoutSliceChars));
    const qreal bottom = laidOutBottom(*area);
    EXPECT_GT(bottom, 100000);
    EXPECT_NEAR(bottom, wholeHeight(*area), 40);
    // Qt's timers, held back while the slices ran, then report the whole
    // height: the scroll bar reaches the last line.
    QScrollBar* const bar = area->verticalScrollBar();
    const int end = qRound(bottom) - area->viewport()->height();
    for (QDeadlineTimer wait(30000); bar->maximum() < end - 40 && !wait.hasExpired();)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_NEAR(bar->maximum(), end, 40);
}

TEST_F(AnswerWholeLayout, ANewWidthIsLaidOutWholeInSlices)
{
    area->setHtml(tallPage());
    layOutInTurns();
    const qreal before = wholeHeight(*area);
    area->resize(200, 400);
    EXPECT_GT(layOutInTurns(), 1);
    const qreal bottom = laidOutBottom(*area);
    EXPECT_GT(bottom, before * 1.5);  // narrower: each paragraph takes more lines
    EXPECT_NEAR(bottom, wholeHeight(*area), 40);
}
