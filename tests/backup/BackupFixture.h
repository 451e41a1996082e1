#pragma once
// The backup program, run as a child process against the test's own data
// folder ($APPDATA/Lorvane) with the file dialogs and the result window
// replaced by environment variables. It runs from a program folder of the
// test's own, beside a stand-in notebook that it starts when it ends.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zip.h>

#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/PhraseBook.h"
#include "core/Sqlite.h"
#include "support/ProgramFolder.h"
#include "support/TestEnv.h"

namespace backuptest {

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

inline QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(gen.bounded(256));
    return bytes;
}

// The program's own database (schema, base data, user) holding one question
// whose test point is `marker` (in folder 6f1c-aa), with the given schema
// version.
inline void makeDatabase(const QString& path, int version, const char* marker)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    {
        sqlite created(QFile::encodeName(path).toStdString());
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    const std::string sql =
        "INSERT INTO detail(number, grade, term, subject, state, classification, cause, questiontype, point,"
        " detail_path, modify_date) VALUES(1, 12, 13, 15, 0, 24, 28, 32, '" +
        std::string(marker) +
        "', '6f1c-aa', DATETIME());"
        "PRAGMA user_version = " +
        std::to_string(version) + ";";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// The phrase store's own file, holding one phrase.
inline void makePhraseStore(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    PhraseBook_db store(QFile::encodeName(path).toStdString());
    store.setContext(10000, 12, 13, 15);
    store.add(PhraseBook_db::Point, "二次函数");
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Runs the statements on the database file at path.
inline void execOn(const QString& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// Adds `count` questions of the local account, as the notebook stores them.
inline void addQuestions(const QString& path, int count)
{
    execOn(path, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
                     ") INSERT INTO detail(number, grade, term, subject, state, classification, cause, questiontype,"
                     " point, detail_path, source, modify_date) SELECT i + 1, 12, 13, 15 + i % 9, i % 3, 24, 28, 32,"
                     " '知识点' || (i % 50), 'q' || i, '练习册第' || i || '页', DATETIME() FROM n;");
}

// Every folder and file under root: relative path -> content ("<dir>" for folders).
inline std::map<QString, QByteArray> snapshot(const QString& root)
{
    std::map<QString, QByteArray> result;
    QDir base(root);
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString rel = base.relativeFilePath(it.filePath());
        if (it.fileInfo().isDir()) {
            result[rel] = "<dir>";
        } else {
            QFile file(it.filePath());
            file.open(QIODevice::ReadOnly);
            result[rel] = file.readAll();
        }
    }
    return result;
}

struct Outcome {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString output;
};

class BackupProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(programs.isValid());
        data = testenv::prepareDataFolder();
        root = testenv::appDataRoot();
        populate();
    }
    // The archives the test made go with it: a test run again in the same
    // process must not find them.
    void TearDown() override { QDir(backups).removeRecursively(); }

    // A data folder with a database, a phrase store, questions, a library
    // image and settings, and a folder for the archives beside it.
    void populate()
    {
        for (const char* sub : {"/database", "/documents", "/item", "/tmp"})
            QDir().mkpath(data + sub);
        makeDatabase(data + "/database/Lorvane.db", 4, "first");
        makePhraseStore(data + "/database/phrase.db");
        writeFile(data + "/item/10000/6f1c-aa/original.jpg", randomBytes(200000, 2));
        writeFile(data + "/item/10000/6f1c-aa/answer_right.html",
                  QStringLiteral("<html><body>解析：x = 2</body></html>").toUtf8());
        writeFile(data + "/item/10000/77d0-bb/questions.jpg", randomBytes(40000, 3));
        writeFile(data + QStringLiteral("/documents/第1张.png"), randomBytes(1000, 4));
        writeFile(data + "/Lorvane.ini", "[General]\ndetail_order=1\n");
        QDir().mkpath(data + "/item/10000/empty-question");
        backups = root + "/backups";
        QDir().mkpath(backups);
    }

    void setArchive(const QString& path) { archive = path; }

    Outcome runProgram(const QString& mode, const std::vector<std::pair<QString, QString>>& env = {},
                       int waitMs = 60000)
    {
        QProcess process;
        startProgram(process, mode, env);
        Outcome run;
        if (!process.waitForFinished(waitMs)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "backup did not finish";
            return run;
        }
        run.exitCode = process.exitCode();
        run.status = process.exitStatus();
        run.output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        return run;
    }

    void startProgram(QProcess& process, const QString& mode, const std::vector<std::pair<QString, QString>>& env)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LORVANE_BACKUP_QUIET", "1");
        environment.insert("LORVANE_BACKUP_ARCHIVE", archive);
        for (const auto& entry : env)
            environment.insert(entry.first, entry.second);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(data);
        process.start(programs.program(), {mode, data});
        ASSERT_TRUE(process.waitForStarted()) << process.errorString().toStdString();
    }

    // Restore folders left beside the data folder.
    QStringList leftovers() const { return QDir(root).entryList(QStringList{".Lorvane.*"}, QDir::Dirs | QDir::Hidden); }

    testenv::ProgramFolder programs;
    QString data;
    QString root;
    QString backups;
    QString archive;
};

