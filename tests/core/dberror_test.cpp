// The database layer's error texts for the pupil.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <string>
#include <utility>

#include "core/DbErrorText.h"

namespace {

TEST(DbErrorText, EveryFailureIsSaidInChineseOnly)
{
    // The code, SQLite's own message for it, and the Chinese text the pupil should see.
    struct Case {
        int code;
        const char* sqlite;
        std::string shown;
    };
    // Extended codes share their primary code's text: READONLY_DIRECTORY reads as READONLY and
    // IOERR_WRITE as an I/O error. Codes without a text show their full value, so
    // CONSTRAINT_NOTNULL shows 1299, not the primary 19. An empty message still gets a text.
    const Case cases[] = {
        {SQLITE_BUSY, "database is locked", "数据库正被其他程序使用，请稍后再试"},
        {SQLITE_LOCKED, "database table is locked", "数据库正被其他程序使用，请稍后再试"},
        {SQLITE_READONLY, "attempt to write a readonly database", "数据库是只读的，无法保存修改"},
        {SQLITE_READONLY_DIRECTORY, "attempt to write a readonly database", "数据库是只读的，无法保存修改"},
        {SQLITE_CORRUPT, "database disk image is malformed", "数据库文件已损坏"},
        {SQLITE_NOTADB, "file is not a database", "数据库文件已损坏"},
        {SQLITE_FULL, "database or disk is full", "磁盘已满，无法保存修改"},
        {SQLITE_CANTOPEN, "unable to open database file", "无法打开数据库文件"},
        {SQLITE_IOERR_WRITE, "disk I/O error", "读写数据库文件时出错"},
        {SQLITE_TOOBIG, "string or blob too big", "内容超出了数据库能读取的长度"},
        // Any other failure by its code.
        {SQLITE_ERROR, "no such table: detail", "数据库出错（代码 1）"},
        {SQLITE_CONSTRAINT_NOTNULL, "NOT NULL constraint failed: type.name", "数据库出错（代码 1299）"},
        {SQLITE_ERROR, "", "数据库出错（代码 1）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sqlite);
        EXPECT_EQ(dberror::describe(c.code, c.sqlite), c.shown);
        // Described once only, whoever passes the text on.
        EXPECT_EQ(dberror::describe(c.code, dberror::describe(c.code, c.sqlite)), c.shown);
        // An already described text passed with the generic code stays as it is instead of turning
        // into the code-1 text.
        EXPECT_EQ(dberror::describe(SQLITE_ERROR, c.shown), c.shown);
    }
}

// A refused change says in Chinese that it was not saved and why; no
// SQLite text, whatever the code.
TEST(DbErrorText, ARefusedChangeIsSaidInChineseOnly)
{
    // These texts differ from describe's: read-only drops "无法保存修改", too big says it cannot be
    // saved rather than read, and a constraint failure gets its own wording instead of a code.
    const std::pair<int, std::string> cases[] = {
        {SQLITE_BUSY, "本次修改没有保存：数据库正被其他程序使用，请稍后再试"},
        {SQLITE_READONLY_DIRECTORY, "本次修改没有保存：数据库是只读的"},
        {SQLITE_FULL, "本次修改没有保存：磁盘已满"},
        {SQLITE_IOERR_FSYNC, "本次修改没有保存：读写数据库文件时出错"},
        {SQLITE_TOOBIG, "本次修改没有保存：内容超出了数据库能保存的长度"},
        {SQLITE_CONSTRAINT_TRIGGER, "本次修改没有保存：内容不符合数据库的要求"},
        {SQLITE_ERROR, "本次修改没有保存：数据库出错（代码 1）"},
    };
    for (const auto& [code, shown] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(dberror::notSaved(code), shown);
    }
}

TEST(DbErrorText, TheConnectionsLastFailureIsDescribed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("text.db"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is not a database, only some text of more than a hundred bytes, so that SQLite reads "
                   "its header and finds no magic string in it");
    }
    sqlite3* db = nullptr;
    // Opening succeeds without reading the file; the query is what reads the header and fails.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    EXPECT_NE(sqlite3_exec(db, "SELECT * FROM sqlite_master", nullptr, nullptr, nullptr), SQLITE_OK);
    // The failure is SQLITE_NOTADB, shown with the same damaged-file text as in the first test.
    EXPECT_EQ(dberror::ofConnection(db), "数据库文件已损坏");
    // Closed before the temporary folder removes the file under it.
    sqlite3_close(db);
    // A missing connection is described as a file that could not be opened.
    EXPECT_EQ(dberror::ofConnection(nullptr), "无法打开数据库文件");
}

}  // namespace
