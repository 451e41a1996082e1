// The question list's operations on a real database: ticks and selection,
// the context menu, delete, mastered, source, remark, move, the exports and
// the two capture-layer windows behind their seam.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sqlite3.h>

#include <memory>

#include "core/Settings.h"
#include "export/QExportDialog.h"
#include "library/DetailcListWidget.h"
#include "library/DetailcListWidget_statisticsPoint.h"
#include "library/MoveSubject.h"
#include "library/QuestionFixture.h"
#include "library/QuestionWindows.h"
#include "support/OwnConnection.h"
#include "ui/ModalRecorder.h"

namespace {

fixture::Question onPoint(const char* point)
{
    fixture::Question q;
    q.point = point;
    return q;
}

// A question with a folder of its own (item/<user>/<path>/file.txt).
int addQuestionWithFolder(const std::string& path, int state = 0, const std::string& point = std::string())
{
    // Adds the question first, then writes detail_path by id on a connection of its own, and
    // finally makes item/<user_folder>/<path> holding an empty file.txt, so delete tests can check
    // whether the folder went. With path "..", the folder resolves to item itself.
    fixture::Question q;
    q.state = state;
    q.point = point;
    const int id = fixture::addQuestion(q);
    const testdb::Connection db("database/Lorvane.db");
    EXPECT_EQ(db.exec("UPDATE detail SET detail_path = '" + path + "' WHERE id = " + std::to_string(id)), SQLITE_OK)
        << db.error();
    const QString folder = QStringLiteral("item/%1/%2")
                               .arg(QString::fromStdString(AppContext::instance()->user_folder),
                                    QString::fromStdString(path));
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/file.txt"));
    // Opening for writing creates the file empty; QFile closes it when it goes out of scope.
    file.open(QIODevice::WriteOnly);
    return id;
}

// Reads the current user, grade, term and subject bucket and returns the row with this id. A
// default _detail_t comes back when the id is outside the bucket (for example after a move to
// another subject) or when the search fails, since err is ignored.
_detail_t stored(int id)
{
    query_data q;
    const AppContext* ctx = AppContext::instance();
    q.user_id = ctx->user.id;
    q.grade = ctx->grade.id;
    q.term = ctx->term.id;
    q.subject = ctx->subject.id;
    std::vector<_detail_t> all;
    std::string err;
    fixture::db()->searchDetails(q, all, err);
    for (const _detail_t& d : all) {
        if (d.id == id)
            return d;
    }
    return _detail_t();
}

class ListOperations : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture::openDatabase();
        fixture::clearQuestions();
        AppContext::instance()->state = -1;  // every question
        // export_style 0 gives the plain export titles; TheOldStyleIsNamedInEveryExportTitle sets
        // 1 to get titles ending in (旧版).
        setIniValue(QStringLiteral("first_run"), 3);
        setIniValue(QStringLiteral("export_style"), 0);
        // A fresh list per test. Being declared after modals, it is destroyed before the recorder.
        list = std::make_unique<DetailcListWidget>(nullptr, false);
    }
    // Assigning a default QuestionWindows drops any runViewer or runCapture a test installed, so
    // the next test starts without them.
    void TearDown() override { QuestionWindows::instance() = QuestionWindows(); }

    // loadData fills details() and show_detail builds the table rows from them. tick and select
    // act on table rows, so tests call both before ticking.
    void reload()
    {
        list->loadData();
        list->show_detail();
    }
    // The row must show a question: rows past the page's questions have no item in column 0 (see
    // SelectAllTicksTheRowsThatShowAQuestion).
    void tick(int row) { list->table()->item(row, 0)->setCheckState(Qt::Checked); }
    void select(int row) { list->table()->selectRow(row); }
    // Counts every question under the current filter in the database, not just the page. A failed
    // query leaves n at 0.
    int count()
    {
        int n = 0;
        std::string err;
        list->queryCount(n, err);
        return n;
    }
    std::vector<int> pageIds() const
    {
        std::vector<int> ids;
        for (const _detail_t& d : list->details())
            ids.push_back(d.id);
        return ids;
    }
    // Records every dialog the list runs, answering with result.
    void recordDialogs(int result = 0)
    {
        // Each run dialog adds its title, and each export dialog also adds the list it was given,
        // in call order. result is returned as the dialog's result; the default 0 is
        // QDialog::Rejected, so no export is carried out.
        modals.onDialog([this, result](QDialog& d) {
            titles << d.windowTitle();
            if (auto* exporter = dynamic_cast<QExportDialog*>(&d))
                exported.push_back(exporter->list());
            return result;
        });
    }

    ModalRecorder modals;
    std::unique_ptr<DetailcListWidget> list;
    QStringList titles;
    std::vector<std::vector<_detail_t>> exported;
};

