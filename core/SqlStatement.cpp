/*
 * Wraps SQLite's C interface. Statement prepares once, binds values in order, steps and reads
 * columns, and keeps a failing code in code_ so that later calls return it. Transaction issues
 * BEGIN/COMMIT or SAVEPOINT/RELEASE and rolls back from its destructor unless it was committed.
 * Deadline installs a progress handler that interrupts work once a steady-clock time has passed.
 * exec and run return 0 or -1 with the error text in err.
 */
#include "core/SqlStatement.h"

#include "core/DbErrorText.h"

namespace sqldb {

Statement::Statement(sqlite3* db, const std::string& sql) : db_(db)
{
    if (!db_) {
        code_ = SQLITE_MISUSE;
        return;
    }
    // The length passed counts the terminating NUL of c_str(). Any text after the first statement
    // is not prepared, because the tail pointer is discarded.
    code_ = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()) + 1, &stmt_, nullptr);
    // Text of only whitespace or comments prepares with SQLITE_OK but yields no statement, so it
    // is given SQLITE_MISUSE.
    if (code_ == SQLITE_OK && !stmt_)
        code_ = SQLITE_MISUSE;  // an empty statement
}

Statement::Statement(sqlite3* db, const Sql& sql) : Statement(db, sql.text)
{
    if (ok())
        bind(sql.values);
}

Statement::~Statement()
{
    if (stmt_)
        sqlite3_finalize(stmt_);
}

bool Statement::bind(const Values& values)
{
    if (!ok())
        return false;
    // Parameters are numbered from 1 in the order of values, so values must follow the order of
    // the parameters in the SQL.
    int index = 1;
    for (const Value& value : values) {
        int rc = SQLITE_OK;
        switch (value.kind) {
        case Value::Int: rc = sqlite3_bind_int(stmt_, index, value.number); break;
        case Value::Text:
            // SQLITE_TRANSIENT makes SQLite copy the bytes, so the Value may be destroyed before
            // the statement is stepped.
            rc = sqlite3_bind_text(stmt_, index, value.text.data(), static_cast<int>(value.text.size()),
                                   SQLITE_TRANSIENT);
            break;
        case Value::Blob:
            rc = sqlite3_bind_blob(stmt_, index, value.text.data(), static_cast<int>(value.text.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        if (rc != SQLITE_OK) {
            code_ = rc;
            return false;
        }
        ++index;
    }
    return true;
}

int Statement::step()
{
    // After a failed prepare or bind, the stored error code is returned without stepping.
    if (!ok())
        return code_;
    return sqlite3_step(stmt_);
}

int Statement::run()
{
    int rc = step();
    // Result rows are discarded; the result is SQLITE_DONE on success or the first other code.
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(stmt_);
    return rc;
}

void Statement::reset()
{
    if (stmt_) {
        sqlite3_reset(stmt_);
        // After a reset every parameter is back to NULL, so values must be bound again before the
        // next step.
        sqlite3_clear_bindings(stmt_);
    }
}

int Statement::columnInt(int column) const
{
    return sqlite3_column_int(stmt_, column);
}

double Statement::columnDouble(int column) const
{
    return sqlite3_column_double(stmt_, column);
}

std::string Statement::columnText(int column) const
{
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    // A NULL column gives an empty string. The length comes from sqlite3_column_bytes, called
    // after column_text, so NUL bytes inside the value are kept.
    if (!text)
        return std::string();
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::string errorText(sqlite3* db)
{
    return dberror::ofConnection(db);
}

int exec(sqlite3* db, const char* sql, std::string& err)
{
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        // The message from sqlite3_exec is preferred, and without one the connection's error is
        // used; the message is freed either way.
        err = msg ? dberror::describe(sqlite3_extended_errcode(db), msg) : errorText(db);
        sqlite3_free(msg);
        return -1;
    }
    return 0;
}

int run(sqlite3* db, const Sql& sql, std::string& err)
{
    Statement stmt(db, sql);
    // A failed prepare and a failed step both report the connection's current error text.
    if (!stmt.ok() || stmt.run() != SQLITE_DONE) {
        err = errorText(db);
        return -1;
    }
    return 0;
}

Transaction::Transaction(sqlite3* db, std::string savepoint) : db_(db), savepoint_(std::move(savepoint)) {}

Transaction::~Transaction()
{
    rollback();
}

int Transaction::begin(std::string& err)
{
    // An empty savepoint name means a top-level transaction; a named savepoint nests inside
    // whatever transaction is open.
    const std::string sql = savepoint_.empty() ? std::string("BEGIN") : "SAVEPOINT " + savepoint_;
    if (exec(db_, sql.c_str(), err) != 0) {
        failure_ = sqlite3_extended_errcode(db_);
        return -1;
    }
    open_ = true;
    return 0;
}

int Transaction::commit(std::string& err)
{
    if (!open_)
        return 0;
    const std::string sql = savepoint_.empty() ? std::string("COMMIT") : "RELEASE " + savepoint_;
    if (exec(db_, sql.c_str(), err) != 0) {
        failure_ = sqlite3_extended_errcode(db_);
        // A failed COMMIT or RELEASE can leave the transaction open, so it is rolled back here,
        // and the failure code is kept in failure_.
        rollback();
        return -1;
    }
    open_ = false;
    return 0;
}

void Transaction::rollback()
{
    if (!open_)
        return;
    // open_ is cleared first, so the destructor and any second call do nothing.
    open_ = false;
    std::string ignored;
    if (savepoint_.empty()) {
        // SQLite may already have rolled back on its own (some errors do).
        if (!sqlite3_get_autocommit(db_))
            exec(db_, "ROLLBACK", ignored);
        return;
    }
    if (sqlite3_get_autocommit(db_))
        return;  // the whole transaction is gone already
    const std::string back = "ROLLBACK TO " + savepoint_;
    const std::string release = "RELEASE " + savepoint_;
    const bool failed = exec(db_, back.c_str(), ignored) != 0;
    const bool kept = exec(db_, release.c_str(), ignored) != 0;
    // When the savepoint cannot be undone and dropped cleanly, nothing of it
    // may stay: the whole transaction goes (its owner's commit then fails).
    if ((failed || kept) && !sqlite3_get_autocommit(db_))
        exec(db_, "ROLLBACK", ignored);
}

std::string containsPattern(const std::string& text)
{
    // Example: 50%_x gives %50\%\_x%, with every wildcard and backslash escaped by a backslash.
    std::string pattern = "%";
    for (const char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}

Sql& Sql::addContains(const std::string& before, const std::string& contained)
{
    return add(before + kContains, {containsPattern(contained)});
}

Deadline::Deadline(sqlite3* db, std::chrono::milliseconds after)
    : db_(db), end_(std::chrono::steady_clock::now() + after)
{
    // SQLite calls the handler about every 1000 virtual-machine instructions, and returning 1
    // stops the running statement with SQLITE_INTERRUPT. A connection holds one handler, so a
    // second Deadline on the same db replaces the first, and either destructor removes it.
    sqlite3_progress_handler(db_, 1000, &Deadline::onProgress, this);
}

Deadline::~Deadline()
{
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
}

int Deadline::onProgress(void* self)
{
    auto* deadline = static_cast<Deadline*>(self);
    // passed_ records whether the end was reached, so an interrupted query can be told apart from
    // other failures.
    deadline->passed_ = std::chrono::steady_clock::now() >= deadline->end_;
    return deadline->passed_ ? 1 : 0;
}

}  // namespace sqldb
