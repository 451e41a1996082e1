// The phrase-preset dialog against the real phrase store.

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextCodec>

#include <memory>

#include "app/QPhraseBookSet.h"
#include "core/IObserver.h"
#include "core/PhraseBook.h"
#include "settings/SettingsFixture.h"
#include "ui/ModalRecorder.h"
#include "ui/QMessageBoxBase.h"

namespace {

// Does what the main window does when told: the chosen subject becomes current.
class SubjectFollower : public IObserver {
public:
    // Records each index, then makes that subject current. at() throws std::out_of_range for an
    // index outside subjects.
    void notify(int index) override
    {
        indexes.push_back(index);
        AppContext::instance()->subject = AppContext::instance()->subjects.at(static_cast<size_t>(index));
    }
    std::vector<int> indexes;
};

class PhraseDialog : public DataFolderTest {
protected:
    void open()
    {
        dialog = std::make_unique<QPhraseBookSet>(nullptr);
        // With the follower registered, subject changes made in the combo box reach AppContext the
        // way they would through the main window.
        dialog->addObserver(&follower);
    }
    QListWidget* types() { return dialog->findChild<QListWidget*>("list_type"); }
    QListWidget* phrases() { return dialog->findChild<QListWidget*>("list_phrase"); }
    QComboBox* subjects() { return dialog->findChild<QComboBox*>("box_subject"); }
    QLineEdit* edit() { return dialog->findChild<QLineEdit*>("edit_phrase"); }
    void click(const char* button) { dialog->findChild<QPushButton*>(button)->click(); }
    void chooseType(int row)
    {
        types()->setCurrentRow(row);
        // As on the base-data page, setCurrentRow alone emits no itemClicked, so the signal is
        // sent by hand to load that type's phrases.
        emit types()->itemClicked(types()->item(row));
    }
    QStringList shown()
    {
        QStringList list;
        for (int row = 0; row < phrases()->count(); ++row)
            list << phrases()->item(row)->text();
        return list;
    }
    void type(const QString& text)
    {
        edit()->setText(text);
        // Every call goes through 添加, so the checks cover the same path a user's click takes.
        click("btn_add");
    }

    SubjectFollower follower;
    std::unique_ptr<QPhraseBookSet> dialog;
};

TEST_F(PhraseDialog, AddedPhrasesAreSimplifiedAndCountedOnce)
{
    open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("短语预设"));
    EXPECT_EQ(types()->currentRow(), 0);
    // Leading and trailing spaces are dropped, and each inner run becomes one space: "二次函数 的 顶点".
    type(QStringLiteral("  二次函数   的  顶点 "));
    // Blank text simplifies to empty, and nothing is added for it.
    type(QStringLiteral("   "));
    type(QStringLiteral("勾股定理"));
    // The repeated phrase appears only once in the list. The expected list has the later phrase
    // first, not the typing order.
    type(QStringLiteral("勾股定理"));
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("勾股定理"), QStringLiteral("二次函数 的 顶点")}));
    EXPECT_TRUE(edit()->text().isEmpty());
    EXPECT_EQ(edit()->maxLength(), 20);
}

TEST_F(PhraseDialog, ReturnAddsTheTypedPhrase)
{
    open();
    dialog->show();
    dialog->activateWindow();
    // A key event reaches the line edit only if the window is active and the edit has focus, so
    // the test waits for activation first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    edit()->setFocus();
    edit()->setText(QStringLiteral("相似三角形"));
    QTest::keyClick(edit(), Qt::Key_Return);
    EXPECT_EQ(shown(), QStringList{QStringLiteral("相似三角形")});
}

TEST_F(PhraseDialog, SubjectBoxMovesTheCurrentSubjectAndShowsItsTestPoints)
{
    AppContext* context = AppContext::instance();
    ASSERT_GE(context->subjects.size(), 2u);
    open();
    EXPECT_EQ(subjects()->count(), static_cast<int>(context->subjects.size()));
    EXPECT_EQ(subjects()->currentIndex(), 0);
    type(QStringLiteral("数学考点"));

    // One change of index notifies the observer once with that index. It also switches the phrase
    // store's subject, and the new subject's list is empty.
    subjects()->setCurrentIndex(1);
    EXPECT_EQ(follower.indexes, std::vector<int>{1});
    EXPECT_EQ(context->subject.id, context->subjects[1].id);
    EXPECT_EQ(Singleton<PhraseBook_db>::instance()->subject(), context->subjects[1].id);
    EXPECT_TRUE(shown().isEmpty());
    type(QStringLiteral("物理考点"));

    // Going back to subject 0 shows its phrase again, so phrases are kept per subject.
    subjects()->setCurrentIndex(0);
    EXPECT_EQ(shown(), QStringList{QStringLiteral("数学考点")});

    // Sources and remarks are per user: no subject row.
    chooseType(1);
    EXPECT_TRUE(subjects()->isHidden());
    EXPECT_TRUE(shown().isEmpty());
    chooseType(0);
    EXPECT_FALSE(subjects()->isHidden());
}