// "/" is a folder).
inline void makeZip(const QString& path, const std::vector<std::pair<QByteArray, QByteArray>>& entries)
{
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(za, nullptr);
    std::list<QByteArray> contents;  // libzip reads them when it closes
    for (const auto& entry : entries) {
        if (entry.first.endsWith('/')) {
            ASSERT_GE(zip_dir_add(za, entry.first.constData(), 0), 0);
            continue;
        }
        const QByteArray& copy = contents.emplace_back(entry.second);
        zip_source_t* src = zip_source_buffer(za, copy.constData(), static_cast<zip_uint64_t>(copy.size()), 0);
        ASSERT_NE(src, nullptr);
        ASSERT_GE(zip_file_add(za, entry.first.constData(), src, 0), 0) << zip_strerror(za);
    }
    ASSERT_EQ(zip_close(za), 0);
}

inline QByteArray databaseBytes(int version, const QString& scratch)
{
    makeDatabase(scratch, version, "archived");
    return fileBytes(scratch);
}

// The program's database (as databaseBytes) changed by the statements sql.
inline QByteArray databaseWith(const QString& scratch, const std::string& sql)
{
    makeDatabase(scratch, 4, "archived");
    execOn(scratch, sql);
    return fileBytes(scratch);
}

// The phrase store's file changed by the statements sql.
inline QByteArray phrasesWith(const QString& scratch, const std::string& sql)
{
    makePhraseStore(scratch);
    execOn(scratch, sql);
    return fileBytes(scratch);
}

// Tables whose names are `size` bytes each: a schema of many MB in an
// archive of a few kB.
inline std::string tablesWithLongNames(int tables, int size)
{
    std::string sql;
    for (int t = 0; t < tables; ++t)
        sql += "CREATE TABLE \"" + std::string(static_cast<size_t>(size), static_cast<char>('a' + t)) + "\"(x);";
    return sql;
}

// Archives made by hand that are no backup of this notebook, each refused
// before the question with this refusal (the text between "还原失败：" and
// "。当前错题本没有改变。"), with the environment to run with and files outside
// the data folder that must still be there afterwards.
struct HandMadeArchive {
    const char* name;
    std::vector<std::pair<QByteArray, QByteArray>> entries;
    QString refusal;
    std::vector<std::pair<QString, QString>> env = {};
    QStringList kept = {};
};

inline QString notNotebook(const QString& reason)
{
    return QStringLiteral("备份文件不是本错题本的备份，%1。请选择用本错题本做的备份文件").arg(reason);
}

// A refusal by a bound of size, which says nothing about whose notebook the
// archive is.
inline QString tooLarge(const QString& reason)
{
    return QStringLiteral("%1，本错题本无法还原这个备份。请选择其他备份文件").arg(reason);
}

// A refusal of what the notebook that made the archive can mend, with what
// the pupil can do there.
inline QString mendable(const QString& reason, const QString& mend)
{
    return QStringLiteral("%1，本错题本无法还原这个备份。%2，重新备份后再还原；或选择其他备份文件").arg(reason, mend);
}

