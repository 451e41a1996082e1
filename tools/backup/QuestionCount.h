#pragma once

#include <QString>

// The question asked before a restore replaces the notebook. The counts are
// the questions of the built-in local account on each side, the one the
// notebook logs into (tools/backup/NotebookCheck.h counts them); a count
// that cannot be read is -1 and left out rather than guessed.
namespace questioncount {

// "还原将用备份 <file>（N 道题）替换当前的全部错题（M 道题），是否继续？", each
// count left out when it is -1.
QString restoreQuestion(const QString& archiveFileName, int archived, int current);

}  // namespace questioncount
