#pragma once

#include <QString>

#include <functional>

// The backup program: backup 0|1 <data folder>. With "--check-settings
// <file>" instead it only lets Qt read that settings file (see
// core/SettingsFileCheck.h) and ends with the verdict as its exit code; with
// "--judge-database <kind> <file> <bound ms>" it only judges that database of
// an unpacked archive (see tools/backup/NotebookCheck.h). A restore runs
// both modes of its own program, the "backup" beside the notebook, as
// bounded children.
//
// It first takes the main program's single-instance lock (so it waits until
// the program has exited, and the program cannot start again while it works),
// then backs the data folder up into one zip file, or restores it from one,
// and finally starts the notebook again. While it packs or unpacks, a window
// of its own (tools/backup/ProgressWindow.h) shows what it does, the
// archive's name and how far it has come, with 取消: a backup cancelled stops
// and removes its partial archive; its bar follows the bytes written.
//
// A restore goes through its stages in order: choose the archive; unpack it
// whole beside the data folder (after the check of its entries and of the
// free space); judge it (tools/backup/NotebookCheck.h: both databases
// exactly as the program makes them, in bounded children, and the settings
// file); ask whether it shall replace the current notebook, naming both
// question counts; swap the folders; start the notebook again. From the
// choice on the progress window is shown with 取消, which stops any stage
// before the swap (an extraction within one piece of 64 KiB, a judging child
// at once) and removes what was unpacked; from the swap on it is no longer
// offered. An archive that is not this notebook's is refused, as "还原失败：
// 备份文件不是本错题本的备份，…。请选择用本错题本做的备份文件。当前错题本没有改变。",
// before the question (a notebook of another version as such, what the
// notebook that made it can mend with what to mend there); every refusal
// says what the pupil can do and that the notebook is unchanged; 否 changes
// nothing. A restore that ends before the swap
// keeps its window, saying "正在返回错题本…", while its unpacked copy goes,
// and, when no result box follows (否, 取消), until the notebook has been
// started again: the pupil is never left without a window. A backup first completes what a crash
// left in the notebook's databases (tools/backup/Journals.h), so that its
// archive holds no journal.
//
// Environment, for automated runs:
//   LORVANE_BACKUP_ARCHIVE          the archive to write or read (no file dialog)
//   LORVANE_BACKUP_QUIET            set: no result window (the result is printed),
//                                   and the question before a restore is
//                                   printed to standard error and taken as 是
//   LORVANE_BACKUP_LOCK_TIMEOUT_MS  how long to wait for the lock (default 120 s)
//   LORVANE_BACKUP_STOP_BEFORE_SWAP set: a restore stops dead right before the
//                                   folders are swapped (as a crash would)
//   LORVANE_BACKUP_STOP_AFTER_SWAP  set: a restore stops dead right after the
//                                   swap, before the former content is removed
//   LORVANE_BACKUP_STOP_BEFORE_RENAME set: a backup stops dead when the
//                                   archive is written, before it is moved
//                                   into place
//   LORVANE_BACKUP_FREE_BYTES       the free space that the size check of a
//                                   restore assumes, in bytes
//   LORVANE_BACKUP_CHECK_MS         the base of the time bound of a judging
//                                   child, in ms (default 20000; 0 kills
//                                   every child at once)
//   LORVANE_BACKUP_JUDGE_EXTRA_BYTES a judging child first takes this many
//                                   bytes (a look past its memory bound)
//
// A data folder given as a symbolic link is backed up and restored in the
// folder the link names; the link itself stays as it is.
namespace backuptool {

enum ExitCode { Success = 0, Failure = 1, Cancelled = 2 };

struct Result {
    ExitCode code = Failure;
    QString message;  // shown to the user; empty when cancelled
};

// A backup first judges the data folder as its restore will judge the
// archive (tools/backup/NotebookCheck.h, with the judge in programFolder):
// where the restore would refuse it, no archive is written and the pupil is
// told why and, where the notebook can be mended, how: "备份失败：高三 上学期
// 物理 编号 12 的错题的备注过长（超过 4 MB），这样的备份无法还原。请在错题本中改短这道
// 错题的备注或删除这道错题，然后再备份。" Every failure ends with "。". A file
// that no restore could take back (archive::writeArchive) is left out, and
// 备份成功 names it (archive::LeftOut).
Result backup(const QString& dataFolder, const QString& programFolder);
// programFolder holds the backup program that judges the archive.
Result restore(const QString& dataFolder, const QString& programFolder);

// Parses the command line, runs, reports, in Chinese (Qt's own texts too:
// the file dialog's 保存 and 取消, the box's 确定). The file dialog, the
// restore question (QMessageBoxBase::question) and the result box run
// through the modal seam (ui/Modal.h). When the run has taken
// the lock (the notebook had ended) and is over, done, cancelled or failed,
// the notebook ("Lorvane" in programFolder, this program's folder) is started
// again on the same data folder (see tools/backup/Notebook.h). Returns the
// process exit code.
int run(const QStringList& arguments, const QString& programFolder);

// Test hook: the points a run reaches, reported on the worker thread but
// for StartingNotebook (a test may hold the worker there while it looks at
// the window).
enum class Stage {
    Packing,           // the first step of writing the archive
    Unpacking,         // the first bytes extracted from the archive
    RemovingFormer,    // after the swap, the former content about to go
    RemovingUnpacked,  // a restore ended before the swap, its unpacked copy about to go
    StartingNotebook,  // on the window's thread: the notebook about to be started again
};
using StageHook = std::function<void(Stage)>;
void setStageHook(StageHook hook);

}  // namespace backuptool
