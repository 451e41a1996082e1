// The bounds of the child that judges an archive's databases: a child past
// its time is killed and its archive refused, whatever it does meanwhile; a
// child that needs more memory than its headroom gets none and says so.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <future>
#include <sys/types.h>

#include "BackupFixture.h"
#include "core/BoundedChild.h"
#include "tools/backup/NotebookCheck.h"

namespace {

using namespace backuptest;

// Sets an environment variable of this process (inherited by its children)
// for the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value) : name_(name) { qputenv(name_, value); }
    ~ScopedEnv() { qunsetenv(name_); }

private:
    const char* name_;
};

// Whether a live process (not one ended and not yet reaped) runs `script`.
bool runsScript(const QString& script)
{
    const QByteArray name = QFile::encodeName(script);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!cmdline.open(QIODevice::ReadOnly) || !cmdline.readAll().contains(name))
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const int close = line.lastIndexOf(')');
        if (close >= 0 && close + 2 < line.size() && line.at(close + 2) != 'Z')
            return true;
    }
    return false;
}

struct Bounded {
    notebookcheck::Judgement judgement;
    bool inTime = false;  // it came within the wait given
};

// judgeFolder on another thread, waited for at most `wait`: a judgement that
// has not come by then is stopped there (a refusal with no reason, unless it
// comes anyway), so the test fails instead of hanging.
Bounded judgeWithin(const QString& program, const QString& folder, std::chrono::seconds wait)
{
    std::atomic<bool> stop{false};
    auto judging = std::async(std::launch::async, [&] { return notebookcheck::judgeFolder(program, folder, stop); });
    Bounded bounded;
    bounded.inTime = judging.wait_for(wait) == std::future_status::ready;
    if (!bounded.inTime)
        stop = true;
    bounded.judgement = judging.get();
    return bounded;
}

notebookcheck::Judgement judgeBounded(const QString& program, const QString& folder)
{
    return judgeWithin(program, folder, std::chrono::seconds(60)).judgement;
}

class JudgeBounds : public BackupProgram {
protected:
    // An unpacked archive: database/Lorvane.db, the program's own.
    QString unpacked()
    {
        const QString folder = root + "/unpacked";
        makeDatabase(folder + "/database/Lorvane.db", 4, "archived");
        return folder;
    }
};

// A stand-in for the judging program that ignores SIGTERM and never answers,
// sleeping or spinning: killed at the lowered bound, gone afterwards, and
// the archive refused as a look that took too long. The refusal comes
// within a wait that the kill alone meets (the bound of 300 ms and the
// child's start, with ample room for a busy machine): without the kill the
// parent would wait for the child's end, half a minute at least.
TEST_F(JudgeBounds, AChildPastItsTimeIsKilledAndTheArchiveRefused)
{
    const ScopedEnv bound("LORVANE_BACKUP_CHECK_MS", "300");
    const QString folder = unpacked();
    const struct {
        const char* name;
        const char* body;
    } standIns[] = {
        {"sleeps", "exec sleep 1000"},
        {"spins", "while :; do :; done"},
    };
    for (const auto& standIn : standIns) {
        SCOPED_TRACE(standIn.name);
        const QString script = programs.path() + "/judge-that-" + standIn.name;
        const QString pidFile = script + ".pid";
        writeFile(script, QByteArray("#!/bin/sh\ntrap '' TERM\necho $$ > '") + QFile::encodeName(pidFile) + "'\n" +
                              standIn.body + "\n");
        ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        const Bounded bounded = judgeWithin(script, folder, std::chrono::seconds(10));
        EXPECT_TRUE(bounded.inTime) << "the refusal waited for the stand-in's end";
        const notebookcheck::Judgement& judgement = bounded.judgement;
        EXPECT_FALSE(judgement.fits);
        EXPECT_EQ(judgement.reason, QStringLiteral("检查用时过长"));
        // A busy machine may start the shell so late that the kill comes
        // before it tells its number: then no process running it is left.
        const pid_t pid = fileBytes(pidFile).trimmed().toInt();
        if (pid > 0) {
            errno = 0;
            EXPECT_TRUE(::kill(pid, 0) != 0 && errno == ESRCH) << "the stand-in " << pid << " still runs";
        }
        EXPECT_FALSE(runsScript(script)) << "a process still runs the stand-in";
    }
}