TEST_F(PhraseDialog, BatchImportTakesGoodLinesAndReportsLongOnesInAnyEncoding)
{
    const QString twentyOne = QStringLiteral("一二三四五六七八九十一二三四五六七八九十超");
    // The text has an empty first line, one good line, a 21-character line and a padded line. The
    // padded line is expected back as "课后 练习".
    const QString text = QStringLiteral("\n期中考试卷\n") + twentyOne + QStringLiteral("\n  课后  练习 \n");
    QTextCodec* gbk = QTextCodec::codecForName("GBK");
    ASSERT_NE(gbk, nullptr);
    const struct {
        const char* label;
        QByteArray bytes;
    } files[] = {
        {"UTF-8", text.toUtf8()},
        {"UTF-8 with BOM and CRLF", QByteArray("\xEF\xBB\xBF") + QString(text).replace("\n", "\r\n").toUtf8()},
        {"GBK", gbk->fromUnicode(text)},
    };
    ModalRecorder boxes(1);
    open();
    chooseType(1);
    int n = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.label);
        const QString chosenFile = QStringLiteral("%1/list%2.txt").arg(testenv::appDataRoot()).arg(n++);
        boxes.setPaths({chosenFile});
        QFile out(chosenFile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file.bytes);
        out.close();

        boxes.clear();
        click("btn_batchIncrease");
        QStringList list = shown();
        list.sort();
        EXPECT_EQ(list, (QStringList{QStringLiteral("期中考试卷"), QStringLiteral("课后 练习")}));
        // Two boxes are counted: the instruction before choosing, and the final report that lists
        // each rejected line ending in \r\n.
        ASSERT_EQ(boxes.count(), 2);
        EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("请选择文本文件(txt)，每个考点占一行，且不超过20个字符"));
        const auto chooser = boxes.ofKind(modal::Kind::OpenFile);
        ASSERT_EQ(chooser.size(), 1u);
        EXPECT_EQ(chooser[0].title, QStringLiteral("选择文件"));
        EXPECT_EQ(chooser[0].filter, QStringLiteral("plain Files (*.txt)"));
        EXPECT_EQ(boxes.last().title, QStringLiteral("提示"));
        EXPECT_EQ(boxes.last().text,
                  QStringLiteral("以下短语没有导入，原因：长度超过20个字符\r\n") + twentyOne + QStringLiteral("\r\n"));

        // The store is emptied and the list reloaded, so each file is imported into an empty list.
        Singleton<PhraseBook_db>::instance()->removeAll(1);
        dialog->loadPhrases(1);
    }

    // No file chosen, or one that cannot be opened: nothing more happens.
    for (const QString& path : {QString(), testenv::appDataRoot() + "/missing.txt"}) {
        boxes.setPaths(path.isEmpty() ? QStringList() : QStringList{path});
        boxes.clear();
        click("btn_batchIncrease");
        EXPECT_EQ(boxes.count(), 1);
        EXPECT_TRUE(shown().isEmpty());
    }
}

TEST_F(PhraseDialog, DeleteAndClearAskFirst)
{
    // Every box answers 0, 否, until setAnswer changes it.
    ModalRecorder boxes(0);
    open();
    chooseType(2);
    // With an empty list, 清空 asks nothing.
    click("btn_delete_all");  // empty list: nothing asked
    EXPECT_EQ(boxes.count(), 0);

    type(QStringLiteral("粗心"));
    type(QStringLiteral("要复习"));
    // Nothing is selected here, so 删除 asks nothing.
    click("btn_delete");  // nothing selected
    EXPECT_EQ(boxes.count(), 0);

    phrases()->setCurrentRow(shown().indexOf(QStringLiteral("粗心")));
    click("btn_delete");
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, QStringLiteral("删除"));
    EXPECT_EQ(boxes.last().text, QStringLiteral("是否要删除该短语?"));
    EXPECT_EQ(boxes.last().defaultAnswer, 0) << "Enter answers 否";
    // Answered 否, the delete keeps both phrases.
    EXPECT_EQ(shown().size(), 2);
    boxes.setAnswer(1);
    // 粗心 is selected again by its text before the second delete, which is answered 1.
    phrases()->setCurrentRow(shown().indexOf(QStringLiteral("粗心")));
    click("btn_delete");
    EXPECT_EQ(shown(), QStringList{QStringLiteral("要复习")});

    click("btn_delete_all");
    EXPECT_EQ(boxes.last().title, QStringLiteral("清空"));
    EXPECT_EQ(boxes.last().text, QStringLiteral("是否要清空所有短语?"));
    EXPECT_EQ(boxes.last().defaultAnswer, 0) << "Enter answers 否";
    // The clear is answered 1, so the list ends empty.
    EXPECT_TRUE(shown().isEmpty());
}

TEST_F(PhraseDialog, ALongStoredPhraseShowsItsBeginningAndDeletesWhole)
{
    // An older notebook or a restored archive may hold a phrase far longer
    // than the field lets a pupil type: the list lays out its beginning only,
    // and deleting it still names the whole phrase to the store.
    ModalRecorder boxes(1);
    open();
    const std::string longPhrase(200000, 'x');
    // The 200000-character phrase goes straight into the store, bypassing the 20-character field.
    Singleton<PhraseBook_db>::instance()->add(2, longPhrase);
    chooseType(2);
    ASSERT_EQ(shown().size(), 1);
    // The row shows at most 300 characters, ending in an ellipsis.
    EXPECT_LE(shown().first().size(), 300);
    EXPECT_TRUE(shown().first().endsWith(QStringLiteral("…")));

    phrases()->setCurrentRow(0);
    click("btn_delete");
    EXPECT_TRUE(shown().isEmpty());
    std::vector<std::string> left;
    // The store is read directly. An empty list shows the delete matched the full stored phrase,
    // not the shortened text shown in the row.
    Singleton<PhraseBook_db>::instance()->getList(2, left);
    EXPECT_TRUE(left.empty());
}

}  // namespace
