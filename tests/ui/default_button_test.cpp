// A question box shows which button Enter presses: in the program's style
// the default button wears a frame of the accent colour, the other the
// plain edge, and the mark moves with the focus.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include "UiTestUtil.h"
#include "ui/ModalRecorder.h"
#include "ui/ProgramStyle.h"
#include "ui/QMessageBoxBase.h"

namespace {

const QColor kAccent(0x4a, 0x7f, 0xb5);
const QColor kEdge(0xb8, 0xc6, 0xd4);

// The colour of the button's frame, half-way down its left edge, as drawn.
QColor frameColour(QPushButton* button)
{
    const QImage drawn = button->grab().toImage();
    return drawn.pixelColor(0, drawn.height() / 2);
}

}  // namespace

TEST(DefaultButton, TheButtonEnterPressesWearsTheAccentFrame)
{
    applyProgramStyle();
    const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    using Default = QMessageBoxBase::Default;
    struct Case {
        int kind;
        Default byDefault;
        const char* marked;
        const char* unmarked;  // empty: a box of one button
    };
    const Case cases[] = {
        {QMessageBoxBase::Question, Default::No, "否", "是"},
        {QMessageBoxBase::Question, Default::Yes, "是", "否"},
        {QMessageBoxBase::Information, Default::Yes, "确定", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marked);
        QMessageBoxBase box(nullptr, QStringLiteral("删除"), QStringLiteral("是否要删除?"), c.kind, Qt::PlainText,
                            c.byDefault);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, 10000));
        QPushButton* marked = uitest::button(&box, QString::fromUtf8(c.marked));
        ASSERT_NE(marked, nullptr);
        EXPECT_TRUE(marked->isDefault());
        EXPECT_EQ(frameColour(marked), kAccent);
        if (*c.unmarked == '\0')
            continue;
        QPushButton* other = uitest::button(&box, QString::fromUtf8(c.unmarked));
        ASSERT_NE(other, nullptr);
        EXPECT_FALSE(other->isDefault());
        EXPECT_EQ(frameColour(other), kEdge);
        EXPECT_EQ(other->size(), marked->size()) << "the frame changes no size";

        // Tab takes the focus, Enter and the mark to the other button.
        QApplication::setActiveWindow(&box);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), other);
        EXPECT_TRUE(other->isDefault());
        EXPECT_EQ(frameColour(other), kAccent);
        EXPECT_EQ(frameColour(marked), kEdge);
    }
}

// The modal seam tells a test which button Enter presses: 否 for a question
// asked with Default::No, 是 or 确定 otherwise.
TEST(DefaultButton, TheRecorderSeesTheDefaultAnswer)
{
    ModalRecorder modals(0);
    QMessageBoxBase::question(nullptr, QStringLiteral("删除"), QStringLiteral("是否要删除?"),
                              QMessageBoxBase::Default::No);
    QMessageBoxBase::question(nullptr, QStringLiteral("更改确认"), QStringLiteral("是否更改?"));
    QMessageBoxBase::information(nullptr, QStringLiteral("提示"), QStringLiteral("已保存"));
    ASSERT_EQ(modals.count(), 3);
    EXPECT_EQ(modals.boxes()[0].defaultAnswer, 0);
    EXPECT_EQ(modals.boxes()[1].defaultAnswer, 1);
    EXPECT_EQ(modals.boxes()[2].defaultAnswer, 1);
}
