#include "capture/sources/LibraryImport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "capture/sources/FileProgress.h"
#include "capture/sources/LeftWork.h"
#include "capture/sources/PictureChecks.h"
#include "capture/sources/PieceCopy.h"
#include "core/Settings.h"
#include "platform/PictureFile.h"
#include "platform/RegularFile.h"
#include "ui/AwaitTask.h"

namespace libraryimport {

namespace {

const char* const kIndexKey = "import_index";

// Base name up to the first dot, as a number; `ok` false when it is none.
int numberOf(const QString& fileName, bool* ok)
{
    const int dot = fileName.indexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? fileName : fileName.left(dot);
    bool converted = false;
    const int value = base.toInt(&converted);
    if (ok)
        *ok = converted;
    return converted ? value : 0;
}

// The numbers already used by pages of `folder`.
QSet<int> takenNumbers(const QDir& folder)
{
    QSet<int> taken;
    const QStringList names = folder.entryList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        bool ok = false;
        const int n = numberOf(name, &ok);
        if (ok)
            taken.insert(n);
    }
    return taken;
}

QString targetName(int number, const QString& source)
{
    const QString suffix = QFileInfo(source).suffix();
    return suffix.isEmpty() ? QString::number(number) : QStringLiteral("%1.%2").arg(number).arg(suffix);
}

// The suffixes the library lists, lower case.
bool listedSuffix(const QString& file)
{
    static const QSet<QString> listed{QStringLiteral("bmp"), QStringLiteral("png"), QStringLiteral("jpeg"),
                                      QStringLiteral("jpg")};
    return listed.contains(QFileInfo(file).suffix().toLower());
}

bool listedFormat(const QByteArray& format)
{
    return format == "png" || format == "jpeg" || format == "bmp";
}

}  // namespace

namespace {

// Why the file `name`, opened as `file`, may not enter the library.
QString reasonOf(const QString& name, const platform::RegularFile& file)
{
    if (!file.isOpen())
        return QStringLiteral("不是文件");
    if (!listedSuffix(name))
        return QStringLiteral("不是支持的图片类型");
    platform::PictureHeader header;
    const platform::PictureVerdict verdict = platform::verifyPicture(file, &header);
    if (verdict == platform::PictureVerdict::TooLarge)
        return QStringLiteral("图片尺寸过大（%1×%2 像素）").arg(header.size.width()).arg(header.size.height());
    if (verdict != platform::PictureVerdict::Ok || !listedFormat(header.format))
        return QStringLiteral("不是图片或已损坏");
    return QString();
}

}  // namespace

QString refusalReason(const QString& file)
{
    const platform::RegularFile opened(file);
    return reasonOf(file, opened);
}

QString refusedMessage(const QStringList& refused)
{
    if (refused.isEmpty())
        return QString();
    return QStringLiteral("以下文件不是可导入的图片，未导入：\n") + refused.join(QLatin1Char('\n'));
}

QString libraryFolder()
{
    return QStringLiteral("documents");
}

int pageNumberOf(const QString& fileName)
{
    return numberOf(fileName, nullptr);
}

namespace {

// How many sources an import holds open ahead of the one it is at.
constexpr int kOpenAhead = 32;

// The sources of an import, each opened on the worker that checks it and
// held open until the import is done with it, so the copy reads the very
// file that was checked, never its name again. At most kOpenAhead files are
// open ahead of the one the import is at (a process may hold few
// descriptors); a check waits for its turn.
class OpenSources {
public:
    explicit OpenSources(int count) : files_(static_cast<std::size_t>(count)) {}

    // Worker: waits until file `i` may be opened; false once closed.
    bool awaitTurn(int i)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        turn_.wait(lock, [&] { return closed_ || i < at_ + kOpenAhead; });
        return !closed_;
    }
    void put(int i, std::shared_ptr<const platform::RegularFile> file)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!closed_)
            files_[static_cast<std::size_t>(i)] = std::move(file);
    }
    // The import, once file `i` is checked: that file, and the next may open.
    std::shared_ptr<const platform::RegularFile> take(int i)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        at_ = i + 1;
        turn_.notify_all();
        return std::move(files_[static_cast<std::size_t>(i)]);
    }
    // No file opens any more; those held close (a check running keeps its own).
    void close()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        files_.clear();
        turn_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable turn_;
    std::vector<std::shared_ptr<const platform::RegularFile>> files_;
    int at_ = 0;
    bool closed_ = false;
};

// The check of source `i`, on a worker: the file opened (RegularFile) and
// held for its copy, then judged by `check` (by its name) or by the door
// (reading the file opened).
QString checkSource(const QStringList& files, int i, OpenSources& sources,
                    const std::function<QString(const QString&)>& check)
{
    if (!sources.awaitTurn(i))
        return QStringLiteral("不是图片或已损坏");  // never seen: the import was cancelled
    auto file = std::make_shared<const platform::RegularFile>(files.at(i));
    sources.put(i, file);
    if (!file->isOpen())
        return QStringLiteral("不是文件");
    return check ? check(files.at(i)) : reasonOf(files.at(i), *file);
}

// One copy on a thread of its own (LeftWork.h), which the import may stop
// waiting for: shared by the two.
class RunningCopy {
public:
    CopyStop stop;
    std::atomic<qint64> written{0};

    void end(CopyEnd end)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        end_ = end;
        ended_ = true;
        changed_.notify_all();
    }
    // Whether it has ended, after waiting at most `slice`.
    bool wait(std::chrono::milliseconds slice)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, slice, [this] { return ended_; });
    }
    CopyEnd result()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return end_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ended_ = false;
    CopyEnd end_ = CopyEnd::Failed;
};