// Nothing selected and nothing ticked gives no targets. A selected row alone is the target, but
// once rows are ticked only they count, in row order: ticking 4 then 1 gives {1, 4}.
TEST_F(ListOperations, TickedRowsWinOverTheSelectedRow)
{
    fixture::addQuestions(5);
    reload();
    EXPECT_TRUE(list->targetRows().empty());
    select(3);
    EXPECT_EQ(list->targetRows(), std::vector<int>{3});
    tick(4);
    tick(1);
    EXPECT_EQ(list->targetRows(), (std::vector<int>{1, 4}));
}

// Three questions fill rows 0 to 2, so row 3 has no item to tick. After show_detail refills the
// table, the box is unchecked again.
TEST_F(ListOperations, SelectAllTicksTheRowsThatShowAQuestion)
{
    fixture::addQuestions(3);
    reload();
    auto* box = list->findChild<QCheckBox*>(QStringLiteral("select_all"));
    box->setChecked(true);
    EXPECT_EQ(list->targetRows(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(list->table()->item(3, 0), nullptr);
    box->setChecked(false);
    EXPECT_TRUE(list->targetRows().empty());
    box->setChecked(true);
    list->show_detail();  // a refill starts unticked
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(list->targetRows().empty());
}

// The menu is null in three cases: an empty page, no target, and a target row without a question.
// Otherwise it has eight entries and two separators, written here as "-".
TEST_F(ListOperations, TheMenuHasEveryEntryOnlyWhenItsRowsHoldQuestions)
{
    reload();
    EXPECT_EQ(list->createContextMenu(), nullptr);  // an empty page
    fixture::addQuestions(3);
    reload();
    EXPECT_EQ(list->createContextMenu(), nullptr);  // nothing ticked or selected
    select(5);
    EXPECT_EQ(list->createContextMenu(), nullptr);  // an empty row
    select(2);
    std::unique_ptr<QMenu> menu(list->createContextMenu());
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (QAction* a : menu->actions()) {
        entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
        EXPECT_TRUE(a->isEnabled());
    }
    EXPECT_EQ(entries, (QStringList{"预览", "删除", "-", "设置为已掌握", "修改题目来源", "修改备注", "移动到...", "-",
                                    "导出选中项", "导出全部"}));
}

// Rows 0 to 2 are ticked, and b is the one with state 1, so 2 of the 3 are unmastered. The row
// with ".." goes from the database, but no folder is removed for it.
TEST_F(ListOperations, DeleteAsksWithTheCountsAndRemovesRowsAndPlainFolders)
{
    const int a = addQuestionWithFolder("qa");
    const int b = addQuestionWithFolder("qb", 1);
    const int c = addQuestionWithFolder("..");  // never a folder name
    const int keep = addQuestionWithFolder("qkeep");
    reload();
    tick(0);
    tick(1);
    tick(2);

    // The first confirmation is refused, so all four rows stay. The ticks survive the refusal: the
    // second call below deletes without ticking again.
    modals.setAnswer(0);
    list->menu_delete_triggered();
    ASSERT_EQ(modals.count(), 1);
    EXPECT_EQ(modals.last().title, QStringLiteral("题目删除"));
    EXPECT_EQ(modals.last().text, QStringLiteral("是否将这3道题目删除？其中2道题目为未掌握"));
    EXPECT_EQ(modals.last().defaultAnswer, 0) << "Enter answers 否";
    EXPECT_EQ(count(), 4);

    modals.setAnswer(1);
    list->menu_delete_triggered();
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(pageIds(), std::vector<int>{keep});
    const QString user = QString::fromStdString(AppContext::instance()->user_folder);
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("item/%1/qa").arg(user)));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("item/%1/qb").arg(user)));
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("item/%1/qkeep/file.txt").arg(user)));
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("item/%1").arg(user)));  // ".." removed nothing
    (void)a;
    (void)b;
    (void)c;
}

