#include "tools/backup/QuestionCount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <vector>

#include "tools/backup/Archive.h"
#include "tools/backup/BoundedQuery.h"
#include "tools/backup/NotebookCheck.h"

namespace questioncount {

int inDatabase(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return -1;
    // Read-only: no journal is made and nothing is written, not even the
    // roll-back of a transaction a crash left unfinished (then the count
    // fails and is left out). A count that runs past the bound is left out.
    boundedsql::Connection db(path);
    std::vector<QStringList> rows;
    // The first account of that name is the one the login takes.
    if (!db.rows("SELECT id FROM user WHERE userID = ? ORDER BY rowid LIMIT 1",
                 {QLatin1String(notebookcheck::localAccount())}, rows) ||
        rows.empty())
        return -1;
    const qlonglong user = rows.front().at(0).toLongLong();
    if (!db.rows("SELECT COUNT(*) FROM detail WHERE user_id = ?", {user}, rows) || rows.empty())
        return -1;
    bool ok = false;
    const int count = rows.front().at(0).toInt(&ok);
    return ok ? count : -1;
}

ArchiveLook inArchive(const QString& archivePath, const QString& scratchTemplate)
{
    ArchiveLook look;
    QTemporaryDir scratch(scratchTemplate);
    if (!scratch.isValid())
        return look;
    const QString copy = QDir(scratch.path()).filePath(QStringLiteral("Lorvane.db"));
    QString error;
    if (!archive::extractDatabase(archivePath, copy, error))
        return look;
    look.finding = notebookcheck::check(copy, look.reason);
    if (look.finding != notebookcheck::Finding::NotNotebook)
        look.count = inDatabase(copy);
    return look;
}

QString restoreQuestion(const QString& archiveFileName, int archived, int current)
{
    const auto count = [](int n) { return n < 0 ? QString() : QStringLiteral("（%1 道题）").arg(n); };
    return QStringLiteral("还原将用备份 %1%2替换当前的全部错题%3，是否继续？")
        .arg(archiveFileName, archived < 0 ? QStringLiteral(" ") : count(archived), count(current));
}

}  // namespace questioncount
