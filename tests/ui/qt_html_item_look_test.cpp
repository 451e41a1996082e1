// Items the walk writes as a <div> (beyond the list bound, or numbered as
// the page numbers them) stand as Qt's list items do in a shown editor: the
// text at the same x, a sub-list under its item, the marker whole.

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTextEdit>

#include <gtest/gtest.h>

#include "ui/QtHtml.h"

namespace {

// A shown editor holding the walk's page.
struct Shown {
    explicit Shown(const QString& html)
    {
        edit.resize(700, 500);
        edit.setHtml(qthtml::boundNesting(html));
        edit.show();
        edit.document()->setTextWidth(edit.viewport()->width());
    }

    // The first block whose text holds `word`.
    QTextBlock blockOf(const QString& word) const
    {
        for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
            if (block.text().contains(word))
                return block;
        }
        ADD_FAILURE() << "no block holds " << word.toStdString();
        return QTextBlock();
    }

    // The x (in the editor's document) at which `word` starts, and at which
    // its block's first line starts.
    int xOf(const QString& word) const
    {
        const QTextBlock block = blockOf(word);
        QTextCursor cursor(block);
        cursor.setPosition(block.position() + block.text().indexOf(word));
        return edit.cursorRect(cursor).x() + edit.horizontalScrollBar()->value();
    }
    int lineStartOf(const QString& word) const
    {
        const QTextBlock block = blockOf(word);
        return edit.cursorRect(QTextCursor(block)).x() + edit.horizontalScrollBar()->value();
    }

    QTextEdit edit;
};

QString longList(const QString& tag, int count)
{
    QString html = QStringLiteral("<%1>").arg(tag);
    for (int i = 1; i <= count; ++i) {
        html += QStringLiteral("<li>第%1项").arg(i);
        if (i == 2 || i == 1001)
            html += QStringLiteral("<%1><li>子%2</li></%1>").arg(tag).arg(i);
        html += QStringLiteral("</li>");
    }
    return html + QStringLiteral("</%1>").arg(tag);
}

// The application's font at a pixel size for the test's length.
struct FontSize {
    explicit FontSize(int pixels)
    {
        QFont font = saved;
        font.setPixelSize(pixels);
        QGuiApplication::setFont(font);
    }
    ~FontSize() { QGuiApplication::setFont(saved); }
    const QFont saved = QGuiApplication::font();
};

class ItemLook : public testing::TestWithParam<const char*> {};

// Where the markers fit the list's indent (as in a desktop's font), the
// text of every item stands at one x.
TEST_P(ItemLook, ItemsBeyondTheBoundStandAsQtsItems)
{
    const FontSize small(11);
    const Shown shown(longList(QLatin1String(GetParam()), 1005));
    ASSERT_EQ(shown.blockOf(QStringLiteral("第1001项")).textList(), nullptr);  // written as a <div>
    ASSERT_NE(shown.blockOf(QStringLiteral("第1000项")).textList(), nullptr);
    const int text = shown.xOf(QStringLiteral("第1000项"));
    for (const char* word : {"第1001项", "第1002项", "第1005项"})
        EXPECT_NEAR(shown.xOf(QString::fromUtf8(word)), text, 1) << word;
    EXPECT_NEAR(shown.xOf(QStringLiteral("子1001")), shown.xOf(QStringLiteral("子2")), 1);
    EXPECT_GT(shown.xOf(QStringLiteral("子1001")), text);
    EXPECT_GE(shown.lineStartOf(QStringLiteral("第1001项")), 0);  // the marker is whole
}

INSTANTIATE_TEST_SUITE_P(Lists, ItemLook, testing::Values("ol", "ul"));

// Wide numbers (those the page gives by start and value, those beyond the
// bound in a large font) are shown whole; the text of each item stands at
// the x of Qt's where its marker fits the indent, never left of it.
TEST(ItemLookNumbers, NumbersThePageGivesStandWhole)
{
    const Shown shown(QStringLiteral("<ol><li>甲</li><li>乙</li></ol>"
                                     "<ol start=5><li>五</li><li value=100>百</li></ol>"
                                     "<ol type=i start=92><li>罗马</li><li value=98>九八</li></ol>"));
    EXPECT_NEAR(shown.xOf(QStringLiteral("五")), shown.xOf(QStringLiteral("甲")), 1);
    const FontSize large(20);
    const Shown wide(longList(QStringLiteral("ol"), 1002));
    EXPECT_GE(wide.lineStartOf(QStringLiteral("第1001项")), 0);
    EXPECT_GE(wide.xOf(QStringLiteral("第1001项")), wide.xOf(QStringLiteral("第1000项")));
    for (const char* word : {"五", "百", "罗马", "九八"}) {
        EXPECT_GE(shown.lineStartOf(QString::fromUtf8(word)), 0) << word;
        EXPECT_GE(shown.xOf(QString::fromUtf8(word)), shown.xOf(QStringLiteral("甲")) - 1) << word;
    }
}

}  // namespace
