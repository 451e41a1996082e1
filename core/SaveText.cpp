/*
 * Builds the pupil's message for a save that failed in whole or in part from three pieces: which
 * question, which file of its folder, and why. notSaved and partlySaved both compose question(),
 * part() and reason(). The errno overload of partlySaved only turns the code into words and hands
 * them to the text overload.
 */
#include "core/SaveText.h"

#include <QFileInfo>

#include <cerrno>

#include "core/QuestionFolder.h"
#include "core/ShownText.h"

namespace savetext {

namespace {

// A 考点 names the question, it does not fill the box.
constexpr int kShownPointChars = 20;

}  // namespace

QString reason(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT: return QStringLiteral("磁盘空间不足");
    case EACCES:
    case EROFS:
    case EPERM: return QStringLiteral("文件夹不可写");
    default: return QStringLiteral("无法写入文件");
    }
}

QString question(const _detail_t& detail)
{
    // A number of 0 or below counts as unnumbered, so the 考点 is tried next.
    if (detail.number > 0)
        return QStringLiteral("第%1题").arg(detail.number);
    // simplified() collapses runs of whitespace first, so a 考点 made only of spaces or line breaks
    // comes out empty and falls through to the generic wording.
    const QString point = shown::cut(QString::fromStdString(detail.point).simplified(), kShownPointChars);
    if (!point.isEmpty())
        return QStringLiteral("考点为“%1”的题").arg(point);
    return QStringLiteral("这道题");
}

QString part(const QString& fileName)
{
    // Only the last path component is compared, so a full path and a bare file name give the same
    // part.
    const QString name = QFileInfo(fileName).fileName();
    if (name == QLatin1String(questionfolder::kQuestion))
        return QStringLiteral("题目图片");
    if (name == QLatin1String(questionfolder::kWrongAnswer))
        return QStringLiteral("错解图片");
    if (name == QLatin1String(questionfolder::kAnswer))
        return QStringLiteral("答案与解析");
    return QStringLiteral("文件");
}

QString notSaved(const _detail_t& detail, const QString& fileName, int error)
{
    return QStringLiteral("保存%1的%2失败：%3。本次修改没有保存。")
        .arg(question(detail), part(fileName), reason(error));
}

QString partlySaved(const _detail_t& detail, const QStringList& saved, int error)
{
    return partlySaved(detail, saved, reason(error));
}

QString partlySaved(const _detail_t& detail, const QStringList& saved, const QString& why)
{
    QStringList parts;
    for (const QString& name : saved)
        parts << part(name);
    return QStringLiteral("%1的%2已保存，其余修改没有保存：%3。")
        .arg(question(detail), parts.join(QStringLiteral("、")), why);
}

}  // namespace savetext
