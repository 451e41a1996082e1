/*
 * A gtest fixture that gives each statistics test its own data folder, holding the question
 * database as a first start makes it, with the built-in account logged in and its base types
 * loaded into AppContext. SetUp clears what earlier tests left, logs in, fills the context and
 * makes the user's item folder; tests then write rows straight into table detail with insert, read
 * them back with count and change them with exec. Each of these helpers opens its own connection
 * to the relative path database/Lorvane.db, so they all resolve against the current working
 * directory. Row is a builder whose setters return *this, so calls chain, as in
 * Row().grade(g).path(p).
 */
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/AppContext.h"
#include "core/Sqlite.h"
#include "platform/RemoveTree.h"
#include "support/BaseTypes.h"
#include "support/FreshNotebook.h"
#include "support/OwnConnection.h"
#include "support/TestEnv.h"

// A data folder with the real question database, logged in, base data in
// AppContext, and rows written straight into table detail.
class StatsDb : public ::testing::Test {
protected:
    // One question row; unset ids mean the current grade, term and subject.
    struct Row {
        int grade_ = 0;
        int term_ = 0;
        int subject_ = 0;
        int state_ = 0;
        int times_ = 1;
        int cause_ = 0;
        std::string point_;
        // Rows get the path "q" unless told otherwise; path(std::nullopt) makes insert bind SQL
        // NULL instead.
        std::optional<std::string> path_ = std::string("q");
        std::string created_;   // YYYY-MM-DD, default today
        std::string modified_;  // YYYY-MM-DD, default today

        Row& grade(int v)
        {
            grade_ = v;
            return *this;
        }
        Row& term(int v)
        {
            term_ = v;
            return *this;
        }
        Row& subject(int v)
        {
            subject_ = v;
            return *this;
        }
        Row& state(int v)
        {
            state_ = v;
            return *this;
        }
        Row& times(int v)
        {
            times_ = v;
            return *this;
        }
        Row& cause(int v)
        {
            cause_ = v;
            return *this;
        }
        Row& point(const std::string& v)
        {
            point_ = v;
            return *this;
        }
        Row& path(std::optional<std::string> v)
        {
            path_ = std::move(v);
            return *this;
        }
        Row& created(const std::string& v)
        {
            created_ = v;
            return *this;
        }
        Row& modified(const std::string& v)
        {
            modified_ = v;
            return *this;
        }
    };

    void SetUp() override
    {
        dataFolder = testenv::prepareDataFolder();
        db = Singleton<sqlite>::instance();
        freshData();
        // freshData's ASSERTs return only from freshData itself, so SetUp must check here and stop
        // before logging in on half-cleared data.
        if (HasFatalFailure())
            return;
        // freshData has removed every entry of the data folder except database, so the folder is
        // prepared again before the login.
        dataFolder = testenv::prepareDataFolder();
        std::string err;
        ASSERT_EQ(db->login("lorvane", "704182", user, err), 0) << err;
        context = AppContext::instance();
        context->user = user;
        context->user_folder = std::to_string(user.id);
        std::map<int, _type_t> types;
        ASSERT_EQ(db->getTypes(user.id, types, err), 0) << err;
        context->setBaseData(types);
        ASSERT_FALSE(context->subjects.empty());
        // Rows whose subject is left at 0 are inserted under this first subject's id.
        context->subject = context->subjects.front();
        // Relative, so it lands inside the current working directory, for example "item/10000" for
        // user id 10000.
        userFolder = QStringLiteral("item/%1").arg(user.id);
        ASSERT_TRUE(QDir().mkpath(userFolder));
    }

    // Every test starts from data of its own, whatever an earlier test of the
    // same process left: the database holds what a first start creates (the
    // connection of the database object stays open, so its tables are made
    // again rather than its file), and nothing else is left in or beside the
    // data folder.
    void freshData()
    {
        const QString root = testenv::appDataRoot();
        for (const QString& name :
             QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (name != QLatin1String("Lorvane")) {
                // encodeName gives the file system's byte form of the path, so names such as
                // Chinese ones reach removeTree unchanged.
                ASSERT_TRUE(platform::removeTree(QFile::encodeName(root + "/" + name).toStdString()));
            }
        }
        for (const QString& name :
             QDir(dataFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (name != QLatin1String("database")) {
                ASSERT_TRUE(platform::removeTree(QFile::encodeName(dataFolder + "/" + name).toStdString()));
            }
        }
        // renewNotebook returns an empty string on success; any other text is the error, and the
        // comparison prints it.
        ASSERT_EQ(testdb::renewNotebook(), "");
    }

    int typeId(int group, const char* name) const { return basetypes::id(group, name); }

    static std::string today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString(); }

