#include "tools/backup/BoundedQuery.h"

#include <QElapsedTimer>
#include <QFile>

#include <sqlite3.h>

namespace boundedsql {

namespace {

// A steady clock in milliseconds, shared by every connection.
qint64 nowMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.elapsed();
}

// The progress handler runs after this many virtual-machine steps: often
// enough to stop within a few milliseconds of the bound, rarely enough to
// cost nothing.
constexpr int kStepsPerCheck = 1000;

// No text or blob of a foreign file may grow beyond this inside one step.
constexpr int kMaxLength = 64 * 1024 * 1024;

}  // namespace

Connection::Connection(const QString& path, int boundMs) : boundMs_(boundMs)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return;
    }
    db_ = db;
    sqlite3_busy_timeout(db_, boundMs_ / 2);
    sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, kMaxLength);
    sqlite3_progress_handler(db_, kStepsPerCheck, &Connection::onProgress, this);
}

Connection::~Connection()
{
    sqlite3_close(db_);
}

int Connection::onProgress(void* self)
{
    auto* connection = static_cast<Connection*>(self);
    if (nowMs() < connection->deadlineMs_)
        return 0;
    connection->timedOut_ = true;
    return 1;
}

bool Connection::rows(const char* sql, const QVariantList& args, std::vector<QStringList>& out, int maxRows)
{
    out.clear();
    timedOut_ = false;
    if (!db_)
        return false;
    // Reading the schema is part of the first statement's preparation, so
    // the bound covers it too.
    deadlineMs_ = nowMs() + boundMs_;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        return false;
    }
    for (int i = 0; i < args.size(); ++i) {
        const QVariant& arg = args.at(i);
        if (arg.type() == QVariant::Int || arg.type() == QVariant::LongLong) {
            sqlite3_bind_int64(stmt, i + 1, arg.toLongLong());
        } else {
            const QByteArray text = arg.toString().toUtf8();
            sqlite3_bind_text(stmt, i + 1, text.constData(), text.size(), SQLITE_TRANSIENT);
        }
    }
    int rc = SQLITE_ROW;
    while (static_cast<int>(out.size()) < maxRows && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)));
        out.push_back(row);
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

}  // namespace boundedsql