TEST_F(ListOperations, DeleteKeepsAFolderThatARemainingRowNames)
{
    // Two rows naming one folder (an old notebook, a restored archive).
    addQuestionWithFolder("shared");
    addQuestionWithFolder("shared");
    addQuestionWithFolder("own");
    reload();
    tick(0);
    tick(2);
    modals.setAnswer(1);
    list->menu_delete_triggered();
    EXPECT_EQ(count(), 1);
    const QString user = QString::fromStdString(AppContext::instance()->user_folder);
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("item/%1/shared/file.txt").arg(user)));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("item/%1/own").arg(user)));

    // The last row naming it takes it along.
    tick(0);
    // setAnswer(1) still holds, so this delete is confirmed too. Only the row still naming
    // "shared" is left, and its folder goes with it.
    list->menu_delete_triggered();
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("item/%1/shared").arg(user)));
}

TEST_F(ListOperations, MarkAsMasteredChangesTheStateOnly)
{
    fixture::Question twice;
    twice.times = 2;
    const int a = fixture::addQuestion(twice);
    const int b = fixture::addQuestion(twice);
    fixture::addQuestion(twice);
    reload();
    tick(0);
    tick(1);
    // No answer is set here; the state still turns to 1 below. The change leaves times at 2 and
    // reloads the page, so row 2 keeps state 0.
    list->menu_mastered_triggered();
    EXPECT_EQ(modals.last().title, QStringLiteral("更改确认"));
    EXPECT_EQ(modals.last().text, QStringLiteral("是否将这2项更改为已掌握？"));
    for (const int id : {a, b}) {
        EXPECT_EQ(stored(id).state, 1);
        EXPECT_EQ(stored(id).times, 2);
    }
    EXPECT_EQ(list->details()[0].state, 1);  // reloaded
    EXPECT_EQ(list->details()[2].state, 0);
}

TEST_F(ListOperations, SourceAndRemarkAreAskedForThenWritten)
{
    fixture::Question q;
    q.source = "旧来源";
    q.remark = "旧备注";
    const int a = fixture::addQuestion(q);
    const int b = fixture::addQuestion(q);
    reload();
    tick(0);
    tick(1);

    QString text;
    QStringList dialogs;
    // Each input dialog is checked to open empty and without a help button. It then gets the
    // current value of text, read through the reference when the dialog runs.
    modals.onDialog([&](QDialog& d) {
        auto& input = dynamic_cast<QInputDialog&>(d);
        dialogs << input.windowTitle() + QLatin1Char('|') + input.labelText();
        EXPECT_TRUE(input.textValue().isEmpty());
        EXPECT_FALSE(input.windowFlags() & Qt::WindowContextHelpButtonHint);
        input.setTextValue(text);
        return QDialog::Accepted;
    });
    text = QStringLiteral("期末卷");
    list->menu_source_triggered();
    // The confirmation repeats the new value after a space, so the empty remark below reads "更改为
    // ？".
    EXPECT_EQ(modals.last().text, QStringLiteral("是否将这2项更改为 期末卷？"));
    // The reload cleared the ticks. An empty remark clears the remark.
    EXPECT_TRUE(list->targetRows().empty());
    tick(0);
    tick(1);
    text.clear();
    list->menu_remark_triggered();
    EXPECT_EQ(modals.last().text, QStringLiteral("是否将这2项更改为 ？"));
    EXPECT_EQ(dialogs, (QStringList{"修改题目来源|请输入题目来源", "修改备注|请输入备注"}));
    for (const int id : {a, b}) {
        EXPECT_EQ(stored(id).source, "期末卷");
        EXPECT_EQ(stored(id).remark, "");
    }

    // A cancelled input or a refused confirmation changes nothing.
    modals.setDialogResult(QDialog::Rejected);
    // The rejected input dialog leaves the source as it was.
    list->menu_source_triggered();
    modals.onDialog([](QDialog& d) {
        dynamic_cast<QInputDialog&>(d).setTextValue(QStringLiteral("x"));
        return QDialog::Accepted;
    });
    // The input is accepted as "x", but the confirmation is answered 0, so the remark stays empty.
    modals.setAnswer(0);
    list->menu_remark_triggered();
    EXPECT_EQ(stored(a).source, "期末卷");
    EXPECT_EQ(stored(a).remark, "");
}

