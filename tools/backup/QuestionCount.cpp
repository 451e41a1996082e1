/*
 * Builds the question asked before a restore, leaving out any count of -1.
 */
#include "tools/backup/QuestionCount.h"

namespace questioncount {

QString restoreQuestion(const QString& archiveFileName, int archived, int current)
{
    const auto count = [](int n) { return n < 0 ? QString() : QStringLiteral("（%1 道题）").arg(n); };
    // With archived -1, a single space takes the count's place after the file name.
    return QStringLiteral("还原将用备份 %1%2替换当前的全部错题%3，是否继续？")
        .arg(archiveFileName, archived < 0 ? QStringLiteral(" ") : count(archived), count(current));
}

}  // namespace questioncount
