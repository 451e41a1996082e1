#include "tools/backup/BackupTool.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <unistd.h>

#include "core/SettingsFileCheck.h"
#include "core/SettingsKeys.h"
#include "platform/RemoveTree.h"
#include "platform/System.h"
#include "platform/Translation.h"
#include "tools/backup/Archive.h"
#include "tools/backup/Journals.h"
#include "tools/backup/Leftovers.h"
#include "tools/backup/Notebook.h"
#include "tools/backup/NotebookCheck.h"
#include "tools/backup/Progress.h"
#include "tools/backup/ProgressWindow.h"
#include "tools/backup/QuestionCount.h"
#include "ui/AwaitTask.h"
#include "ui/Modal.h"
#include "ui/QMessageBoxBase.h"

namespace backuptool {

namespace {

QString envText(const char* name)
{
    const char* value = std::getenv(name);
    return value ? QString::fromLocal8Bit(value) : QString();
}

bool quiet()
{
    return !envText("LORVANE_BACKUP_QUIET").isEmpty();
}

// Ends the process at once when the environment asks for a stop at this
// point, leaving everything as a crash there would.
void stopIfAsked(const char* variable)
{
    if (envText(variable).isEmpty())
        return;
    std::fflush(stdout);
    ::_exit(3);
}

// The data folder as an absolute path without a trailing separator.
QString normalFolder(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// True when path lies inside folder (or is folder).
bool isInside(const QString& path, const QString& folder)
{
    const QString dir = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (dir.isEmpty() || root.isEmpty())
        return false;
    return dir == root || dir.startsWith(root + QLatin1Char('/'));
}

// The single-instance lock of the main program lives in the parent of its data
// folder; the lock is held until this process ends.
std::unique_ptr<platform::InstanceLock> g_lock;

// False with reason empty when the program did not exit in time, or with
// the system's reason when the lock file cannot be opened at all.
bool takeInstanceLock(const QString& dataFolder, QString& reason)
{
    const QString parent = QFileInfo(dataFolder).absolutePath();
    g_lock = std::make_unique<platform::InstanceLock>("Lorvane", QFile::encodeName(parent).toStdString());

    bool ok = false;
    int timeout = envText("LORVANE_BACKUP_LOCK_TIMEOUT_MS").toInt(&ok);
    if (!ok || timeout < 0)
        timeout = 120000;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (g_lock->tryLock())
            return true;
        if (!g_lock->failure().empty()) {
            reason = QStringLiteral("无法建立运行锁 %1：%2")
                         .arg(QFile::decodeName(g_lock->path().c_str()),
                              QString::fromLocal8Bit(g_lock->failure().c_str()));
            return false;
        }
        if (timer.elapsed() >= timeout)
            return false;
        QThread::msleep(100);
    }
}

// A file dialog run through the modal seam; empty when cancelled.
QString runChooser(QFileDialog::AcceptMode mode, const QString& caption, const QString& start, const QString& filter)
{
    QFileDialog dialog(nullptr, caption, start, filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (modal::exec(dialog) != QDialog::Accepted)
        return QString();
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

QString chooseArchive(const QString& dataFolder, bool forSaving)
{
    const QString given = envText("LORVANE_BACKUP_ARCHIVE");
    if (!given.isEmpty())
        return given;
    // Where the export starts: the notebook's settings file, in the data
    // folder, names the export folder (this program works outside the data
    // folder, whatever folder it was started in).
    const QString start = ini::exportStartFolder(QDir(dataFolder).filePath(QLatin1String(settingsFileName())));
    const QString filter = QStringLiteral("备份文件 (*.zip)");
    if (forSaving) {
        const QString name = QStringLiteral("错题本备份-%1.zip")
                                 .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")));
        QString path = runChooser(QFileDialog::AcceptSave, QStringLiteral("备份"), start + QLatin1Char('/') + name,
                                  filter);
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".zip");
        return path;
    }
    return runChooser(QFileDialog::AcceptOpen, QStringLiteral("还原"), start,
                      filter + QStringLiteral(";;所有文件 (*)"));
}

// Prints the text and, unless quiet, shows it in a box through the modal
// seam. The box breaks the text into lines itself, at its own width
// (ui/LineBreaks.h): breaking it here as well, at a width of our own, would
// part a number from its unit and leave "还原失败：" alone on a line.
void tell(const QString& text)
{
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
    if (quiet())
        return;
    QMessageBoxBase::information(nullptr, QStringLiteral("提示"), text);
}

StageHook g_stageHook;

void reached(Stage stage)
{
    if (g_stageHook)
        g_stageHook(stage);
}

// Runs work on a worker thread while the window that shows its progress
// paints and takes the pupil's 取消. An exception of the work becomes its
// failure with the exception's text.
bool awaitWork(const std::function<bool()>& work, QString& error)
{
    std::string thrown;
    const int rc = awaitTask([&] { return work() ? 0 : 1; }, thrown, BusyDialog::OwnWindow);
    if (rc == -1 && error.isEmpty())
        error = QString::fromUtf8(thrown.c_str());
    return rc == 0;
}

// Asks before the data folder is replaced (是/否; Esc and the title bar's
// close button are 否), naming the archive and how many questions each side
// holds. A quiet run prints the question to standard error and takes 是: who
// set LORVANE_BACKUP_ARCHIVE and LORVANE_BACKUP_QUIET has chosen already.
bool confirmRestore(const QString& archivePath, int archived, int current)
{
    const QString text = questioncount::restoreQuestion(QFileInfo(archivePath).fileName(), archived, current);
    if (quiet()) {
        std::fprintf(stderr, "%s 是\n", text.toUtf8().constData());
        std::fflush(stderr);
        return true;
    }
    return QMessageBoxBase::question(nullptr, QStringLiteral("还原"), text, QMessageBoxBase::Default::No) == 1;
}

Result failure(const QString& text)
{
    return Result{Failure, text};
}

// A backup that wrote no archive, the reason ending as a sentence.
Result backupFailed(const QString& reason)
{
    const QChar stop(0x3002);  // 。
    return failure(QStringLiteral("备份失败：%1").arg(reason) + (reason.endsWith(stop) ? QString() : QString(stop)));
}

// A restore that ended before the swap, or whose swap put the notebook back:
// the pupil learns that the notebook is as it was. The reason ends with what
// the pupil can do.
Result refused(const QString& reason)
{
    return failure(QStringLiteral("还原失败：%1。当前错题本没有改变。").arg(reason));
}

// The folder a data folder given as a symbolic link names: backup and
// restore work on it, so a restore never replaces the link and never empties
// the folder it points to through it. Empty (with error) for a dangling link.
QString realFolder(const QString& dataFolder, QString& error)
{
    const QFileInfo info(dataFolder);
    if (!info.isSymLink())
        return dataFolder;
    const QString target = info.canonicalFilePath();
    if (target.isEmpty() || !QFileInfo(target).isDir()) {
        error = QStringLiteral("数据文件夹 %1 是一个指向不存在的文件夹的链接").arg(dataFolder);
        return QString();
    }
    return target;
}

// Writes the archive inside a folder of its own beside path (noted in the
// journal, so a killed run's remains go with the next run) and moves it into
// place when it is complete; what it could not pack is noted in leftOut.
bool writeArchiveInPlace(const QString& dataFolder, const QString& path, QString& error, Progress& progress,
                         archive::LeftOut& leftOut)
{
    QTemporaryDir partial(leftovers::partialFolderTemplate(path));
    if (!partial.isValid()) {
        error = QStringLiteral("无法在 %1 中写入：%2").arg(QFileInfo(path).absolutePath(), partial.errorString());
        return false;
    }
    if (!leftovers::add(dataFolder, partial.path())) {
        error = QStringLiteral("无法记录临时文件夹 %1").arg(partial.path());
        return false;
    }
    const QString inside = QDir(partial.path()).filePath(QFileInfo(path).fileName());
    bool ok = archive::writeArchive(dataFolder, inside, error, &progress, &leftOut);
    if (ok)
        stopIfAsked("LORVANE_BACKUP_STOP_BEFORE_RENAME");
    if (ok && std::rename(QFile::encodeName(inside).constData(), QFile::encodeName(path).constData()) != 0) {
        error = QStringLiteral("无法写入备份文件 %1：%2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        ok = false;
    }
    partial.remove();
    leftovers::remove(dataFolder, partial.path());
    return ok;
}

// The stages of a restore between the choice of the archive and the swap,
// each run on the worker while the progress window offers 取消. A stage
// stopped by 取消 fails with error empty.

// Unpacking: the whole archive into the fresh folder beside the data folder.
bool unpack(const QString& archivePath, const QString& fresh, Progress& progress, QString& error)
{
    return archive::extractArchive(archivePath, fresh, error, &progress);
}

// Who asks for a judgement: a restore of an unpacked archive, or a backup of
// the data folder it is about to pack (which its restore will judge so).
enum class Judged { Archive, DataFolder };

// A refusal of the judge in the words of who asked.
QString refusalText(Judged judged, const notebookcheck::Judgement& judgement)
{
    if (judged == Judged::Archive) {
        if (judgement.otherVersion != 0)
            return archive::otherVersionText(judgement.otherVersion);
        // What the notebook that made the archive can mend says nothing
        // about whose notebook it is.
        if (!judgement.restoreAdvice.isEmpty())
            return archive::tooLargeText(judgement.reason) + QStringLiteral("。") + judgement.restoreAdvice;
        return judgement.tooLarge
                   ? archive::tooLargeText(judgement.reason) + QStringLiteral("。") + archive::chooseAnotherText()
                   : archive::notNotebookText(judgement.reason);
    }
    const QString reason = judgement.otherVersion != 0
                               ? QStringLiteral("错题本的数据版本为 %1").arg(judgement.otherVersion)
                               : judgement.reason;
    // What the pupil can mend in the notebook follows as a sentence.
    return QStringLiteral("%1，这样的备份无法还原").arg(reason) +
           (judgement.advice.isEmpty() ? QString() : QStringLiteral("。") + judgement.advice);
}

// Judges folder as a restore judges an unpacked archive: both databases (in
// bounded children) and the settings file. count is the local account's
// questions. False, error empty, when stopped by 取消; else with error set
// in the words of who asked.
bool judgeAsRestore(const QString& helper, const QString& folder, Judged judged, Progress& progress, int& count,
                    QString& error)
{
    const notebookcheck::Judgement judgement = notebookcheck::judgeFolder(helper, folder, progress.cancelled);
    if (!judgement.fits) {
        if (!judgement.reason.isEmpty() || judgement.otherVersion != 0)
            error = refusalText(judged, judgement);
        return false;
    }
    const QString ini = QDir(folder).filePath(QStringLiteral("Lorvane.ini"));
    const settingsfile::Verdict verdict = settingsfile::checkWithProgram(helper, ini, 10000, &progress.cancelled);
    // A check that could not run is no reason to refuse: start-up checks the
    // file again and sets it aside when it cannot be loaded.
    if (progress.cancelled.load())
        return false;
    if (verdict.state == settingsfile::Verdict::Broken) {
        error = judged == Judged::Archive
                    ? QStringLiteral("备份中的设置文件 Lorvane.ini 无法读取，%1。%2")
                          .arg(verdict.reason, archive::chooseAnotherText())
                    : QStringLiteral("设置文件 Lorvane.ini 无法读取（%1），这样的备份无法还原").arg(verdict.reason);
        return false;
    }
    count = judgement.count;
    return true;
}

// Judging the unpacked archive and counting the present notebook's
// questions for the question: archived and current are -1 where they cannot
// be read.
bool judge(const QString& programFolder, const QString& fresh, const QString& dataFolder, Progress& progress,
           int& archived, int& current, QString& error)
{
    const QString helper = QDir(programFolder).filePath(QStringLiteral("backup"));
    if (!judgeAsRestore(helper, fresh, Judged::Archive, progress, archived, error))
        return false;
    current = notebookcheck::countQuestions(helper, QDir(dataFolder).filePath(QLatin1String(archive::databaseEntry())),
                                            progress.cancelled);
    return !progress.cancelled.load();
}

// What the backup is about to pack, judged as its restore will judge it
// (the databases' sizes as the unpacking does, then judgeAsRestore): where
// the restore would refuse the archive, no archive is written and error
// says why.
bool judgeBeforePacking(const QString& programFolder, const QString& dataFolder, Progress& progress, QString& error)
{
    const QDir folder(dataFolder);
    if (!QFileInfo(folder.filePath(QLatin1String(archive::databaseEntry()))).isFile()) {
        error = QStringLiteral("数据文件夹中没有数据库 %1").arg(QLatin1String(archive::databaseEntry()));
        return false;
    }
    for (const QString& name : {QString::fromLatin1(archive::databaseEntry()), QStringLiteral("database/phrase.db")}) {
        if (static_cast<quint64>(QFileInfo(folder.filePath(name)).size()) > archive::kMaxDatabaseBytes) {
            error = QStringLiteral("%1，这样的备份无法还原").arg(archive::databaseTooLarge(name));
            return false;
        }
    }
    int count = -1;
    const QString helper = QDir(programFolder).filePath(QStringLiteral("backup"));
    return judgeAsRestore(helper, dataFolder, Judged::DataFolder, progress, count, error);
}

// The window of a restore and the progress it shows. A restore that ends
// before the swap says so in it while the unpacked copy goes (seconds for a
// large archive); one that ends without a result box (否, 取消) keeps it on
// the screen until the notebook has been started again, so that the pupil
// is never left without a window in between.
struct RestoreWindow {
    explicit RestoreWindow(const QString& archivePath)
        : window(QStringLiteral("还原"), QStringLiteral("正在还原…"), QFileInfo(archivePath).fileName(), progress)
    {
    }
    ~RestoreWindow() { window.finish(); }

    Progress progress;
    ProgressWindow window;
};

// Removing the unpacked copy of a restore that ends before the swap, the
// window saying that the notebook comes back.
void removeUnpacked(QTemporaryDir& fresh, ProgressWindow& window)
{
    window.setCancellable(false);
    window.setDoing(QStringLiteral("正在返回错题本…"));
    QString ignored;
    awaitWork(
        [&] {
            reached(Stage::RemovingUnpacked);
            return fresh.remove();
        },
        ignored);
}

// Swapping: the fresh folder takes the data folder's place, and the former
// content goes. From here on 取消 is no longer offered.
bool swapIn(const QString& fresh, const QString& dataFolder, QString& error)
{
    stopIfAsked("LORVANE_BACKUP_STOP_BEFORE_SWAP");
    // The restored folder gets the access rights of the one it replaces.
    if (QFileInfo(dataFolder).isDir())
        QFile::setPermissions(fresh, QFileInfo(dataFolder).permissions());
    QString oldFolder;
    if (!archive::swapFolders(fresh, dataFolder, oldFolder, error))
        return false;
    stopIfAsked("LORVANE_BACKUP_STOP_AFTER_SWAP");
    if (!oldFolder.isEmpty()) {
        QString ignored;
        awaitWork(
            [&] {
                reached(Stage::RemovingFormer);
                platform::removeTree(QFile::encodeName(oldFolder).toStdString());
                return true;
            },
            ignored);
    }
    return true;
}

}  // namespace

Result backup(const QString& givenFolder, const QString& programFolder)
{
    QString error;
    const QString dataFolder = realFolder(givenFolder, error);
    if (dataFolder.isEmpty())
        return backupFailed(error);
    if (!QFileInfo(dataFolder).isDir())
        return backupFailed(QStringLiteral("数据文件夹不存在 %1").arg(dataFolder));
    leftovers::removeAll(dataFolder);
    const QString path = chooseArchive(dataFolder, true);
    if (path.isEmpty())
        return Result{Cancelled, QString()};
    if (isInside(path, dataFolder))
        return backupFailed(QStringLiteral("备份文件不能保存在数据文件夹中，请选择数据文件夹以外的位置"));
    // What a crash of the notebook left in its databases is completed first,
    // so that the archive holds no journal.
    if (!journals::settle(dataFolder, error))
        return backupFailed(error);
    Progress progress;
    progress.onFirstStep = [] { reached(Stage::Packing); };
    ProgressWindow window(QStringLiteral("备份"), QStringLiteral("正在备份…"), QFileInfo(path).fileName(), progress);
    window.show();
    archive::LeftOut leftOut;
    const bool ok = awaitWork(
        [&] {
            return judgeBeforePacking(programFolder, dataFolder, progress, error) &&
                   writeArchiveInPlace(dataFolder, path, error, progress, leftOut);
        },
        error);
    window.finish();
    // A 取消 that came after the archive was complete changes nothing.
    if (!ok && progress.cancelled.load())
        return Result{Cancelled, QString()};
    if (!ok)
        return backupFailed(error);
    // A file of someone else's that the archive could not hold is named.
    return Result{Success,
                  leftOut.count == 0 ? QStringLiteral("备份成功") : QStringLiteral("备份成功。") + leftOut.text()};
}

namespace {

// The restore; `shown` holds its window when it is to stay until the
// notebook is back (see RestoreWindow).
Result restoreShowing(const QString& givenFolder, const QString& programFolder, std::unique_ptr<RestoreWindow>& shown)
{
    QString error;
    const QString dataFolder = realFolder(givenFolder, error);
    if (dataFolder.isEmpty())
        return refused(error + QStringLiteral("。请先找回它指向的文件夹，或删除这个链接后再还原"));
    leftovers::removeAll(dataFolder);

    // Choosing.
    const QString path = chooseArchive(dataFolder, false);
    if (path.isEmpty())
        return Result{Cancelled, QString()};
    if (!QFileInfo(path).isFile())
        return refused(QStringLiteral("找不到备份文件 %1。请重新选择备份文件").arg(path));
    // The data folder is replaced as a whole, the archive with it.
    if (isInside(path, dataFolder))
        return refused(QStringLiteral("备份文件不能位于数据文件夹中，请先把它移到数据文件夹以外"));

    // From the choice to the swap the window shows the work and offers 取消;
    // the extracted copy lies beside the data folder, and goes with any end
    // before the swap, the window still shown.
    auto restoring = std::make_unique<RestoreWindow>(path);
    Progress& progress = restoring->progress;
    ProgressWindow& window = restoring->window;
    progress.onFirstStep = [] { reached(Stage::Unpacking); };
    window.show();
    QTemporaryDir fresh(leftovers::restoreFolderTemplate(dataFolder));
    const auto ending = [&](const Result& result) {
        if (fresh.autoRemove() && QFileInfo(fresh.path()).isDir())
            removeUnpacked(fresh, window);
        if (result.message.isEmpty())
            shown = std::move(restoring);
        return result;
    };
    if (!fresh.isValid())
        return ending(refused(QStringLiteral("无法在 %1 中创建文件夹。请确认这个文件夹可以写入后再还原")
                                  .arg(QFileInfo(dataFolder).absolutePath())));

    // Unpacking and judging, before anything is asked.
    int archived = -1;
    int current = -1;
    const bool ready = awaitWork(
        [&] {
            return unpack(path, fresh.path(), progress, error) &&
                   judge(programFolder, fresh.path(), dataFolder, progress, archived, current, error);
        },
        error);
    if (progress.cancelled.load())
        return ending(Result{Cancelled, QString()});
    if (!ready)
        return ending(refused(error));

    // Asking; 否 ends the run as a cancelled file dialog does.
    if (!confirmRestore(path, archived, current))
        return ending(Result{Cancelled, QString()});

    // Swapping; the notebook is started again by run().
    window.setCancellable(false);
    if (!swapIn(fresh.path(), dataFolder, error)) {
        // A swap that failed has put the notebook back unless it says where
        // the notebook lies now.
        const bool inPlace = QFileInfo(dataFolder).isDir() && QFileInfo(fresh.path()).isDir();
        return ending(inPlace ? refused(error + QStringLiteral("。请关闭正在使用数据文件夹中文件的程序后再还原"))
                              : failure(QStringLiteral("还原失败：%1").arg(error)));
    }
    fresh.setAutoRemove(false);
    return ending(Result{Success, QStringLiteral("还原成功")});
}

}  // namespace

Result restore(const QString& givenFolder, const QString& programFolder)
{
    std::unique_ptr<RestoreWindow> shown;
    return restoreShowing(givenFolder, programFolder, shown);
}

void setStageHook(StageHook hook)
{
    g_stageHook = std::move(hook);
}

int run(const QStringList& arguments, const QString& programFolder)
{
    platform::installQtTranslation(programFolder);
    Result result;
    QString dataFolder;
    bool ran = false;
    std::unique_ptr<RestoreWindow> returning;  // a restore's window, until the notebook is back
    if (arguments.size() < 3 || (arguments.at(1) != QLatin1String("0") && arguments.at(1) != QLatin1String("1"))) {
        result = failure(QStringLiteral("用法：backup 0|1 数据文件夹（0 备份，1 还原）"));
    } else {
        const bool restoring = arguments.at(1) == QLatin1String("1");
        dataFolder = normalFolder(arguments.at(2));
        // Stay out of the data folder: a restore moves it away.
        QDir::setCurrent(QFileInfo(dataFolder).absolutePath());
        QString reason;
        if (!takeInstanceLock(dataFolder, reason)) {
            const QString why = reason.isEmpty() ? QStringLiteral("错题本仍在运行，请关闭后重试") : reason;
            result = restoring
                         ? refused(reason.isEmpty() ? why : why + QStringLiteral("。请确认数据文件夹可以写入后再还原"))
                         : backupFailed(why);
        } else {
            ran = true;
            result = restoring ? restoreShowing(dataFolder, programFolder, returning)
                               : backup(dataFolder, programFolder);
        }
    }

    if (!result.message.isEmpty())
        tell(result.message);
    if (g_lock)
        g_lock->unlock();
    // Back to the notebook, which closed itself for this run, once the lock
    // is free for it. Not when the lock was never taken: the notebook is then
    // still running, or could not take its lock either.
    if (ran && notebook::opensFolder(dataFolder)) {
        reached(Stage::StartingNotebook);
        QString error;
        const bool started = notebook::start(programFolder, dataFolder, error);
        returning.reset();
        if (!started)
            tell(error);
    }
    return result.code;
}

}  // namespace backuptool
