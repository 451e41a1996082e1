// HTML written again as Qt reads it, its nesting bounded: no page nests
// deeper than the bound in Qt's import, and every word stays.

#include <QRegularExpression>
#include <QTextDocument>
#include <QTextFrame>

#include <gtest/gtest.h>

#include "ui/QtHtml.h"

namespace {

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
// bounded as Qt nests them.
TEST(QtHtml, SiblingsStayAndAddedTablesAreCounted)
{
    constexpr int kMany = 20000;
    for (const QString& piece : {QStringLiteral("<li>一项"), QStringLiteral("<p>一段"), QStringLiteral("<tr><td>格")}) {
        SCOPED_TRACE(piece.toStdString());
        const QString page = QStringLiteral("<table><ul>") + piece.repeated(kMany);
        EXPECT_EQ(qthtml::boundNesting(page), page);
    }
    const QString cells = QStringLiteral("<td>格</tr>").repeated(2000);
    const QString bounded = qthtml::boundNesting(cells);
    EXPECT_EQ(countOf(bounded, QStringLiteral("格")), 2000);
    QTextDocument document;
    document.setHtml(bounded);
    EXPECT_LE(frameDepth(document.rootFrame()), qthtml::kMaxDepth);
    EXPECT_GT(frameDepth(document.rootFrame()), 10);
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
