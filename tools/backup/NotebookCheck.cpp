#include "tools/backup/NotebookCheck.h"

#include <vector>

#include "tools/backup/BoundedQuery.h"

namespace notebookcheck {

namespace {

const char* const kTables[] = {"type", "detail", "serial", "user"};

// The notebook's table of that name (SQLite compares names without case).
const char* ourTable(const QString& name)
{
    for (const char* table : kTables) {
        if (name.compare(QLatin1String(table), Qt::CaseInsensitive) == 0)
            return table;
    }
    return nullptr;
}

QString timedOutText()
{
    return QStringLiteral("检查用时过长");
}

// The schema: each of the notebook's names is a table, no trigger on them.
Finding checkSchema(boundedsql::Connection& db, QString& reason)
{
    std::vector<QStringList> rows;
    if (!db.rows("SELECT type, name, tbl_name FROM sqlite_master", {}, rows, 1 << 20)) {
        if (!db.timedOut())
            return Finding::Unreadable;
        reason = timedOutText();
        return Finding::NotNotebook;
    }
    for (const QStringList& row : rows) {
        const QString& type = row.at(0);
        if (const char* table = ourTable(row.at(1)); table && type != QLatin1String("table")) {
            if (type == QLatin1String("index"))
                continue;  // an index is no table; the name check below finds the table missing
            reason = QStringLiteral("%1 不是数据表").arg(QLatin1String(table));
            return Finding::NotNotebook;
        }
        if (const char* table = ourTable(row.at(2)); table && type == QLatin1String("trigger")) {
            reason = QStringLiteral("数据表 %1 带有触发器 %2").arg(QLatin1String(table), row.at(1));
            return Finding::NotNotebook;
        }
    }
    return Finding::Fits;
}

// The first account of the local name is the one the notebook's login takes,
// read by the login's own statement; its password must be the one it gives.
Finding checkAccount(boundedsql::Connection& db, QString& reason)
{
    std::vector<QStringList> rows;
    if (!db.rows("SELECT * FROM user WHERE userID = ?", {QLatin1String(localAccount())}, rows, 1)) {
        if (!db.timedOut())
            return Finding::Unreadable;
        reason = timedOutText();
        return Finding::NotNotebook;
    }
    if (rows.empty()) {
        reason = QStringLiteral("没有本机账户 %1").arg(QLatin1String(localAccount()));
        return Finding::NotNotebook;
    }
    if (rows.front().size() < 5 || rows.front().at(4) != QLatin1String(localPassword())) {
        reason = QStringLiteral("本机账户 %1 无法登录").arg(QLatin1String(localAccount()));
        return Finding::NotNotebook;
    }
    return Finding::Fits;
}

}  // namespace

Finding check(const QString& path, QString& reason)
{
    boundedsql::Connection db(path);
    if (!db.isOpen())
        return Finding::Unreadable;
    const Finding schema = checkSchema(db, reason);
    return schema == Finding::Fits ? checkAccount(db, reason) : schema;
}

}  // namespace notebookcheck
