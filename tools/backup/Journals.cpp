/*
 * Keeps SQLite side files out of a notebook at rest, over two fixed tables: the side-file suffixes
 * and the two database paths. settle checks each database that exists and has a side file, and
 * settleOne opens it read-write so SQLite finishes the crash leftovers. The name tests are
 * separate: isLeftOut first asks isSideFile and isBesideDatabase, so such names are never left out
 * and the restore refuses them.
 */
#include "tools/backup/Journals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include "core/DbErrorText.h"
#include "platform/PartFile.h"

namespace journals {

namespace {

const char* const kSuffixes[] = {"-journal", "-wal", "-shm"};
const char* const kDatabases[] = {"database/Lorvane.db", "database/phrase.db"};

bool hasSideFile(const QString& database)
{
    for (const char* suffix : kSuffixes) {
        const QFileInfo side(database + QLatin1String(suffix));
        // isSymLink catches a dangling link, which exists() misses because it follows the link.
        if (side.exists() || side.isSymLink())
            return true;
    }
    return false;
}

// Opens the database read-write and reads its schema: SQLite rolls a hot
// journal back (or checkpoints a log) on that first read, and removes the
// log when the connection closes.
bool settleOne(const QString& database, QString& error)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, 3000);
        rc = sqlite3_exec(db, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    // An open that fails can still return a handle, so close() runs on every path.
    if (rc != SQLITE_OK) {
        const std::string cause = dberror::cause(rc);
        error = QStringLiteral("无法完成数据库 %1 中未完成的修改：%2")
                    .arg(QFileInfo(database).fileName(),
                         cause.empty() ? QStringLiteral("代码 %1").arg(rc) : QString::fromStdString(cause));
    }
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

}  // namespace

bool isSideFile(const QString& name)
{
    // Any component counts, case-insensitively: "database/Lorvane.db-wal/x" matches at its middle
    // part.
    for (const QString& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        for (const char* suffix : kSuffixes) {
            if (part.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
                return true;
        }
    }
    return false;
}

bool isBesideDatabase(const QString& name)
{
    for (const char* database : kDatabases) {
        if (name.startsWith(QString::fromLatin1(database) + QLatin1Char('-'), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool isLeftOut(const QString& name)
{
    if (isSideFile(name) || isBesideDatabase(name))
        return false;
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A folder name (trailing "/") is never taken for a part file.
    if (!name.endsWith(QLatin1Char('/')) && !parts.isEmpty() && platform::isPartName(parts.last()))
        return true;
    // "database/Lorvane.db.bak" passes here and is not one of the two databases, so it is left
    // out.
    if (parts.size() < 2 || parts.first() != QLatin1String("database"))
        return false;
    for (const char* database : kDatabases) {
        if (name == QLatin1String(database))
            return false;
    }
    return true;
}

bool settle(const QString& dataFolder, QString& error)
{
    for (const char* name : kDatabases) {
        const QString database = QDir(dataFolder).filePath(QLatin1String(name));
        if (QFileInfo(database).isFile() && hasSideFile(database) && !settleOne(database, error))
            return false;
    }
    return true;
}

}  // namespace journals
