// 清理 of a notebook of a few thousand questions shows its work: while the
// worker goes through the folders the dialog shows a bar and the count of
// the questions cleared, its table and buttons are inactive and nothing
// closes it. The worker is held at chosen questions (the dialog's step
// seam) until the window's side has seen the state it should show, so no
// check depends on the machine's speed; every wait is bounded.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "library/ClearDetail.h"
#include "library/QuestionFixture.h"
#include "support/BaseTypes.h"
#include "support/FreshNotebook.h"
#include "support/OwnConnection.h"
#include "ui/ModalRecorder.h"

namespace {

class ClearProgress : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::prepareDataFolder();
        ASSERT_EQ(testdb::renewNotebook(), "");
        fixture::openDatabase();
        ctx = AppContext::instance();
        userFolder = QStringLiteral("item/%1").arg(ctx->user.id);
        ASSERT_TRUE(QDir(userFolder).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(userFolder));
        oldGrade = typeId(1, "初一");
        oldTerm = typeId(2, "下学期");
        ASSERT_FALSE(oldGrade == ctx->grade.id && oldTerm == ctx->term.id);
    }

    int typeId(int group, const char* name) const { return basetypes::id(group, name); }

    // `count` questions of grade and term in one transaction, each with a
    // folder "<prefix><i>" holding two files.
    void addQuestions(int grade, int term, int count, const QString& prefix)
    {
        const testdb::Connection connection("database/Lorvane.db");
        ASSERT_TRUE(connection.opened()) << connection.error();
        ASSERT_EQ(connection.exec("BEGIN"), SQLITE_OK) << connection.error();
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(
            sqlite3_prepare_v2(connection.get(),
                               "INSERT INTO detail (user_id, number, grade, term, subject, state, times, "
                               "classification, cause, questiontype, point, detail_path, score, source, remark, "
                               "create_date, modify_date) VALUES (?,?,?,?,?,0,1,0,0,0,'',?,0,'','',DATE(),DATE())",
                               -1, &stmt, nullptr),
            SQLITE_OK)
            << connection.error();
        for (int i = 0; i < count; ++i) {
            const QString name = prefix + QString::number(i);
            const std::string path = name.toStdString();
            sqlite3_bind_int(stmt, 1, ctx->user.id);
            sqlite3_bind_int(stmt, 2, i + 1);
            sqlite3_bind_int(stmt, 3, grade);
            sqlite3_bind_int(stmt, 4, term);
            sqlite3_bind_int(stmt, 5, ctx->subject.id);
            sqlite3_bind_text(stmt, 6, path.c_str(), -1, SQLITE_TRANSIENT);
            ASSERT_EQ(sqlite3_step(stmt), SQLITE_DONE) << connection.error();
            sqlite3_reset(stmt);
            const QString folder = userFolder + "/" + name;
            ASSERT_TRUE(QDir().mkpath(folder));
            for (const char* file : {"/original.jpg", "/answer_right.html"}) {
                QFile f(folder + file);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("x");
            }
        }
        sqlite3_finalize(stmt);
        ASSERT_EQ(connection.exec("COMMIT"), SQLITE_OK) << connection.error();
    }

    int rows(int grade, int term) const
    {
        const testdb::Connection connection("database/Lorvane.db");
        sqlite3_stmt* stmt = nullptr;
        const std::string sql = "SELECT COUNT(*) FROM detail WHERE grade = " + std::to_string(grade) +
                                " AND term = " + std::to_string(term);
        int n = -1;
        if (sqlite3_prepare_v2(connection.get(), sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            n = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        return n;
    }

    int folders(const QString& prefix) const
    {
        return QDir(userFolder).entryList({prefix + "*"}, QDir::Dirs | QDir::NoDotAndDotDot).size();
    }

    static void tick(ClearDetail& dialog, int row) { dialog.table()->item(row, 0)->setCheckState(Qt::Checked); }

    AppContext* ctx = nullptr;
    QString userFolder;
    int oldGrade = 0;
    int oldTerm = 0;
};

// Holds the worker at chosen steps until the window's side lets it go on.
// A step not let go within the bound goes on all the same (the check that
// wanted to see it then fails), so nothing hangs.
class StepGate {
public:
    explicit StepGate(std::vector<int> stops) : stops_(std::move(stops)) {}

    // On the worker.
    void reached(int step)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (std::find(stops_.begin(), stops_.end(), step) == stops_.end())
            return;
        held_ = step;
        (void)released_.wait_for(lock, std::chrono::seconds(60), [&] { return held_ == 0; });
        held_ = 0;
    }
    // On the window's thread: the step held, 0 when none.
    int held()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return held_;
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            held_ = 0;
        }
        released_.notify_all();
    }

private:
    std::vector<int> stops_;
    std::mutex mutex_;
    std::condition_variable released_;
    int held_ = 0;
};

// What the dialog showed while the worker was held at one step.
struct Seen {
    int step = 0;
    QString words;
    bool barVisible = false;
    int barValue = -1;
    int barMaximum = -1;
    bool tableEnabled = true;
    bool clearEnabled = true;
    bool cancelEnabled = true;
    bool closeEnabled = true;
    bool minimizeEnabled = true;
    bool stillOpenAfterClose = false;
    int rowsLeft = -1;
    int foldersLeft = -1;
};

}  // namespace

