// Every archive any version of the program made restores with every
// question whole, and a backup never says 备份成功 for what its restore
// refuses: round trips through the real backup program.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zip.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "BackupFixture.h"

namespace {

using namespace backuptest;

// `count` copies of `piece`, as SQL text of a value.
std::string repeated(const std::string& piece, int count)
{
    std::string text;
    text.reserve(piece.size() * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// A text of exactly `bytes` bytes of UTF-8: Chinese characters, then
// letters for the rest.
std::string chineseOfBytes(int bytes)
{
    const std::string han = "错";  // 3 bytes
    return repeated(han, bytes / 3) + std::string(static_cast<std::size_t>(bytes % 3), 'x');
}

// Sets the values of the first question through a statement of its own
// (no length bound but SQLite's built-in one).
void setValues(const QString& database, const std::string& table, const std::map<std::string, std::string>& values)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(database).constData(), &db), SQLITE_OK);
    for (const auto& [column, value] : values) {
        sqlite3_stmt* stmt = nullptr;
        const std::string sql = "UPDATE " + table + " SET " + column + " = ?";
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_bind_text(stmt, 1, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
}

// The names of the entries of the zip file at path.
QStringList entryNames(const QString& path)
{
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!za)
        return {};
    QStringList names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i)
        names << QString::fromUtf8(zip_get_name(za, static_cast<zip_uint64_t>(i), 0));
    zip_discard(za);
    return names;
}

class RoundTrip : public BackupProgram {
protected:
    QString database() const { return data + "/database/Lorvane.db"; }

    // Backs the data folder up, changes it, restores: the folder comes back
    // byte for byte, without a word of refusal.
    void expectRoundTrip()
    {
        const auto before = snapshot(data);
        setArchive(backups + "/round.zip");
        const Outcome saved = runProgram("0");
        ASSERT_EQ(saved.exitCode, 0) << saved.output.toStdString();
        EXPECT_EQ(saved.output, QStringLiteral("备份成功"));

        makeDatabase(database(), 4, "later work");
        QFile::remove(data + "/database/phrase.db");
        const Outcome restored = runProgram("1");
        ASSERT_EQ(restored.exitCode, 0) << restored.output.toStdString();
        EXPECT_EQ(restored.output, QStringLiteral("还原成功"));
        EXPECT_TRUE(snapshot(data) == before) << "the notebook did not come back byte for byte";
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
    }
};

// Before the list's 修改备注 and 修改题目来源 had a length, they took 32,767
// characters.
TEST_F(RoundTrip, ARemarkOf32767ChineseCharactersRestores)
{
    setValues(database(), "detail", {{"remark", repeated("错", 32767)}, {"source", repeated("题", 32767)}});
    expectRoundTrip();
}

// The previous restore took values up to 4 MiB: a question whose 考点,
// 来源 and 备注 are each just under it, and an account field as long.
TEST_F(RoundTrip, ValuesAsLargeAsThePreviousRestoreTookRestore)
{
    const int longest = 4 * 1024 * 1024 - 1;
    setValues(
        database(), "detail",
        {{"point", chineseOfBytes(longest)}, {"source", chineseOfBytes(longest)}, {"remark", chineseOfBytes(longest)}});
    setValues(database(), "user", {{"contact", chineseOfBytes(longest)}});
    expectRoundTrip();
}

// The phrase store took phrases up to 1 MiB.
TEST_F(RoundTrip, APhraseStoreWithA70000BytePhraseRestores)
{
    setValues(data + "/database/phrase.db", "phrase", {{"name", chineseOfBytes(70000)}});
    expectRoundTrip();
}

// The previous version's archive of a data folder holding the pupil's own
// copy of the database (and an editor's "~" copy, and a part file a killed
// save left): they are left out, everything else restores byte for byte.
TEST_F(RoundTrip, APreviousArchiveWithACopyBesideTheDatabaseRestoresWithoutIt)
{
    const QByteArray database = databaseBytes(4, root + "/previous.db");
    const std::vector<std::pair<QByteArray, QByteArray>> kept = {
        {"database/", ""},
        {"database/Lorvane.db", database},
        {"item/", ""},
        {"item/10000/", ""},
        {"item/10000/6f1c-aa/", ""},
        {"item/10000/6f1c-aa/original.jpg", randomBytes(3000, 21)},
        {"item/10000/6f1c-aa/answer_right.html", "<html><body>x = 2</body></html>"},
        {"Lorvane.ini", "[General]\ndetail_order=1\n"},
    };
    const std::vector<std::pair<QByteArray, QByteArray>> leftOut = {
        {"database/Lorvane.db.bak", database},
        {"database/Lorvane.db~", database},
        {"item/10000/6f1c-aa/.answer_right.html.Ab12Cd.part", "<html><body>x ="},
    };
    std::vector<std::pair<QByteArray, QByteArray>> entries = kept;
    entries.insert(entries.begin() + 2, leftOut.begin(), leftOut.end());
    setArchive(backups + "/previous.zip");
    makeZip(archive, entries);

    const Outcome restored = runProgram("1");
    ASSERT_EQ(restored.exitCode, 0) << restored.output.toStdString();
    EXPECT_EQ(restored.output, QStringLiteral("还原成功"));
    std::map<QString, QByteArray> expected;
    for (const auto& [name, bytes] : kept) {
        const QString path = QString::fromUtf8(name).remove(QRegularExpression("/$"));
        expected[path] = name.endsWith('/') ? QByteArray("<dir>") : bytes;
    }
    EXPECT_TRUE(snapshot(data) == expected) << "the restored folder is not the archive without its copies";
}

