#pragma once

#include <QString>

#include "tools/backup/NotebookCheck.h"

// How many questions a notebook holds, for the question asked before a
// restore replaces it: the rows of table detail that belong to the built-in
// local account, the one the notebook logs into. Each count is -1 when it
// cannot be read (no file, no such account, a damaged or foreign database),
// so that the question leaves it out rather than guessing.
namespace questioncount {

// The database file at path, opened read-only: not a byte of it changes.
// Each query runs under the bound of tools/backup/BoundedQuery.h; a count
// that runs past it is left out (-1).
int inDatabase(const QString& path);

// What the database inside the archive is: copied alone into a temporary
// folder made from scratchTemplate (a QTemporaryDir template; the folder goes
// again), checked as the notebook's (tools/backup/NotebookCheck.h) and,
// unless found to be no notebook's, counted there. Nothing is extracted
// anywhere else. An archive without a database that can be copied is
// Unreadable with count -1.
struct ArchiveLook {
    notebookcheck::Finding finding = notebookcheck::Finding::Unreadable;
    QString reason;  // why it is no notebook's
    int count = -1;
};
ArchiveLook inArchive(const QString& archivePath, const QString& scratchTemplate);

// "还原将用备份 <file>（N 道题）替换当前的全部错题（M 道题），是否继续？", each
// count left out when it is -1.
QString restoreQuestion(const QString& archiveFileName, int archived, int current);

}  // namespace questioncount