inline void put32(QByteArray& bytes, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// A hot rollback journal of a database of `pages` pages of 4096 bytes that
// names the file superJournal as its super-journal. SQLite, opening the
// database for writing beside it, rolls it back (no page changes) and then
// deletes superJournal, since no journal names it back.
inline QByteArray hotJournal(quint32 pages, const QByteArray& superJournal)
{
    const QByteArray magic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    QByteArray journal(4096, '\0');
    journal.replace(0, 8, magic);
    put32(journal, 8, 0);       // no page records
    put32(journal, 12, 12345);  // checksum start
    put32(journal, 16, pages);  // the database's size before the transaction
    put32(journal, 20, 4096);   // sector size
    put32(journal, 24, 4096);   // page size
    QByteArray record(4, '\0');
    put32(record, 0, (1u << 30) / 4096 + 1);  // the lock page, as SQLite writes it
    quint32 sum = 0;
    for (const char c : superJournal)
        sum += static_cast<quint32>(static_cast<qint32>(static_cast<signed char>(c)));
    record += superJournal;
    QByteArray tail(8, '\0');
    put32(tail, 0, static_cast<quint32>(superJournal.size()));
    put32(tail, 4, sum);
    return journal + record + tail + magic;
}

inline std::vector<HandMadeArchive> handMadeArchives(const QString& scratch)
{
    QDir().mkpath(scratch);
    const QByteArray good = databaseBytes(4, scratch + "/good.db");
    const auto notebook = [&](const char* file, const std::string& sql) {
        return std::pair<QByteArray, QByteArray>("database/Lorvane.db", databaseWith(scratch + "/" + file, sql));
    };
    const auto photos = std::pair<QByteArray, QByteArray>("item/10000/x/original.jpg", randomBytes(5000, 8));
    // Files of the pupil's outside the data folder, and journals naming
    // them and the notebook itself (relative names are taken from the
    // judging child's working folder: the data folder's parent when the
    // program runs, the data folder in a test's own process).
    const QString victim = scratch + "/photo-of-the-pupil.jpg";
    writeFile(victim, randomBytes(3000, 12));
    const quint32 pages = static_cast<quint32>(good.size() / 4096);
    const auto journalOf = [&](const char* database, const QByteArray& names) {
        return std::vector<std::pair<QByteArray, QByteArray>>{
            {"database/Lorvane.db", good},
            {"database/phrase.db", phrasesWith(scratch + "/phrases-journal.db", "")},
            {"database/" + QByteArray(database) + "-journal", hotJournal(pages, names)},
            photos};
    };
    const QString journalRefusal = QStringLiteral("其中有数据库的日志文件 database/%1-journal");
    // The header's suggested cache size, which a connection takes as its own.
    QByteArray bigCache = good;
    put32(bigCache, 48, 2000000000u);
    const char* const userGenerated =
        "ALTER TABLE user ADD COLUMN g TEXT GENERATED ALWAYS AS (upper(upper(hex(zeroblob(1000))))) VIRTUAL;";
    return {
        // Any count over it runs for good.
        {"detail a view over an endless recursive query",
         {notebook("view.db", "ALTER TABLE detail RENAME TO detail_kept;"
                              "CREATE VIEW detail AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r)"
                              " SELECT n AS id, 10000 AS user_id FROM r;"),
          photos},
         notNotebook(QStringLiteral("detail 不是数据表"))},
        {"no local account",
         {notebook("nouser.db", "DELETE FROM user;"), photos},
         notNotebook(QStringLiteral("没有本机账户 lorvane"))},
        {"the local account's password changed",
         {notebook("password.db", "UPDATE user SET password = '111111';"), photos},
         notNotebook(QStringLiteral("本机账户 lorvane 无法登录"))},
        {"a trigger on a table the notebook writes",
         {notebook("trigger.db", "CREATE TRIGGER stamp AFTER INSERT ON Detail BEGIN SELECT 1; END;"), photos},
         notNotebook(QStringLiteral("多出触发器 stamp"))},
        {"an index on an expression of detail",
         {notebook("index.db", "CREATE INDEX wide ON detail (hex(zeroblob(100000)));"), photos},
         notNotebook(QStringLiteral("多出索引 wide"))},
        {"a CHECK on detail",
         {notebook("check.db", "PRAGMA writable_schema = ON;"
                               "UPDATE sqlite_master SET sql = replace(sql, 'dt_reserved4 TEXT)',"
                               " 'dt_reserved4 TEXT, CHECK (id <= 8))') WHERE name = 'detail';"
                               "PRAGMA writable_schema = OFF;"),
          photos},
         notNotebook(QStringLiteral("数据表 detail 的结构与本错题本的不同"))},
        {"a generated column on user",
         {notebook("generated.db", userGenerated), photos},
         notNotebook(QStringLiteral("数据表 user 的结构与本错题本的不同"))},
        // The child judging it is killed at once: a lowered bound.
        {"a generated column on user, judged past its bound",
         {notebook("generated.db", userGenerated), photos},
         notNotebook(QStringLiteral("检查用时过长")),
         {{"LORVANE_BACKUP_CHECK_MS", "0"}}},
        {"tables with names of several MB",
         {notebook("names.db", tablesWithLongNames(6, 3 << 20)), photos},
         notNotebook(QStringLiteral("多出数据表 ") + QString(40, QLatin1Char('a')) + QStringLiteral("…"))},
        {"a version-3 database",
         {{"database/Lorvane.db", databaseBytes(3, scratch + "/three.db")}, photos},
         QStringLiteral(
             "这是旧版本错题本的备份（数据版本 3），本版本的错题本无法使用。请选择用本版本的错题本做的备份文件")},
        {"a zip of photos", {photos}, notNotebook(QStringLiteral("其中没有数据库 database/Lorvane.db"))},
        {"text instead of the question database",
         {{"database/Lorvane.db", "PK but no database"}, photos},
         notNotebook(QStringLiteral("数据库文件已损坏"))},
        {"phrase a view over an endless recursive query",
         {{"database/Lorvane.db", good},
          {"database/phrase.db",
           phrasesWith(scratch + "/phrases-view.db",
                       "DROP TABLE phrase; CREATE VIEW phrase AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL"
                       " SELECT n + 1 FROM r) SELECT n AS id, 0 AS user_id, 0 AS grade, 0 AS term, 0 AS subject,"
                       " 0 AS type, 'x' AS name, n AS times, NULL AS create_date FROM r;")},
          photos},
         notNotebook(QStringLiteral("phrase.db：phrase 不是数据表"))},
        {"text instead of the phrase store",
         {{"database/Lorvane.db", good}, {"database/phrase.db", "not a phrase store"}, photos},
         notNotebook(QStringLiteral("phrase.db：数据库文件已损坏"))},
        {"a journal naming a file of the pupil's by its full path",
         journalOf("Lorvane.db", QFile::encodeName(victim)),
         notNotebook(journalRefusal.arg("Lorvane.db")),
         {},
         {victim}},
        {"a journal naming the notebook from the program's working folder",
         journalOf("Lorvane.db", "Lorvane/database/Lorvane.db"), notNotebook(journalRefusal.arg("Lorvane.db"))},
        {"a journal of the phrase store naming the notebook from the data folder",
         journalOf("phrase.db", "database/Lorvane.db"), notNotebook(journalRefusal.arg("phrase.db"))},
        {"a write-ahead log beside the question database",
         {{"database/Lorvane.db", good}, {"database/Lorvane.db-wal", QByteArray(4096, 'w')}, photos},
         notNotebook(QStringLiteral("其中有数据库的日志文件 database/Lorvane.db-wal"))},
        {"a question database in write-ahead-log mode",
         {notebook("wal.db", "PRAGMA journal_mode = WAL;"), photos},
         notNotebook(QStringLiteral("数据库文件的格式与本错题本的不同（WAL 日志方式）"))},
        {"a suggested cache size of two billion pages",
         {{"database/Lorvane.db", bigCache}, photos},
         notNotebook(QStringLiteral("数据库文件的格式与本错题本的不同（建议缓存 2000000000 页）"))},
        {"a question whose folder climbs out of the data folder",
         {notebook("climbs.db", "UPDATE detail SET detail_path = '../../../photo-of-the-pupil.jpg';"), photos},
         mendable(QStringLiteral("高三 上学期 数学 编号 1 的错题的文件夹名不是一个普通的文件夹名"),
                  QStringLiteral("这道错题的文件已无法读取，请在做这个备份的错题本中删除这道错题"))},
        {"a question whose folder is a path below the account's",
         {notebook("nested.db", "UPDATE detail SET detail_path = 'a/b';"), photos},
         mendable(QStringLiteral("高三 上学期 数学 编号 1 的错题的文件夹名不是一个普通的文件夹名"),
                  QStringLiteral("这道错题的文件已无法读取，请在做这个备份的错题本中删除这道错题"))},
        {"a value of 300 MB in the account",
         {notebook("long.db", "UPDATE user SET contact = CAST(zeroblob(300 * 1024 * 1024) AS TEXT);"), photos},
         tooLarge(QStringLiteral("数据库 database/Lorvane.db 过大（超过 256 MB）"))},
        // Never read: beyond the judge's length limit of 4 MiB.
        {"a value of 5 MB in the account",
         {notebook("five.db", "UPDATE user SET contact = CAST(zeroblob(5 * 1024 * 1024) AS TEXT);"), photos},
         tooLarge(QStringLiteral("账户的联系方式过长（超过 4 MB）"))},
        // One byte beyond what a restore takes: named as the pupil finds the
        // question and by the form's word.
        {"a test point one byte over 4 MiB",
         {notebook("over4.db", "UPDATE detail SET number = 12, point = CAST(zeroblob(4194305) AS TEXT);"), photos},
         mendable(QStringLiteral("高三 上学期 数学 编号 12 的错题的考点过长（超过 4 MB）"),
                  QStringLiteral("请在做这个备份的错题本中改短这道错题的考点或删除这道错题"))},
        {"values within their columns' bounds adding up to over 64 MB",
         {notebook("many.db", "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 18)"
                              " INSERT INTO detail(number, grade, term, subject, state, classification, cause,"
                              " questiontype, detail_path, remark, modify_date) SELECT i, 12, 13, 15, 0, 24, 28, 32,"
                              " 'q' || i, CAST(zeroblob(4 * 1024 * 1024) AS TEXT), DATETIME() FROM n;"),
          photos},
         tooLarge(QStringLiteral("错题本中的数据过多（超过 64 MB）"))},
        {"a phrase of 5 MB",
         {{"database/Lorvane.db", good},
          {"database/phrase.db",
           phrasesWith(scratch + "/phrases-long.db", "UPDATE phrase SET name = hex(zeroblob(2621441));")},
          photos},
         tooLarge(QStringLiteral("短语预设的短语过长（超过 1 MB）"))},
        // 删除 of one would take the other's question, answer and pictures.
        {"two questions naming one folder",
         {notebook("shared.db", "INSERT INTO detail(number, grade, term, subject, state, classification, cause,"
                                " questiontype, detail_path, modify_date) VALUES(2, 12, 13, 15, 0, 24, 28, 32,"
                                " '6f1c-aa', DATETIME());"),
          photos},
         mendable(QStringLiteral("高三 上学期 数学 编号 1（考点：archived） 和 高三 上学期 数学 编号 2 "
                                 "这两道错题使用同一个文件夹"),
                  QStringLiteral("删除其中一道错题不会删除另一道的文件，请在做这个备份的错题本中删除其中一道"))},
        // The program reads a BLOB as the text of its bytes: the same folder.
        {"two questions naming one folder, one as a BLOB",
         {notebook("sharedblob.db", "INSERT INTO detail(number, grade, term, subject, state, classification, cause,"
                                    " questiontype, detail_path, modify_date) VALUES(2, 12, 13, 15, 0, 24, 28, 32,"
                                    " CAST('6f1c-aa' AS BLOB), DATETIME());"),
          photos},
         mendable(QStringLiteral("高三 上学期 数学 编号 1（考点：archived） 和 高三 上学期 数学 编号 2 "
                                 "这两道错题使用同一个文件夹"),
                  QStringLiteral("删除其中一道错题不会删除另一道的文件，请在做这个备份的错题本中删除其中一道"))},
        // Folders named as side files: SQLite then cannot open the database.
        {"a folder named as the question database's journal",
         {{"database/Lorvane.db", good}, {"database/Lorvane.db-journal/x", "x"}, photos},
         notNotebook(QStringLiteral("其中有数据库的日志文件 database/Lorvane.db-journal/x"))},
        {"a folder named as the question database's write-ahead log",
         {{"database/Lorvane.db", good}, {"database/Lorvane.db-wal/x", "x"}, photos},
         notNotebook(QStringLiteral("其中有数据库的日志文件 database/Lorvane.db-wal/x"))},
        {"a file beside the phrase store",
         {{"database/Lorvane.db", good}, {"database/phrase.db-mj4F2A01B7", "x"}, photos},
         notNotebook(QStringLiteral("数据库旁有其他文件 database/phrase.db-mj4F2A01B7"))},
        {"an index of the program's own name over other columns",
         {notebook("ownindex.db", "DROP INDEX detail_bucket; CREATE INDEX detail_bucket ON detail (point);"), photos},
         notNotebook(QStringLiteral("索引 detail_bucket 的结构与本错题本的不同"))},
    };
}

}  // namespace backuptest
