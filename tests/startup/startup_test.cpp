// Runs the real program as a child process, each run with its own APPDATA.
// The program's test hooks (see app/Startup.h) tell when start-up is complete
// (LORVANE_STARTUP_REPORT: the working directory, written once the event loop
// runs) and stand in for message boxes (LORVANE_MESSAGE_LOG). The tests wait
// for that report, never for a particular window, so they hold whatever the
// start-up sequence builds before its event loop.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <sqlite3.h>

#include "StartupFixture.h"
#include "platform/PartFile.h"
#include "support/TestEnv.h"

namespace {

using startuptest::canonical;
using startuptest::kStartTimeoutMs;
using startuptest::readText;
using startuptest::Startup;

TEST_F(Startup, FirstStartCreatesTheDataFolderWithItsFourFolders)
{
    // Neither the application-data folder nor its parent exists yet, and its
    // Chinese name must work under the plain C locale too.
    const QString appData = sandbox.filePath(QStringLiteral("家 用户/roaming"));
    const QString data = appData + QStringLiteral("/Lorvane");
    Run& run = start(appData, sandbox.path(), true, QStringLiteral("C"));
    const QString cwd = waitForReport(run);
    ASSERT_FALSE(cwd.isEmpty()) << "the program did not finish start-up";
    expectCleanExit(run);

    for (const char* folder : {"", "/database", "/documents", "/item", "/tmp"})
        EXPECT_TRUE(QFileInfo(data + QLatin1String(folder)).isDir()) << "missing: " << folder;
    EXPECT_EQ(canonical(cwd).toStdString(), canonical(data).toStdString());
    EXPECT_TRUE(readText(run.messageLog).isEmpty()) << readText(run.messageLog).toStdString();
}

TEST_F(Startup, WorkingDirectoryIsTheDataFolderWhereverTheProgramStarted)
{
    const QString appData = sandbox.filePath(QStringLiteral("appdata"));
    const QString data = appData + QStringLiteral("/Lorvane");
    const QString chinese = sandbox.filePath(QStringLiteral("桌面 文件夹"));
    ASSERT_TRUE(QDir().mkpath(chinese));
    const QString startFolders[] = {chinese, QStringLiteral("/"), testenv::binDir(), appData, data, data + "/item"};
    for (const QString& folder : startFolders) {
        SCOPED_TRACE(folder.toStdString());
        Run& run = start(appData, folder, true);
        const QString cwd = waitForReport(run);
        ASSERT_FALSE(cwd.isEmpty()) << "the program did not finish start-up";
        EXPECT_EQ(canonical(cwd).toStdString(), canonical(data).toStdString());
        expectCleanExit(run);
    }
}

TEST_F(Startup, SecondStartIsRefusedAndLeavesTheFirstRunning)
{
    const QString appData = sandbox.filePath(QStringLiteral("appdata"));
    Run& first = start(appData, sandbox.path());
    ASSERT_FALSE(waitForReport(first).isEmpty()) << "the first copy did not start";

    Run& second = start(appData, sandbox.path());
    expectCleanExit(second);
    EXPECT_EQ(readText(second.messageLog).toStdString(), "提示\t软件已启动，请勿重复开启\n");
    EXPECT_FALSE(QFile::exists(second.report)) << "the refused copy must not start up";

    EXPECT_EQ(first.process->state(), QProcess::Running);
    EXPECT_TRUE(readText(first.messageLog).isEmpty());

    // The lock belongs to one application-data folder: another one starts.
    Run& other = start(sandbox.filePath(QStringLiteral("other")), sandbox.path(), true);
    EXPECT_FALSE(waitForReport(other).isEmpty());
    expectCleanExit(other);
    EXPECT_TRUE(readText(other.messageLog).isEmpty());
}

TEST_F(Startup, NewStartWorksAfterTheFirstCopyWasKilled)
{
    const QString appData = sandbox.filePath(QStringLiteral("appdata"));
    Run& first = start(appData, sandbox.path());
    ASSERT_FALSE(waitForReport(first).isEmpty()) << "the first copy did not start";
    first.process->kill();  // SIGKILL: no clean-up of any kind
    first.process->waitForFinished(kStartTimeoutMs);
    ASSERT_EQ(first.process->state(), QProcess::NotRunning);
    EXPECT_EQ(first.process->exitStatus(), QProcess::CrashExit);

    Run& next = start(appData, sandbox.path(), true);
    EXPECT_FALSE(waitForReport(next).isEmpty()) << readText(next.messageLog).toStdString();
    expectCleanExit(next);
    EXPECT_TRUE(readText(next.messageLog).isEmpty()) << readText(next.messageLog).toStdString();
}

// A start that cannot open the database, finds another schema version or
// cannot log in tells why under "提示", leaves the files alone and ends with 0.
TEST_F(Startup, FailedStartsTellWhyAndEndWithZero)
{
    struct Case {
        const char* name;
        std::function<void(const QString& data)> prepare;
        QString message;
    };
    auto openDb = [](const QString& path, const char* sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    };
    const Case cases[] = {
        {"version 3",
         [&](const QString& data) {
             ASSERT_TRUE(QDir().mkpath(data + "/database"));
             openDb(data + "/database/Lorvane.db",
                    "PRAGMA user_version=3; CREATE TABLE type(id INTEGER PRIMARY KEY, user_id INT);"
                    "CREATE TABLE detail(id INTEGER PRIMARY KEY, user_id INT, number INT, grade INT, term INT,"
                    " subject INT, state INT, times INT);"
                    "CREATE TABLE serial(id INTEGER PRIMARY KEY, user_id INT, grade INT, term INT, subject INT,"
                    " number INT);");
         },
         QStringLiteral("提示\t数据版本不匹配 version = 3\n")},
        {"other password",
         [&](const QString& data) {
             // A complete database whose built-in account has another password.
             Run& first = start(QFileInfo(data).path(), sandbox.path(), true);
             ASSERT_FALSE(waitForReport(first).isEmpty());
             expectCleanExit(first);
             openDb(data + "/database/Lorvane.db", "UPDATE user SET password = 'other' WHERE id = 10000;");
         },
         QStringLiteral("提示\t用户不存在\n")},
        {"database folder is a file",
         [&](const QString& data) {
             QFile file(data + "/database");
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         QStringLiteral("提示\t无法使用数据库 %1/database/Lorvane.db：Not a directory\n")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString appData = sandbox.filePath(QStringLiteral("appdata-%1").arg(n++));
        const QString data = appData + QStringLiteral("/Lorvane");
        ASSERT_TRUE(QDir().mkpath(data + "/item"));
        c.prepare(data);
        QByteArray before;
        {
            QFile db(data + "/database/Lorvane.db");
            if (db.open(QIODevice::ReadOnly))
                before = db.readAll();
        }
        Run& run = start(appData, sandbox.path());
        expectCleanExit(run);
        EXPECT_EQ(readText(run.messageLog).toStdString(), QString(c.message).replace("%1", data).toStdString());
        EXPECT_FALSE(QFile::exists(run.report)) << "a failed start must not reach the event loop";
        QFile db(data + "/database/Lorvane.db");
        if (db.open(QIODevice::ReadOnly)) {
            EXPECT_TRUE(db.readAll() == before) << "the database file was changed";
        }
    }
}

// Runs the probe program `name` on the offscreen platform and waits for it
// (a bounded wait: one still running then is killed); whether it ended.
bool runProbe(QProcess& probe, const QString& name, const QStringList& arguments = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    probe.setProcessEnvironment(env);
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(testenv::binDir() + QLatin1Char('/') + name, arguments);
    if (probe.waitForFinished(kStartTimeoutMs))
        return true;
    probe.kill();
    probe.waitForFinished(10000);
    return false;
}

TEST(SingletonTeardown, WindowSingletonsAreReleasedBeforeTheApplicationTearsDownItsWidgets)
{
    QProcess probe;
    ASSERT_TRUE(runProbe(probe, QStringLiteral("singleton_probe")));
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0);
    // Window singletons die in reverse order of first use, inside the
    // application object's destructor while it and their children are still
    // whole; plain singletons die after main() returned.
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).toStdString(), "loop ended\n"
                                                                              "busy app=1 registered=1 child=1\n"
                                                                              "window app=1 registered=1 child=1\n"
                                                                              "application gone\n"
                                                                              "service app=0\n");
}

