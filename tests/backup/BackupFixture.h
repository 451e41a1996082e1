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
// whose test point is `marker`, with the given schema version.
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
        " modify_date) VALUES(1, 12, 13, 15, 0, 24, 28, 32, '" +
        std::string(marker) +
        "', DATETIME());"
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
                     " '知识点' || (i % 50), 'item/10000/' || i, '练习册第' || i || '页', DATETIME() FROM n;");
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
// before the question with this reason (the text in the brackets of
// "备份文件不是本错题本的备份（…）"), and with the environment to run with.
struct HandMadeArchive {
    const char* name;
    std::vector<std::pair<QByteArray, QByteArray>> entries;
    QString reason;
    std::vector<std::pair<QString, QString>> env = {};
};

inline std::vector<HandMadeArchive> handMadeArchives(const QString& scratch)
{
    QDir().mkpath(scratch);
    const QByteArray good = databaseBytes(4, scratch + "/good.db");
    const auto notebook = [&](const char* file, const std::string& sql) {
        return std::pair<QByteArray, QByteArray>("database/Lorvane.db", databaseWith(scratch + "/" + file, sql));
    };
    const auto photos = std::pair<QByteArray, QByteArray>("item/10000/x/original.jpg", randomBytes(5000, 8));
    const char* const userGenerated =
        "ALTER TABLE user ADD COLUMN g TEXT GENERATED ALWAYS AS (upper(upper(hex(zeroblob(1000))))) VIRTUAL;";
    return {
        // Any count over it runs for good.
        {"detail a view over an endless recursive query",
         {notebook("view.db", "ALTER TABLE detail RENAME TO detail_kept;"
                              "CREATE VIEW detail AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r)"
                              " SELECT n AS id, 10000 AS user_id FROM r;"),
          photos},
         QStringLiteral("detail 不是数据表")},
        {"no local account",
         {notebook("nouser.db", "DELETE FROM user;"), photos},
         QStringLiteral("没有本机账户 lorvane")},
        {"the local account's password changed",
         {notebook("password.db", "UPDATE user SET password = '111111';"), photos},
         QStringLiteral("本机账户 lorvane 无法登录")},
        {"a trigger on a table the notebook writes",
         {notebook("trigger.db", "CREATE TRIGGER stamp AFTER INSERT ON Detail BEGIN SELECT 1; END;"), photos},
         QStringLiteral("多出触发器 stamp")},
        {"an index on an expression of detail",
         {notebook("index.db", "CREATE INDEX wide ON detail (hex(zeroblob(100000)));"), photos},
         QStringLiteral("多出索引 wide")},
        {"a CHECK on detail",
         {notebook("check.db", "PRAGMA writable_schema = ON;"
                               "UPDATE sqlite_master SET sql = replace(sql, 'dt_reserved4 TEXT)',"
                               " 'dt_reserved4 TEXT, CHECK (id <= 8))') WHERE name = 'detail';"
                               "PRAGMA writable_schema = OFF;"),
          photos},
         QStringLiteral("数据表 detail 的结构与本错题本的不同")},
        {"a generated column on user",
         {notebook("generated.db", userGenerated), photos},
         QStringLiteral("数据表 user 的结构与本错题本的不同")},
        // The child judging it is killed at once: a lowered bound.
        {"a generated column on user, judged past its bound",
         {notebook("generated.db", userGenerated), photos},
         QStringLiteral("检查用时过长"),
         {{"LORVANE_BACKUP_CHECK_MS", "0"}}},
        {"tables with names of several MB",
         {notebook("names.db", tablesWithLongNames(6, 3 << 20)), photos},
         QStringLiteral("多出数据表 ") + QString(40, QLatin1Char('a')) + QStringLiteral("…")},
        {"a version-3 database",
         {{"database/Lorvane.db", databaseBytes(3, scratch + "/three.db")}, photos},
         QStringLiteral("数据版本不匹配 version = 3")},
        {"a zip of photos", {photos}, QStringLiteral("其中没有数据库 database/Lorvane.db")},
        {"text instead of the question database",
         {{"database/Lorvane.db", "PK but no database"}, photos},
         QStringLiteral("数据库文件已损坏")},
        {"phrase a view over an endless recursive query",
         {{"database/Lorvane.db", good},
          {"database/phrase.db",
           phrasesWith(scratch + "/phrases-view.db",
                       "DROP TABLE phrase; CREATE VIEW phrase AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL"
                       " SELECT n + 1 FROM r) SELECT n AS id, 0 AS user_id, 0 AS grade, 0 AS term, 0 AS subject,"
                       " 0 AS type, 'x' AS name, n AS times, NULL AS create_date FROM r;")},
          photos},
         QStringLiteral("phrase.db：phrase 不是数据表")},
        {"text instead of the phrase store",
         {{"database/Lorvane.db", good}, {"database/phrase.db", "not a phrase store"}, photos},
         QStringLiteral("phrase.db：数据库文件已损坏")},
    };
}

}  // namespace backuptest