// A backup packs neither the copies beside a database nor a part file; its
// archive restores.
TEST_F(RoundTrip, ABackupLeavesOutCopiesBesideTheDatabaseAndPartFiles)
{
    const QStringList strays = {data + "/database/Lorvane.db.bak",
                                data + "/item/10000/6f1c-aa/.answer_right.html.Xy34Zw.part",
                                data + "/.Lorvane.ini.Q1w2E3.part"};
    // The data folder is the process's own: later tests must not find them.
    const auto removeStrays = qScopeGuard([&] {
        for (const QString& stray : strays)
            QFile::remove(stray);
    });
    writeFile(strays[0], fileBytes(database()));
    writeFile(strays[1], "<html>");
    writeFile(strays[2], "[General]");
    setArchive(backups + "/without.zip");
    const Outcome saved = runProgram("0");
    ASSERT_EQ(saved.exitCode, 0) << saved.output.toStdString();
    const QStringList names = entryNames(archive);
    EXPECT_TRUE(names.contains("database/Lorvane.db"));
    EXPECT_TRUE(names.contains("item/10000/6f1c-aa/answer_right.html"));
    for (const char* name :
         {"database/Lorvane.db.bak", "item/10000/6f1c-aa/.answer_right.html.Xy34Zw.part", ".Lorvane.ini.Q1w2E3.part"})
        EXPECT_FALSE(names.contains(name)) << name;
}

// Where the restore would refuse the archive, the backup says so and writes
// nothing: an archive already at the chosen path stays as it was.
TEST_F(RoundTrip, ABackupItsRestoreWouldRefuseSaysSoAndWritesNothing)
{
    struct Case {
        const char* name;
        std::string sql;
        QString told;
    };
    const std::vector<Case> cases = {
        {"a remark one byte over 4 MiB", "UPDATE detail SET number = 7, remark = CAST(zeroblob(4194305) AS TEXT);",
         QStringLiteral("备份失败：高三 上学期 数学 编号 7 的错题的备注过长（超过 4 MB），这样的备份无法还原。"
                        "请在错题本中改短这道错题的备注或删除这道错题，然后再备份。")},
        {"a folder shared with a BLOB name",
         "INSERT INTO detail(number, grade, term, subject, state, classification, cause, questiontype, detail_path,"
         " modify_date) VALUES(2, 12, 13, 15, 0, 24, 28, 32, CAST('6f1c-aa' AS BLOB), DATETIME());",
         QStringLiteral("备份失败：高三 上学期 数学 编号 1（考点：first） 和 高三 上学期 数学 编号 2 "
                        "这两道错题使用同一个文件夹，这样的备份无法还原。"
                        "删除其中一道错题不会删除另一道的文件，删除后即可备份。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeDatabase(database(), 4, "first");
        execOn(database(), c.sql);
        setArchive(backups + "/older.zip");
        writeFile(archive, "an older backup");
        const Outcome saved = runProgram("0");
        EXPECT_EQ(saved.exitCode, 1);
        EXPECT_EQ(saved.output, c.told);
        EXPECT_EQ(fileBytes(archive), QByteArray("an older backup"));
    }
}

// A database the restore would miss makes no backup: a database that is a
// link (links are not packed, and an archive without the database is
// refused).
TEST_F(RoundTrip, ABackupOfWhatItCannotPackSaysSoAndWritesNothing)
{
    struct Case {
        const char* name;
        std::function<void()> make;
        QString told;
    };
    const QString moved = root + "/elsewhere.db";
    const std::vector<Case> cases = {
        {"the database a link",
         [&] {
             QFile::remove(moved);
             ASSERT_TRUE(QFile::rename(database(), moved));
             ASSERT_TRUE(QFile::link(moved, database()));
         },
         QStringLiteral("备份失败：数据文件夹中没有数据库 database/Lorvane.db。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(database());
        makeDatabase(database(), 4, "first");
        c.make();
        setArchive(backups + "/older.zip");
        writeFile(archive, "an older backup");
        const Outcome saved = runProgram("0");
        EXPECT_EQ(saved.exitCode, 1);
        EXPECT_EQ(saved.output, c.told);
        EXPECT_EQ(fileBytes(archive), QByteArray("an older backup"));
    }
    QFile::remove(database());
    makeDatabase(database(), 4, "first");
}

}  // namespace