// The bar's place `written` bytes into a file of `size` bytes, whose steps
// begin at `first`: short of the file's last step until the copy ends.
int barValue(int first, qint64 written, qint64 size)
{
    if (size <= 0)
        return first;
    const qint64 step = written * kImportSteps / size;
    return first + static_cast<int>(std::min<qint64>(std::max<qint64>(step, 0), kImportSteps - 1));
}

// Copies `source` to `target` (never over an existing file, see
// copyInPieces) on a thread of its own while the window paints and
// `progress` moves with the bytes from `first`. A press of its 取消 gives
// the window back at once whatever the copy is blocked in (a read that
// stalls): the copy stops after the piece under way, or whenever its read
// returns, and removes its part file on its own; Stopped. Only a copy that
// was naming its target already is waited for (the rename in the library's
// own folder), and then counts as it ended.
CopyEnd copyUnlessCancelled(QProgressDialog& progress, const std::shared_ptr<const platform::RegularFile>& source,
                            const QString& target, const ImportChecks& plan, int first)
{
    auto copy = std::make_shared<RunningCopy>();
    CopyWatch watch;
    watch.reading = plan.reading;
    watch.written = [copy, told = plan.copying](qint64 written) {
        copy->written.store(written);
        if (told)
            told(written);
    };
    leftwork::start([copy, source, target, watch] { copy->end(copyInPieces(*source, target, copy->stop, watch)); });
    const qint64 size = source->size();
    const bool waited = awaitUnlessCancelled(progress, [&](std::chrono::milliseconds slice) {
        if (copy->wait(slice))
            return true;
        const int value = barValue(first, copy->written.load(), size);
        if (value != progress.value() && !progress.wasCanceled())
            progress.setValue(value);
        return false;
    });
    if (!waited && copy->stop.stop())
        return CopyEnd::Stopped;
    if (!waited) {
        awaitTask(
            [&] {
                while (!copy->wait(std::chrono::seconds(1))) {
                }
            },
            BusyDialog::Hidden);
    }
    return copy->result();
}

}  // namespace

QStringList copyIntoLibrary(const QStringList& files, const QString& folder, QStringList* refused,
                            const ImportChecks& plan)
{
    QStringList copied;
    if (files.isEmpty())
        return copied;
    QDir().mkpath(folder);
    removeLeftoverParts(folder);
    const QDir dir(folder);
    QSet<int> taken = takenNumbers(dir);

    int number = std::max(1, getIniValue<int>(QString::fromLatin1(kIndexKey), 1));
    // Each file is opened and decoded to check it; the checks run ahead on
    // the cores.
    auto sources = std::make_shared<OpenSources>(files.size());
    PictureChecks checks(
        files.size(),
        [files, sources, check = plan.check](int i) { return checkSource(files, i, *sources, check); },
        QStringLiteral("不是图片或已损坏"), plan.workers);
    auto progress = makeFileProgress(QStringLiteral("导入图片"), files.size() * kImportSteps, FileCancel::Offered);
    for (int i = 0; i < files.size(); ++i) {
        if (!awaitUnlessCancelled(*progress, [&](std::chrono::milliseconds slice) { return checks.ready(i, slice); }))
            break;  // 取消: this file and the rest are left where they are
        while (taken.contains(number))
            ++number;
        const QString target = folder + QLatin1Char('/') + targetName(number, files.at(i));
        const QString reason = checks.result(i);
        const std::shared_ptr<const platform::RegularFile> source = sources->take(i);
        if (!reason.isEmpty() || !source || !source->isOpen()) {
            if (refused)
                refused->append(QStringLiteral("%1（%2）")
                                    .arg(QFileInfo(files.at(i)).fileName(),
                                         reason.isEmpty() ? QStringLiteral("不是文件") : reason));
        } else {
            const CopyEnd end = copyUnlessCancelled(*progress, source, target, plan, i * kImportSteps);
            if (end == CopyEnd::Stopped)
                break;  // 取消 during the copy: nothing of it is left, and it takes no number
            if (end == CopyEnd::Copied)
                copied.append(target);
        }
        taken.insert(number);
        ++number;
        if (!progress->wasCanceled())  // pressed as the copy ended: the next file stops
            progress->setValue((i + 1) * kImportSteps);
    }
    // After 取消 no check starts any more, and those running (a read may
    // stall) are left to end on their own.
    sources->close();
    checks.stop();
    setIniValue(QString::fromLatin1(kIndexKey), number);
    return copied;
}

bool listImages(const QString& folder, QStringList& out)
{
    const QDir dir(folder);
    if (!dir.exists())
        return false;
    // Name filters are matched without regard to case unless QDir::CaseSensitive
    // is asked for, so photo.JPG is listed like photo.jpg.
    const QStringList names = dir.entryList(
        {QStringLiteral("*.bmp"), QStringLiteral("*.png"), QStringLiteral("*.jpeg"), QStringLiteral("*.jpg")},
        QDir::Files | QDir::NoDotAndDotDot);
    std::vector<std::pair<int, QString>> keyed;
    keyed.reserve(static_cast<size_t>(names.size()));
    for (const QString& name : names)
        keyed.emplace_back(pageNumberOf(name), name);
    std::sort(keyed.begin(), keyed.end());
    out.clear();
    for (const auto& entry : keyed)
        out.append(folder + QLatin1Char('/') + entry.second);
    return true;
}

}  // namespace libraryimport
