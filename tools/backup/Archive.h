#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "tools/backup/LeftOut.h"
#include "tools/backup/Progress.h"

// The archive work of the backup program: one zip file holding the whole data
// folder, its check before a restore, the extraction and the folder swap.
// Every operation returns true on success, else false with a reason in error.
namespace archive {

// The database a restorable archive must hold.
inline const char* databaseEntry()
{
    return "database/Lorvane.db";
}

// The largest database an archive may hold: four times what the judge lets
// all values of one database add up to (tools/backup/NotebookCheck.h), room
// for the pages, indexes and free pages around them. A larger one is
// refused before anything is unpacked.
inline constexpr quint64 kMaxDatabaseBytes = quint64(256) << 20;

// Writes every file and folder under folder into the zip file archivePath,
// except side files of databases (journals::isSideFile,
// journals::isBesideDatabase: the caller settles the databases first,
// journals::settle), what a restore leaves out (journals::isLeftOut: in
// database/ only the databases are packed, and no part file anywhere), and
// what no restore could take back, which the program never makes: a name
// isPackableName refuses. Those are noted in leftOut (a folder by its own
// name, its content with it), and the backup of the rest goes on.
// The archive is written to a temporary file first and replaces archivePath
// only when complete, so an existing file is never left half written.
// With progress, the bytes of the files written so far are reported there
// (of their sum as total), and a cancel stops the writing: false, nothing at
// archivePath.
bool writeArchive(const QString& folder, const QString& archivePath, QString& error, Progress* progress = nullptr,
                  LeftOut* leftOut = nullptr);

// An entry name is safe when it is relative and stays inside the folder it is
// extracted into: not empty, not absolute, no drive letter, no backslash and
// no ".." component. A restore refuses an archive holding any other name; a
// backup leaves any other name out. Every name the program gives its files
// and folders is safe.
bool isSafeEntryName(const QString& name);

// Checks every entry name, that no entry is or lies in a side file of a
// database (journals::isSideFile, journals::isBesideDatabase; else
// notNotebookText), that no database is larger than kMaxDatabaseBytes (else
// tooLargeText), that the archive holds databaseEntry() (else
// notNotebookText) and that the file system holding target has room for
// the entries taken (each rounded up to whole 4 KiB blocks, and one block
// more per entry, against freeBytes), then extracts every entry but those
// left out (journals::isLeftOut: a pupil's copy beside a database, a part
// file; so nothing but the databases themselves ever lies in database/ of
// target) into target, an existing empty folder. Nothing outside target
// is written, and no entry is written beyond the size the archive gives for
// it. A file system that runs full is reported as such. With progress, the
// bytes written of the entries' sizes are reported there after every piece
// of 64 KiB, and a cancel stops the extraction after its current piece
// (false; what was written stays in target, for the caller to remove).
// Every file and folder written is flushed to disk (fsync) before it returns
// true. Error texts are the pupil's words, never a library's, and end with what
// the pupil can do (choose another archive, free or mend the disk).
bool extractArchive(const QString& archivePath, const QString& target, QString& error, Progress* progress = nullptr);

// The bytes an ordinary user may still write on the file system that holds
// path. LORVANE_BACKUP_FREE_BYTES, when set, stands in for the file system's
// answer (tests).
quint64 freeBytes(const QString& path);

// "备份文件不是本错题本的备份，<reason>。请选择用本错题本做的备份文件": the
// archive is not a backup of this notebook, and what the pupil can do.
QString notNotebookText(const QString& reason);

// "请选择其他备份文件": what the pupil can do about an archive this notebook
// cannot restore.
QString chooseAnotherText();

// "数据库 <name> 过大（超过 256 MB）": a database beyond kMaxDatabaseBytes.
QString databaseTooLarge(const QString& name);

// "<reason>，本错题本无法还原这个备份": the archive holds more than a restore
// takes (a value, the values together, a database file beyond its bound),
// or what the notebook that made it can mend (two questions sharing a
// folder), which says nothing about whose notebook it is. The caller adds
// what the pupil can do.
QString tooLargeText(const QString& reason);

// "这是旧版本错题本的备份（数据版本 N），本版本的错题本无法使用。请选择用本版本
// 的错题本做的备份文件" (or 新版本, N above the program's own, "…，请用新版本的
// 错题本还原"): the archive is a notebook of another version, which this
// one cannot take, and what the pupil can do.
QString otherVersionText(int version);

// "磁盘空间不足" with the folder and, when given, how much is needed and free.
QString diskFullText(const QString& folder, quint64 needed = 0, quint64 free = 0);

// Puts the folder fresh in the place of the folder current, and flushes the
// folder that holds them, so the swap lasts across a power cut. Until the swap has
// succeeded the current folder stays where it is; afterwards its former
// content lies at oldFolder (empty when current did not exist), for the caller
// to remove.
bool swapFolders(const QString& fresh, const QString& current, QString& oldFolder, QString& error);

}  // namespace archive