// The last window closed while a page load is held in its read: the process
// ends with the loop's result, without waiting for the read (which would
// never end).
TEST(QuitDuringALoad, TheProcessEndsWithoutWaitingForTheRead)
{
    QProcess probe;
    ASSERT_TRUE(runProbe(probe, QStringLiteral("quit_probe"))) << "the process waited for the read";
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).toStdString(), "held\nloop ended\n");
}

// A pasted picture being stored when the last window closes, its write held
// until the end of the process has begun, is finished before the process
// ends; a store that begins after that writes nothing; the read held
// meanwhile is still left.
TEST(QuitDuringALoad, APictureBeingStoredIsFinishedFirstAndNoneStartsAfter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("stored.png"));
    QProcess probe;
    ASSERT_TRUE(runProbe(probe, QStringLiteral("quit_probe"), {target})) << "the process waited for the read";
    EXPECT_EQ(probe.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).toStdString(), "held\nloop ended\n");
    EXPECT_EQ(QImage(target).size(), QSize(800, 600)) << "the store was cut before it named its picture";
    EXPECT_FALSE(QFile::exists(target + QStringLiteral(".late.png"))) << "a store began as the process ended";
}

// A save killed inside its writes, its parts named (as on a file system
// without O_TMPFILE), leaves them in the question's folder; the next start
// shows its window and then removes them and nothing else of the folder,
// following no link: neither a linked question folder nor a part name that
// is a link.
TEST_F(Startup, PartsAKilledSaveLeftGoAtTheNextStart)
{
    const QString appData = sandbox.filePath(QStringLiteral("appdata"));
    const QString user = appData + QStringLiteral("/Lorvane/item/1");
    const QString question = user + QStringLiteral("/0b7e4c1e-2f7d-4d55-9a0e-5c1f6f0e9a11");
    const QString outside = sandbox.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(question));
    ASSERT_TRUE(QDir().mkpath(outside));
    const QStringList kept = {QStringLiteral("answer_right.html"), QStringLiteral("questions.jpg"),
                              QStringLiteral("notes.part"), QStringLiteral(".answer_right.html.part")};
    for (const QString& name : kept) {
        QFile file(question + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name.toUtf8());
    }
    const QString outsidePart = outside + QStringLiteral("/.answer_right.html.Ab3xY9.part");
    {
        QFile file(outsidePart);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("outside");
    }
    const QString linkedPart = question + QStringLiteral("/.questions.jpg.Zz9Zz9.part");
    ASSERT_TRUE(QFile::link(outsidePart, linkedPart));
    ASSERT_TRUE(QFile::link(outside, user + QStringLiteral("/linked-question")));
    const auto parts = [&question] {
        QStringList found;
        for (const QString& name : QDir(question).entryList(QDir::Files | QDir::Hidden))
            if (platform::isPartName(name) && !QFileInfo(question + QLatin1Char('/') + name).isSymLink())
                found << name;
        return found;
    };

    QProcess probe;
    ASSERT_TRUE(runProbe(probe, QStringLiteral("killed_save_probe"),
                         {question + QStringLiteral("/answer_right.html"), question + QStringLiteral("/questions.jpg"),
                          question + QStringLiteral("/answer_wrong.jpg")}));
    ASSERT_EQ(probe.exitStatus(), QProcess::CrashExit) << "exit code " << probe.exitCode();
    ASSERT_EQ(parts().size(), 3) << parts().join(QLatin1Char(' ')).toStdString();

    const QString walked = sandbox.filePath(QStringLiteral("walked"));
    environment.emplace_back(QStringLiteral("LORVANE_PARTS_WALKED"), walked);
    Run& run = start(appData, sandbox.path());
    ASSERT_FALSE(waitForReport(run).isEmpty()) << "the program did not finish start-up";
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!readText(walked).endsWith(QLatin1Char('\n')) && !deadline.hasExpired() &&
           run.process->state() != QProcess::NotRunning)
        run.process->waitForFinished(20);
    ASSERT_EQ(readText(walked), QStringLiteral("3\n")) << "the walk did not end while the program ran";
    run.process->terminate();
    EXPECT_TRUE(run.process->waitForFinished(kStartTimeoutMs));

    EXPECT_TRUE(parts().isEmpty()) << parts().join(QLatin1Char(' ')).toStdString();
    for (const QString& name : kept)
        EXPECT_EQ(readText(question + QLatin1Char('/') + name), name);
    EXPECT_TRUE(QFileInfo(linkedPart).isSymLink());
    EXPECT_EQ(readText(outsidePart), QStringLiteral("outside"));
    EXPECT_TRUE(QFileInfo(user + QStringLiteral("/linked-question")).isSymLink());
    EXPECT_EQ(QDir(question).entryList(QDir::Files | QDir::Hidden).size(), kept.size() + 1);
}

}  // namespace
