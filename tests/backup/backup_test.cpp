// The backup program, run as a child process against the test's own data
// folder ($APPDATA/Lorvane) with the file dialogs and the result window
// replaced by environment variables.

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zip.h>

#include "BackupFixture.h"
#include "platform/System.h"
#include "support/TestEnv.h"
#include "tools/backup/Archive.h"
#include "tools/backup/Progress.h"

namespace {

using namespace backuptest;

// A notebook of thousands of questions, backed up by the program, comes
// back whole: its archive is judged this notebook's.
TEST_F(BackupProgram, RestoreGivesBackTheBackedUpFolderByteForByte)
{
    addQuestions(data + "/database/Lorvane.db", 4000);
    const auto before = snapshot(data);
    setArchive(backups + "/all.zip");
    Outcome saved = runProgram("0");
    ASSERT_EQ(saved.exitCode, 0) << saved.output.toStdString();
    EXPECT_EQ(saved.output, QStringLiteral("备份成功"));

    // Work goes on after the backup: the database changes, a question is
    // removed, another added, settings change.
    makeDatabase(data + "/database/Lorvane.db", 4, "second");
    QDir(data + "/item/10000/6f1c-aa").removeRecursively();
    writeFile(data + "/item/10000/new-one/original.jpg", randomBytes(5000, 9));
    writeFile(data + "/Lorvane.ini", "[General]\ndetail_order=0\nstate_ico=2\n");
    ASSERT_NE(snapshot(data), before);

    Outcome restored = runProgram("1");
    ASSERT_EQ(restored.exitCode, 0) << restored.output.toStdString();
    EXPECT_EQ(restored.output, QStringLiteral("还原成功"));
    EXPECT_EQ(snapshot(data), before);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

// Builds an archive of the given entries (name -> content; a name ending in

TEST_F(BackupProgram, UnsafeOrUnfitArchivesAreRefusedAndTheFolderIsUntouched)
{
    const QByteArray good = databaseBytes(4, root + "/scratch4.db");
    const QByteArray old = databaseBytes(3, root + "/scratch3.db");
    struct Case {
        const char* label;
        std::vector<std::pair<QByteArray, QByteArray>> entries;
        QString reason;  // part of the reported text
    };
    const std::vector<Case> cases = {
        {"parent folder", {{"database/Lorvane.db", good}, {"../x", "escaped"}}, "../x"},
        {"nested parent", {{"database/Lorvane.db", good}, {"item/../../y", "escaped"}}, "item/../../y"},
        {"absolute", {{"database/Lorvane.db", good}, {"/tmp/lorvane-abs", "escaped"}}, "/tmp/lorvane-abs"},
        {"backslash", {{"database/Lorvane.db", good}, {"..\\z", "escaped"}}, "..\\z"},
        // One spelling for each name: every check sees the path written to.
        {"a dot folder",
         {{"database/Lorvane.db", good}, {"./database/Lorvane.db-mj1234", "x"}},
         "./database/Lorvane.db-mj1234"},
        {"an empty folder name",
         {{"database/Lorvane.db", good}, {"database//phrase.db-wal", "x"}},
         "database//phrase.db-wal"},
        {"no database", {{"Lorvane.ini", "[General]\n"}, {"item/", ""}}, "database/Lorvane.db"},
        {"version 3", {{"database/Lorvane.db", old}}, "这是旧版本错题本的备份（数据版本 3）"},
        {"not a database", {{"database/Lorvane.db", QByteArray(4096, 'x')}}, "数据库"},
    };
    const auto before = snapshot(data);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = backups + QString("/bad%1.zip").arg(n++);
        makeZip(path, c.entries);
        setArchive(path);
        Outcome run = runProgram("1");
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.output.startsWith(QStringLiteral("还原失败："))) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(c.reason)) << run.output.toStdString();
        EXPECT_EQ(snapshot(data), before);
        EXPECT_TRUE(leftovers().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(root + "/x"));
        EXPECT_FALSE(QFileInfo::exists("/tmp/lorvane-abs"));
    }

    // A file that is no zip archive at all is named so in the pupil's words,
    // with what the pupil can do.
    writeFile(backups + "/garbage.zip", randomBytes(2000, 5));
    setArchive(backups + "/garbage.zip");
    Outcome run = runProgram("1");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.output.contains(
        QStringLiteral("这不是备份文件（不是 zip 压缩文件）。请重新选择错题本的备份文件。当前错题本没有改变。")))
        << run.output.toStdString();
    EXPECT_EQ(snapshot(data), before);
}

// The names of the archive's entries.
QStringList entryNames(const QString& path)
{
    QStringList names;
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!za)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i)
        names << QString::fromUtf8(zip_get_name(za, static_cast<zip_uint64_t>(i), 0));
    zip_discard(za);
    return names;
}