TEST_F(ClearProgress, ShowsTheCountWithEverythingInactiveAndCannotBeClosedHalfway)
{
    const int kCleared = 3000;
    addQuestions(ctx->grade.id, ctx->term.id, 20, QStringLiteral("keep-"));
    addQuestions(oldGrade, oldTerm, kCleared, QStringLiteral("gone-"));

    ClearDetail dialog({{ctx->grade.id, ctx->term.id, 20}, {oldGrade, oldTerm, kCleared}});
    dialog.show();
    tick(dialog, 1);
    EXPECT_TRUE(dialog.progressBar()->isHidden());
    EXPECT_TRUE(dialog.progressLabel()->isHidden());

    StepGate gate({1, kCleared / 2, kCleared - 1});
    dialog.setOnStep([&](int step) { gate.reached(step); });
    auto* close = dialog.titleBar()->findChild<QAbstractButton*>(QStringLiteral("closeButton"));
    auto* minimize = dialog.titleBar()->findChild<QAbstractButton*>(QStringLiteral("minimizeButton"));
    ASSERT_NE(close, nullptr);
    ASSERT_NE(minimize, nullptr);

    // Runs on the window's thread while it waits for the worker.
    std::vector<Seen> seen;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const int step = gate.held();
        if (step == 0 || (!seen.empty() && seen.back().step == step))
            return;
        // The words follow the worker on the dialog's own timer: wait for them.
        if (dialog.progressLabel()->text() != ClearDetail::progressText(step, kCleared))
            return;
        Seen s;
        s.step = step;
        s.words = dialog.progressLabel()->text();
        s.barVisible = dialog.progressBar()->isVisible();
        s.barValue = dialog.progressBar()->value();
        s.barMaximum = dialog.progressBar()->maximum();
        s.tableEnabled = dialog.table()->isEnabled();
        s.clearEnabled = dialog.clearButton()->isEnabled();
        s.cancelEnabled = dialog.cancelButton()->isEnabled();
        s.closeEnabled = close->isEnabled();
        s.minimizeEnabled = minimize->isEnabled();
        // Every way out the pupil has: none ends the dialog halfway.
        dialog.close();
        dialog.reject();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&dialog, &escape);
        dialog.cancelButton()->click();
        s.stillOpenAfterClose = dialog.isVisible() && dialog.result() == 0;
        s.rowsLeft = rows(oldGrade, oldTerm);
        s.foldersLeft = folders(QStringLiteral("gone-"));
        seen.push_back(s);
        gate.release();
    });
    watch.start();

    ModalRecorder boxes;
    dialog.clearButton()->click();
    watch.stop();

    ASSERT_EQ(seen.size(), 3u) << "the worker was not seen at every step held";
    int last = 0;
    for (const Seen& s : seen) {
        SCOPED_TRACE(s.step);
        EXPECT_EQ(s.words, QStringLiteral("正在清理：已清理 %1 / %2 道题目").arg(s.step).arg(kCleared));
        EXPECT_TRUE(s.barVisible);
        EXPECT_EQ(s.barValue, s.step);
        EXPECT_EQ(s.barMaximum, kCleared);
        EXPECT_GT(s.barValue, last);
        last = s.barValue;
        EXPECT_FALSE(s.tableEnabled);
        EXPECT_FALSE(s.clearEnabled);
        EXPECT_FALSE(s.cancelEnabled);
        EXPECT_FALSE(s.closeEnabled);
        EXPECT_FALSE(s.minimizeEnabled);
        EXPECT_TRUE(s.stillOpenAfterClose);
        // The grade and term's rows went in one change; the count tells how
        // many of their folders are gone.
        EXPECT_EQ(s.rowsLeft, 0);
        EXPECT_EQ(s.foldersLeft, kCleared - s.step);
    }

    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.working());
    EXPECT_TRUE(dialog.titleBar()->buttonsEnabled());
    EXPECT_TRUE(close->isEnabled());
    EXPECT_TRUE(minimize->isEnabled());
    EXPECT_EQ(folders(QStringLiteral("gone-")), 0);
    EXPECT_EQ(folders(QStringLiteral("keep-")), 20);
    EXPECT_EQ(rows(ctx->grade.id, ctx->term.id), 20);
}

// A clean-up that stops at a row whose questions are gone gives the dialog
// back: the reason told, the bar gone, everything usable again, and the
// dialog closes as before.
TEST_F(ClearProgress, AStoppedClearGivesTheDialogBack)
{
    const int secondGrade = typeId(1, "初二");
    addQuestions(oldGrade, oldTerm, 50, QStringLiteral("first-"));
    addQuestions(secondGrade, oldTerm, 5, QStringLiteral("second-"));
    ClearDetail dialog({{oldGrade, oldTerm, 50}, {secondGrade, oldTerm, 5}});
    dialog.show();
    tick(dialog, 0);
    tick(dialog, 1);
    // The second row's questions go behind the dialog's back.
    {
        const testdb::Connection connection("database/Lorvane.db");
        ASSERT_EQ(connection.exec("DELETE FROM detail WHERE grade = " + std::to_string(secondGrade)), SQLITE_OK);
    }
    ModalRecorder boxes;
    dialog.clearButton()->click();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().text, QStringLiteral("no item find"));
    EXPECT_EQ(folders(QStringLiteral("first-")), 0);
    EXPECT_EQ(folders(QStringLiteral("second-")), 5);
    EXPECT_FALSE(dialog.working());
    EXPECT_TRUE(dialog.progressBar()->isHidden());
    EXPECT_TRUE(dialog.progressLabel()->isHidden());
    EXPECT_TRUE(dialog.table()->isEnabled());
    EXPECT_TRUE(dialog.clearButton()->isEnabled());
    EXPECT_TRUE(dialog.cancelButton()->isEnabled());
    EXPECT_TRUE(dialog.titleBar()->buttonsEnabled());
    for (const char* name : {"closeButton", "minimizeButton"})
        EXPECT_TRUE(dialog.titleBar()->findChild<QAbstractButton*>(QLatin1String(name))->isEnabled()) << name;
    EXPECT_TRUE(dialog.isVisible());
    dialog.cancelButton()->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}