// The list's inputs take no more than the question's form does, so the form
// shows and keeps what was written here.
TEST_F(ListOperations, SourceAndRemarkInputsTakeAtMostWhatTheFormTakes)
{
    const int a = fixture::addQuestion({});
    reload();
    tick(0);
    struct Case {
        // A member-function pointer and a member-data pointer let one loop run both slots and read
        // the field each one writes.
        void (DetailcListWidget::*slot)();
        std::string _detail_t::*field;
    };
    const Case cases[] = {{&DetailcListWidget::menu_source_triggered, &_detail_t::source},
                          {&DetailcListWidget::menu_remark_triggered, &_detail_t::remark}};
    for (const Case& c : cases) {
        int maxLength = -1;
        modals.onDialog([&](QDialog& d) {
            auto* line = d.findChild<QLineEdit*>();
            EXPECT_NE(line, nullptr);
            if (!line)
                return QDialog::Rejected;
            maxLength = line->maxLength();
            line->setFocus();
            // 120 characters are typed, but the line edit's maxLength of 100 keeps only the first
            // 100, so exactly 100 'x' are stored.
            QTest::keyClicks(line, QString(120, QLatin1Char('x')));
            return QDialog::Accepted;
        });
        modals.setAnswer(1);
        (list.get()->*c.slot)();
        EXPECT_EQ(maxLength, 100);
        EXPECT_EQ(stored(a).*c.field, std::string(100, 'x'));
        // The slot reloads the page and clears the ticks, so row 0 is ticked again for the next
        // case.
        tick(0);
    }
}

TEST_F(ListOperations, MoveTakesTheChosenBucketAndAFailureKeepsEarlierMoves)
{
    const int a = fixture::addQuestion({});
    const int b = fixture::addQuestion({});
    const int c = fixture::addQuestion({});
    reload();
    const int target = AppContext::instance()->subjects.at(1).id;
    modals.onDialog([&](QDialog& d) {
        auto& move = dynamic_cast<MoveSubject&>(d);
        move.subjectBox()->setCurrentIndex(1);
        return 1;
    });

    // The second move fails inside the database. The list counts its
    // questions on the thread pool meanwhile: the connection waits for that
    // read's lock.
    auto db = std::make_unique<testdb::Connection>("database/Lorvane.db");
    // The trigger aborts only b's subject update. Rows a, b, c are tried in order: a moves, b
    // fails, and the message counts b and c as not moved.
    const std::string trigger = "CREATE TRIGGER refuse BEFORE UPDATE OF subject ON detail WHEN OLD.id = " +
                                std::to_string(b) + " BEGIN SELECT RAISE(ABORT, 'refused'); END";
    ASSERT_EQ(db->exec(trigger), SQLITE_OK) << db->error();
    tick(0);
    tick(1);
    tick(2);
    list->menu_move_triggered();
    ASSERT_EQ(modals.count(), 1);
    // In the pupil's words, with what did move; never SQLite's text.
    EXPECT_EQ(modals.last().text, QStringLiteral("已移动 1 道题目，其余 2 道没有移动：内容不符合数据库的要求"));
    EXPECT_EQ(pageIds(), (std::vector<int>{a, b, c}));  // not reloaded
    // Only b and c are left under the current subject, although the page still lists all three.
    EXPECT_EQ(count(), 2);                              // a has gone to the other subject

    ASSERT_EQ(db->exec("DROP TRIGGER refuse"), SQLITE_OK) << db->error();
    // The trigger is dropped and this connection released before the next move runs.
    db.reset();
    reload();
    tick(0);
    tick(1);
    list->menu_move_triggered();
    EXPECT_EQ(count(), 0);
    // Switching the context's subject changes the filter count() reads: all three questions are
    // now in the target bucket.
    AppContext::instance()->subject = AppContext::instance()->subjects.at(1);
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(target, AppContext::instance()->subject.id);

    // A cancelled move dialog changes nothing.
    reload();
    select(0);
    // The move dialog returns 0, so nothing moves and the count stays 3.
    modals.setDialogResult(0);
    list->menu_move_triggered();
    EXPECT_EQ(count(), 3);
}

