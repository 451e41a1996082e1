#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

struct sqlite3;

// A read-only connection to a database file of unknown origin (the one a
// restore would bring in, or the notebook's own) on which every statement
// runs under a time bound: SQLite's progress handler interrupts a statement
// that runs longer than the bound, so that no schema (a view over an endless
// recursive query, a huge table) can hold the program.
namespace boundedsql {

// How long one statement may run.
constexpr int kBoundMs = 2000;

class Connection {
public:
    // Opens path read-only: not a byte of the file changes, and no journal
    // is made. isOpen() tells whether it worked.
    explicit Connection(const QString& path, int boundMs = kBoundMs);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool isOpen() const { return db_ != nullptr; }

    // Runs sql with args bound to its "?" in order (integers as integers,
    // anything else as text) and gives at
    // most maxRows rows, each the text of its columns. False when the
    // statement cannot be prepared or fails, or when it ran past the bound
    // (then timedOut() is true).
    bool rows(const char* sql, const QVariantList& args, std::vector<QStringList>& out, int maxRows = 1000);

    // The last statement was stopped at the bound.
    bool timedOut() const { return timedOut_; }

private:
    static int onProgress(void* self);

    sqlite3* db_ = nullptr;
    int boundMs_;
    qint64 deadlineMs_ = 0;
    bool timedOut_ = false;
};

}  // namespace boundedsql
