/*
 * Keeps a shared WorkAhead queue that runs one check per index on worker threads, started at
 * construction; the file-list constructor maps index i to files[i] and delegates to the indexed
 * one. Callers wait in slices with ready, then take results in order. stop cancels the queue and
 * hands it to a left-work thread when checks still run.
 */
#include "capture/sources/PictureChecks.h"

#include <QThread>

#include <algorithm>

#include "capture/sources/LeftWork.h"

PictureChecks::PictureChecks(const QStringList& files, Check check, QString failure, int workers)
    : PictureChecks(
          files.size(), [files, check = std::move(check)](int i) { return check(files.at(i)); }, std::move(failure),
          workers)
{
}

// A negative count is clamped to zero, so no check runs.
PictureChecks::PictureChecks(int count, IndexedCheck check, QString failure, int workers)
    : work_(std::make_shared<WorkAhead<QString>>(
          static_cast<std::size_t>(std::max(0, count)),
          [check = std::move(check)](std::size_t i) { return check(static_cast<int>(i)); }, std::move(failure)))
{
    work_->start(workers > 0 ? workers : QThread::idealThreadCount());
}

PictureChecks::~PictureChecks()
{
    stop();
}

QString PictureChecks::result(int i)
{
    return work_->take(static_cast<std::size_t>(i));
}

bool PictureChecks::ready(int i, std::chrono::milliseconds slice)
{
    return work_->ready(static_cast<std::size_t>(i), slice);
}

void PictureChecks::stop()
{
    // stop may run twice, once directly and once from the destructor; the emptied pointer makes
    // the second call return here.
    if (!work_)
        return;
    work_->cancel();
    // A zero wait only asks and never blocks, so when no check is running the queue is freed right
    // here.
    if (work_->idle(std::chrono::milliseconds(0))) {
        work_.reset();
        return;
    }
    // The workers are joined where the object goes: on a thread of its own.
    leftwork::start([work = std::move(work_)]() mutable { work.reset(); });
}