// A notebook that crashed in the middle of a write, its hot journal beside
// the database: the backup completes what the crash left (the write is
// undone, as the notebook's next start would), packs no journal, and its
// archive restores.
TEST_F(BackupProgram, ABackupRollsBackAHotJournalAndPacksNone)
{
    const QString scratch = root + "/crashing.db";
    makeDatabase(scratch, 4, "first");
    addQuestions(scratch, 3000);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(scratch).constData(), &db), SQLITE_OK);
    // A small cache spills the changed pages into the file mid-transaction;
    // the files as they are then are what a crash leaves.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA cache_size = 5; BEGIN; UPDATE detail SET remark = hex(randomblob(300));",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const QByteArray journal = fileBytes(scratch + "-journal");
    ASSERT_GT(journal.size(), 512);
    ASSERT_NE(journal.at(0), '\0') << "the journal must be hot";
    writeFile(data + "/database/Lorvane.db", fileBytes(scratch));
    writeFile(data + "/database/Lorvane.db-journal", journal);
    sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    setArchive(backups + "/crashed.zip");
    const Outcome saved = runProgram("0");
    ASSERT_EQ(saved.exitCode, 0) << saved.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(data + "/database/Lorvane.db-journal"));
    const QStringList names = entryNames(archive);
    EXPECT_TRUE(names.contains(QStringLiteral("database/Lorvane.db")));
    for (const QString& name : names)
        EXPECT_FALSE(name.endsWith(QStringLiteral("-journal"))) << name.toStdString();

    const Outcome restored = runProgram("1");
    ASSERT_EQ(restored.exitCode, 0) << restored.output.toStdString();
    EXPECT_EQ(restored.output, QStringLiteral("还原成功"));
    sqlite3* back = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(data + "/database/Lorvane.db").constData(), &back, SQLITE_OPEN_READONLY,
                              nullptr),
              SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(back, "SELECT COUNT(*), COUNT(remark) FROM detail", -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 3001);
    EXPECT_EQ(sqlite3_column_int(stmt, 1), 0) << "the crashed write must be undone";
    sqlite3_finalize(stmt);
    sqlite3_close(back);
}

TEST_F(BackupProgram, RestoreStoppedBeforeTheSwapLeavesTheOldFolder)
{
    setArchive(backups + "/all.zip");
    ASSERT_EQ(runProgram("0").exitCode, 0);
    makeDatabase(data + "/database/Lorvane.db", 4, "newer work");
    const auto current = snapshot(data);

    Outcome stopped = runProgram("1", {{"LORVANE_BACKUP_STOP_BEFORE_SWAP", "1"}});
    EXPECT_EQ(stopped.exitCode, 3);
    EXPECT_EQ(snapshot(data), current);

    // The next restore clears what the stopped one left behind.
    Outcome restored = runProgram("1");
    EXPECT_EQ(restored.exitCode, 0) << restored.output.toStdString();
    EXPECT_NE(snapshot(data), current);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

TEST_F(BackupProgram, WaitsWhileTheProgramHoldsItsInstanceLock)
{
    platform::InstanceLock lock("Lorvane");
    ASSERT_TRUE(lock.tryLock());
    setArchive(backups + "/waited.zip");

    QProcess process;
    startProgram(process, "0", {});
    EXPECT_FALSE(process.waitForFinished(700));
    EXPECT_FALSE(QFileInfo::exists(archive));

    lock.unlock();
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(archive));
    // While it works the program cannot start again; once it has ended, it can.
    EXPECT_TRUE(lock.tryLock());
}

TEST_F(BackupProgram, GivesUpWhenTheProgramDoesNotExitAndChangesNothing)
{
    platform::InstanceLock lock("Lorvane");
    ASSERT_TRUE(lock.tryLock());
    const auto before = snapshot(data);

    setArchive(backups + "/never.zip");
    Outcome run = runProgram("0", {{"LORVANE_BACKUP_LOCK_TIMEOUT_MS", "200"}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.output.contains(QStringLiteral("仍在运行"))) << run.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(archive));

    makeZip(backups + "/valid.zip", {{"database/Lorvane.db", databaseBytes(4, root + "/scratch.db")}});
    setArchive(backups + "/valid.zip");
    run = runProgram("1", {{"LORVANE_BACKUP_LOCK_TIMEOUT_MS", "200"}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(snapshot(data), before);
}

TEST_F(BackupProgram, ArchiveInsideTheDataFolderIsRefused)
{
    setArchive(data + "/tmp/self.zip");
    Outcome run = runProgram("0");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(QFileInfo::exists(archive));
}

}  // namespace

namespace {

// 取消 that comes while the extraction holds a piece (the first step's
// report) ends it at that piece: nothing after it is written.
TEST_F(BackupProgram, ExtractionStopsAtThePieceWhereCancelCame)
{
    const QString path = backups + "/pieces.zip";
    makeZip(path, {{"item/10000/big/original.jpg", randomBytes(2 << 20, 12)},
                   {"database/Lorvane.db", databaseBytes(4, root + "/pieces.db")},
                   {"item/10000/later/original.jpg", randomBytes(1000, 13)}});
    QTemporaryDir target(root + "/target-XXXXXX");
    ASSERT_TRUE(target.isValid());
    Progress progress;
    progress.onFirstStep = [&] { progress.cancelled = true; };
    QString error;
    EXPECT_FALSE(archive::extractArchive(path, target.path(), error, &progress));
    EXPECT_EQ(error, QStringLiteral("已取消"));
    const auto written = snapshot(target.path());
    quint64 bytes = 0;
    for (const auto& entry : written)
        bytes += entry.second == "<dir>" ? 0 : static_cast<quint64>(entry.second.size());
    EXPECT_EQ(bytes, 64u * 1024) << "more than the piece that was held";
    EXPECT_EQ(written.count("database/Lorvane.db"), 0u);
    EXPECT_EQ(written.count("item/10000/later/original.jpg"), 0u);
}

}  // namespace