// The real judging program, made to take twice its headroom first: the
// allocation fails inside the bound and the archive is refused as such.
TEST_F(JudgeBounds, AJudgeNeedingMoreThanItsHeadroomAnswersThatItRanOutOfMemory)
{
    if (!boundedchild::limitsAddressSpace())
        GTEST_SKIP() << "a sanitized build leaves the judging child's address space unbounded (its runtime "
                        "reserves terabytes); the bound is tested in the plain build";
    const ScopedEnv extra("LORVANE_BACKUP_JUDGE_EXTRA_BYTES", QByteArray::number(2 * notebookcheck::kHeadroomBytes));
    const notebookcheck::Judgement judgement = judgeBounded(programs.program(), unpacked());
    EXPECT_FALSE(judgement.fits);
    EXPECT_EQ(judgement.reason, QStringLiteral("检查需要的内存超出限制"));
}

// Without the hook the same folder is judged the notebook's: the refusals
// above come from the bounds, not from the archive.
TEST_F(JudgeBounds, TheSameArchiveWithinItsBoundsFits)
{
    const notebookcheck::Judgement judgement = judgeBounded(programs.program(), unpacked());
    EXPECT_TRUE(judgement.fits) << judgement.reason.toStdString();
    EXPECT_EQ(judgement.count, 1);
}

// What the program's own inputs write, at their longest and in the widest
// characters (4 bytes of UTF-8 each), fits: a test point, source and remark
// as long as their fields take, a remark a hundred times longer than its
// form (such a text is kept whole), the account's fields of 20 characters, a
// phrase of 100, and another account's question in a folder of the same name.
TEST_F(JudgeBounds, TheLongestValuesTheProgramWritesFit)
{
    const auto wide = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "\xF0\xA0\x80\x80";  // U+20000
        return "'" + text + "'";
    };
    const QString folder = unpacked();
    execOn(folder + "/database/Lorvane.db",
           "UPDATE detail SET point = " + wide(20) + ", source = " + wide(100) + ";" +
               "INSERT INTO detail(number, grade, term, subject, state, classification, cause, questiontype, point,"
               " detail_path, remark, modify_date) VALUES(2, 12, 13, 15, 0, 24, 28, 32, " +
               wide(20) + ", 'q2', " + wide(10000) + ", DATETIME());" +
               "INSERT INTO detail(user_id, number, grade, term, subject, state, classification, cause, questiontype,"
               " detail_path, modify_date) VALUES(20000, 1, 12, 13, 15, 0, 24, 28, 32, '6f1c-aa', DATETIME());" +
               "UPDATE user SET username = " + wide(20) + ", contact = " + wide(20) + ", student_number = " + wide(20) +
               ";");
    makePhraseStore(folder + "/database/phrase.db");
    execOn(folder + "/database/phrase.db", "UPDATE phrase SET name = " + wide(100) + ";");

    const notebookcheck::Judgement judgement = judgeBounded(programs.program(), folder);
    EXPECT_TRUE(judgement.fits) << judgement.reason.toStdString();
    EXPECT_EQ(judgement.count, 2);
}

// What the program computes (numbers, dates, folder names) is bound at
// 1 KB: a value at the bound fits (a folder name at its own bound of 255),
// one byte more is refused, naming the column as the pupil knows it.
TEST_F(JudgeBounds, NumbersDatesAndFolderNamesAreBoundAtOneKilobyte)
{
    const struct {
        const char* table;
        const char* column;
        int fitting;
        const char* refusal;
    } cases[] = {
        {"detail", "number", 1024, "错题的编号过长（超过 1 KB）"},
        {"detail", "create_date", 1024, "错题的创建时间过长（超过 1 KB）"},
        {"detail", "detail_path", 255, "错题的文件夹名过长（超过 1 KB）"},
        {"user", "login_time", 1024, "账户的登录时间过长（超过 1 KB）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        const QString folder = unpacked();
        const auto set = [&](int bytes) {
            execOn(folder + "/database/Lorvane.db", std::string("UPDATE ") + c.table + " SET " + c.column + " = '" +
                                                        std::string(static_cast<std::size_t>(bytes), 'a') + "';");
        };
        set(c.fitting);
        const notebookcheck::Judgement fitting = judgeBounded(programs.program(), folder);
        EXPECT_TRUE(fitting.fits) << fitting.reason.toStdString();
        set(1025);
        const notebookcheck::Judgement over = judgeBounded(programs.program(), folder);
        EXPECT_FALSE(over.fits);
        EXPECT_TRUE(over.tooLarge);
        EXPECT_EQ(over.reason.toStdString(), c.refusal);
    }
}

}  // namespace