    void insert(const Row& r)
    {
        const testdb::Connection connection("database/Lorvane.db");
        ASSERT_TRUE(connection.opened()) << connection.error();
        sqlite3* raw = connection.get();
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(raw,
                                     "INSERT INTO detail (user_id, number, grade, term, subject, state, times, "
                                     "classification, cause, questiontype, point, detail_path, score, source, "
                                     "remark, create_date, modify_date) VALUES (?,?,?,?,?,?,?,0,?,0,?,?,0,'','',?,?)",
                                     -1, &stmt, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(raw);
        int i = 1;
        sqlite3_bind_int(stmt, i++, user.id);
        // Each insert takes the next number, so rows in one test get 1, 2, 3 and so on; the
        // fixture, and with it the counter, is new for every test.
        sqlite3_bind_int(stmt, i++, ++number);
        // 0 means the current value: Row().grade(0) stores context->grade.id, while
        // Row().grade(oldGrade) stores oldGrade as given.
        sqlite3_bind_int(stmt, i++, r.grade_ ? r.grade_ : context->grade.id);
        sqlite3_bind_int(stmt, i++, r.term_ ? r.term_ : context->term.id);
        sqlite3_bind_int(stmt, i++, r.subject_ ? r.subject_ : context->subject.id);
        sqlite3_bind_int(stmt, i++, r.state_);
        sqlite3_bind_int(stmt, i++, r.times_);
        sqlite3_bind_int(stmt, i++, r.cause_);
        // i walks the twelve placeholders in order: point is the ninth, detail_path the tenth, and
        // the two dates the eleventh and twelfth; the other columns are literals in the SQL.
        sqlite3_bind_text(stmt, i++, r.point_.c_str(), -1, SQLITE_TRANSIENT);
        if (r.path_)
            sqlite3_bind_text(stmt, i++, r.path_->c_str(), -1, SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(stmt, i++);
        const std::string created = r.created_.empty() ? today() : r.created_;
        const std::string modified = r.modified_.empty() ? today() : r.modified_;
        sqlite3_bind_text(stmt, i++, created.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, i++, modified.c_str(), -1, SQLITE_TRANSIENT);
        // EXPECT rather than ASSERT, so a failed step still reaches sqlite3_finalize and the
        // statement is released.
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE) << sqlite3_errmsg(raw);
        sqlite3_finalize(stmt);
    }

    void exec(const char* sql)
    {
        const testdb::Connection connection("database/Lorvane.db");
        EXPECT_EQ(connection.exec(sql), SQLITE_OK) << connection.error();
    }

    int count(const std::string& where)
    {
        const testdb::Connection connection("database/Lorvane.db");
        sqlite3_stmt* stmt = nullptr;
        const std::string sql = "SELECT COUNT(*) FROM detail WHERE " + where;
        // -1 is returned when the WHERE text fails to prepare or the step yields no row, so it
        // never equals a real count.
        int n = -1;
        if (sqlite3_prepare_v2(connection.get(), sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            n = sqlite3_column_int(stmt, 0);
        // sqlite3_finalize on a null statement is a harmless no-op, which covers a failed prepare.
        sqlite3_finalize(stmt);
        return n;
    }

    // A file of `bytes` bytes, its folders made.
    static void writeFile(const QString& path, qint64 bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        // resize extends the empty file with zero bytes, so the size on disk is exactly bytes;
        // folder-size tests rely on this.
        ASSERT_TRUE(file.resize(bytes));
    }

    // Handles events until done() holds or thirty seconds pass (a bound for a
    // loaded machine; a passing test never waits it out).
    static bool waitFor(const std::function<bool()>& done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > 30000)
                return false;
            // Waits at most 20 ms for events before done() is checked again.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    QString dataFolder;
    QString userFolder;
    IDatabase* db = nullptr;
    AppContext* context = nullptr;
    _user_t user;
    int number = 0;
};