TEST_F(ListOperations, ExportAllReadsEveryPageOfTheFilter)
{
    recordDialogs();
    // With no questions, no export dialog is run.
    list->menu_exportAll_triggered();
    EXPECT_TRUE(titles.isEmpty());  // nothing to export

    fixture::addQuestions(45);
    reload();
    // After next_page the list sits at offset 20, yet the export reads all 45 questions, ascending
    // by number, and leaves the offset where it was.
    list->findChild<QToolButton*>(QStringLiteral("next_page"))->click();
    list->btnExport_clicked();
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_EQ(titles, QStringList{"导出全部"});
    ASSERT_EQ(exported[0].size(), 45u);
    for (size_t i = 1; i < 45; ++i)
        EXPECT_LT(exported[0][i - 1].number, exported[0][i].number);
    EXPECT_EQ(list->offset(), 20);  // the list's own page stays
}

TEST_F(ListOperations, ExportSelectedTakesTheTargetRowsInRowOrder)
{
    fixture::addQuestions(4);
    reload();
    recordDialogs();
    tick(3);
    tick(1);
    // Rows 3 and 1 are ticked; the export gets them in row order, 1 then 3.
    list->menu_export_triggered();
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_EQ(titles, QStringList{"导出选中项"});
    ASSERT_EQ(exported[0].size(), 2u);
    EXPECT_EQ(exported[0][0].id, list->details()[1].id);
    EXPECT_EQ(exported[0][1].id, list->details()[3].id);
}

TEST_F(ListOperations, TheOldStyleIsNamedInEveryExportTitle)
{
    setIniValue(QStringLiteral("export_style"), 1);
    fixture::addQuestion(onPoint("勾股定理"));
    reload();
    recordDialogs();
    select(0);
    list->menu_export_triggered();
    list->menu_exportAll_triggered();
    DetailcListWidget_statisticsPoint points;
    points.hotPoints = {"勾股定理"};
    points.btnexport_hotPoints_clicked();
    EXPECT_EQ(titles, (QStringList{"导出选中项(旧版)", "导出全部(旧版)", "导出全部考点(旧版)"}));
}

TEST_F(ListOperations, AnExportDialogThatCouldNotPrepareIsNeverShown)
{
    fixture::addQuestions(2);
    reload();
    recordDialogs();
    const std::string dataPath = AppContext::instance()->data_path;
    // data_path and TMPDIR are pointed at places that don't exist so the export cannot prepare.
    // Both are restored right after the call, before any assertion can return early.
    AppContext::instance()->data_path = dataPath + "/数据";
    const QByteArray tmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", "/nonexistent/lorvane");
    list->menu_exportAll_triggered();
    qputenv("TMPDIR", tmp);
    AppContext::instance()->data_path = dataPath;
    EXPECT_TRUE(titles.isEmpty());
    ASSERT_EQ(modals.count(), 1);
    EXPECT_TRUE(modals.last().text.startsWith(QStringLiteral("创建目录失败")));
}

TEST_F(ListOperations, ARightClickRunsTheMenu)
{
    fixture::addQuestions(2);
    reload();
    select(1);
    QStringList shown;
    // The timer fires inside the menu's own event loop while it is open. It records the entries
    // and closes the menu, which lets sendEvent return.
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions())
                shown << a->text();
            menu->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    QApplication::sendEvent(list.get(), &event);
    // The ten entries counted include the two separators.
    EXPECT_EQ(shown.size(), 10);
    EXPECT_TRUE(event.isAccepted());
}

