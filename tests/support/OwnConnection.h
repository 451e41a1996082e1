#pragma once

#include <sqlite3.h>

#include <string>

namespace testdb {

// How long a test's own connection waits for another connection's lock. As
// generous as the bound of waitFor(): it only ends a wait for a lock that is
// never given up, and a busy machine may take many seconds to give one up.
constexpr int kBusyWaitMs = 30000;

// A test's own connection to a database file, for what the program offers no
// call for (a trigger that makes a write fail, a column set straight, a row
// read as stored). The program may read the same file at the same time on a
// thread of its own (the question list counts its questions on the thread
// pool): this connection waits for such a read's lock to go, up to
// kBusyWaitMs, where a bare connection fails at once with SQLITE_BUSY.
// Closed when it goes out of scope.
class Connection {
public:
    explicit Connection(const std::string& path, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
    {
        opened_ = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) == SQLITE_OK;
        sqlite3_busy_timeout(db_, kBusyWaitMs);
    }
    ~Connection() { sqlite3_close(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool opened() const { return opened_; }
    sqlite3* get() const { return db_; }
    // SQLite's result of running the statements.
    int exec(const std::string& sql) const { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
    std::string error() const { return sqlite3_errmsg(db_); }

private:
    sqlite3* db_ = nullptr;
    bool opened_ = false;
};

}  // namespace testdb
