// The answer editor lays a tall answer out whole as soon as the event loop
// runs after a load or a change of width, rather than in Qt's timed steps,
// which start over once a document is some million pixels tall and then
// hold the window for minutes. The last block's lines tell how far the
// layout has come: Qt gives a block its lines, at their place for the
// current width, only as its layout reaches it. Only posted events are
// delivered between the change and the check, never Qt's step timer, so the
// outcome does not depend on the machine's speed.

#include <QAbstractTextDocumentLayout>
#include <QApplication>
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

    // Delivers what was posted (the queued layout), not timers.
    static void deliverPosted() { QCoreApplication::sendPostedEvents(); }

    QWidget host;
    AnswerTextArea* area = nullptr;
};

}  // namespace

TEST_F(AnswerWholeLayout, ALoadedAnswerIsLaidOutWholeOnceTheEventLoopRuns)
{
    area->setHtml(tallPage());
    deliverPosted();
    const qreal bottom = laidOutBottom(*area);
    EXPECT_GT(bottom, 100000);
    EXPECT_NEAR(bottom, wholeHeight(*area), 40);
}

TEST_F(AnswerWholeLayout, ANewWidthIsLaidOutWholeOnceTheEventLoopRuns)
{
    area->setHtml(tallPage());
    deliverPosted();
    const qreal before = wholeHeight(*area);
    area->resize(200, 400);
    deliverPosted();
    const qreal bottom = laidOutBottom(*area);
    EXPECT_GT(bottom, before * 1.5);  // narrower: each paragraph takes more lines
    EXPECT_NEAR(bottom, wholeHeight(*area), 40);
}