TEST_F(ListOperations, ExamPointExportTakesEveryQuestionOfTheListedPointsByNumber)
{
    recordDialogs();
    DetailcListWidget_statisticsPoint points;
    // With no points listed, no export dialog is run.
    points.btnexport_hotPoints_clicked();  // no points listed
    EXPECT_TRUE(titles.isEmpty());

    fixture::addQuestion(onPoint("函数"));
    fixture::addQuestion(onPoint("勾股定理"));
    fixture::addQuestion(onPoint("其他"));
    fixture::addQuestion(onPoint("函数"));
    // detail_order is 1 here, yet the export still comes out ascending by number. The three
    // questions are the two on 函数 and the one on 勾股定理; 其他 is not listed.
    setIniValue(QStringLiteral("detail_order"), 1);
    DetailcListWidget_statisticsPoint descending;
    descending.hotPoints = {"函数", "勾股定理"};
    descending.btnexport_hotPoints_clicked();
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_EQ(titles, QStringList{"导出全部考点"});
    ASSERT_EQ(exported[0].size(), 3u);
    EXPECT_LT(exported[0][0].number, exported[0][1].number);
    EXPECT_LT(exported[0][1].number, exported[0][2].number);

    // Points whose questions are all gone: nothing.
    descending.hotPoints = {"没有了"};
    // When no question remains for the listed points, there is no dialog and no message.
    descending.btnexport_hotPoints_clicked();
    EXPECT_EQ(exported.size(), 1u);
    EXPECT_EQ(modals.count(), 0);
    // Put back because SetUp does not reset this setting for later tests.
    setIniValue(QStringLiteral("detail_order"), 0);
}

TEST_F(ListOperations, PreviewOpensTheCurrentRowAndEverySaveReloads)
{
    const int a = fixture::addQuestion({});
    fixture::addQuestion({});
    fixture::addQuestion({});
    reload();
    // With no current row, nothing opens and runViewer is never reached.
    list->menu_open_triggered();  // nothing current, nothing opened; no viewer either

    std::vector<_detail_t>* seenPage = nullptr;
    int seenRow = -1;
    std::vector<std::string> remarksSeen;
    QuestionWindows::instance().runViewer = [&](std::vector<_detail_t>* page, int row, std::function<void()> saved,
                                                std::function<void(int)> moved) {
        seenPage = page;
        seenRow = row;
        for (const char* remark : {"第一次", "第二次"}) {
            std::string err;
            // The remark is written straight to the database; only the saved() callback makes the
            // page show it.
            fixture::db()->setDetailsRemark({a}, remark, err);
            saved();  // the list refills the page the viewer reads
            remarksSeen.push_back((*page)[0].remark);
        }
        // The viewer reports row 3 as its new row; the list relays it once as rowChanged(3).
        moved(row + 1);
    };
    QSignalSpy relayed(list.get(), &DetailcListWidget::rowChanged);
    tick(0);
    select(2);  // ticks do not matter: the current row opens
    list->menu_open_triggered();
    EXPECT_EQ(seenPage, &list->details());
    EXPECT_EQ(seenRow, 2);
    EXPECT_EQ(remarksSeen, (std::vector<std::string>{"第一次", "第二次"}));
    ASSERT_EQ(relayed.count(), 1);
    EXPECT_EQ(relayed.at(0).at(0).toInt(), 3);
}

TEST_F(ListOperations, TheCaptureWindowIsFollowedByAReload)
{
    reload();
    QuestionWindows::instance().runCapture = nullptr;
    // With runCapture null, the click only reloads, and the page stays empty.
    list->btnImport_clicked();  // no capture window: only the reload
    EXPECT_TRUE(list->details().empty());
    int runs = 0;
    QuestionWindows::instance().runCapture = [&] {
        ++runs;
        fixture::addQuestion({});
    };
    list->findChild<QPushButton*>()->click();  // 题目收录 is the first button
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(list->details().size(), 1u);
}

}  // namespace
