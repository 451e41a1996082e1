#include "capture/window/ThumbnailCache.h"

#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "capture/common/ReadHook.h"
#include "transfer/QThumbnail.h"
#include "ui/AwaitTask.h"

namespace {

struct Job {
    QString path;
    int side = 0;
};

ReadHook& beforeRead()
{
    static ReadHook hook;
    return hook;
}

QImage whiteSquare(int side)
{
    QImage canvas(side, side, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    return canvas;
}

// The thumbnail of one file, on a worker; never throws.
QImage decode(const Job& job)
{
    QImage picture;
    try {
        beforeRead().announce(job.path);
        picture = QThumbnail::makeThumbnail(job.path, job.side);
    } catch (...) {
        picture = QImage();
    }
    return picture.isNull() ? whiteSquare(job.side) : picture;
}

}  // namespace

// Shared by the cache and the pool tasks that drain it, so that it outlives
// a cache closed while a decode runs.
struct ThumbnailCache::Queue {
    std::mutex mutex;
    std::deque<Job> jobs;
    int chains = 0;           // task chains draining the queue
    std::vector<Job> taken;   // jobs taken off the queue, not yet delivered
    // The cache. Set on the GUI thread before any worker runs and never
    // assigned again: the workers copy it (postWhileAlive), which only
    // reads it; it is dereferenced on the GUI thread only.
    QPointer<QObject> owner;
};

int ThumbnailCache::workerCount()
{
    // One thread of the pool stays for the page the pupil opens.
    return std::max(1, QThread::idealThreadCount() - 1);
}

void ThumbnailCache::setBeforeRead(std::function<void(const QString&)> hook)
{
    beforeRead().set(std::move(hook));
}

ThumbnailCache::ThumbnailCache(QObject* parent) : QObject(parent), queue_(std::make_shared<Queue>())
{
    queue_->owner = this;
}

ThumbnailCache::~ThumbnailCache()
{
    cancel();
}

QImage ThumbnailCache::known(const QString& path, int side) const
{
    const auto found = entries_.constFind(path);
    if (found == entries_.constEnd() || found->side != side)
        return QImage();
    const QFileInfo info(path);
    if (!info.isFile() || found->bytes != info.size() || found->modified != info.lastModified())
        return QImage();
    return found->picture;
}

void ThumbnailCache::request(const QStringList& paths, int side)
{
    int start = 0;
    {
        std::lock_guard<std::mutex> lock(queue_->mutex);
        for (const QString& path : paths) {
            const auto same = [&](const Job& job) { return job.path == path && job.side == side; };
            const bool asked = std::any_of(queue_->jobs.begin(), queue_->jobs.end(), same) ||
                               std::any_of(queue_->taken.begin(), queue_->taken.end(), same);
            if (!asked)
                queue_->jobs.push_back(Job{path, side});
        }
        const int wanted = std::min(workerCount(), static_cast<int>(queue_->jobs.size()));
        start = std::max(0, wanted - queue_->chains);
        queue_->chains += start;
    }
    for (int i = 0; i < start; ++i) {
        std::shared_ptr<Queue> queue = queue_;
        startInBackground([queue] { drainOne(queue); }, 0);
    }
}

void ThumbnailCache::prioritize(const QStringList& paths)
{
    std::lock_guard<std::mutex> lock(queue_->mutex);
    std::deque<Job>& jobs = queue_->jobs;
    // From the last to the first, each to the front: they end up in order.
    for (int i = paths.size() - 1; i >= 0; --i) {
        const auto found = std::find_if(jobs.begin(), jobs.end(),
                                        [&](const Job& job) { return job.path == paths.at(i); });
        if (found == jobs.end())
            continue;
        Job job = *found;
        jobs.erase(found);
        jobs.push_front(std::move(job));
    }
}

void ThumbnailCache::cancel()
{
    std::lock_guard<std::mutex> lock(queue_->mutex);
    queue_->jobs.clear();
}

int ThumbnailCache::pending() const
{
    std::lock_guard<std::mutex> lock(queue_->mutex);
    return static_cast<int>(queue_->jobs.size() + queue_->taken.size());
}

QStringList ThumbnailCache::queued() const
{
    std::lock_guard<std::mutex> lock(queue_->mutex);
    QStringList paths;
    for (const Job& job : queue_->jobs)
        paths << job.path;
    return paths;
}

void ThumbnailCache::deliver(const QString& path, int side, qint64 bytes, const QDateTime& modified,
                             const QImage& picture)
{
    if (bytes >= 0)
        entries_.insert(path, Entry{bytes, modified, side, picture});
    emit ready(path, side, picture);
}

void ThumbnailCache::retain(const QStringList& paths)
{
    const QSet<QString> keep(paths.begin(), paths.end());
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (keep.contains(it.key()))
            ++it;
        else
            it = entries_.erase(it);
    }
}

void ThumbnailCache::drainOne(const std::shared_ptr<Queue>& queue)
{
    Job job;
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        if (queue->jobs.empty()) {
            --queue->chains;
            return;
        }
        job = std::move(queue->jobs.front());
        queue->jobs.pop_front();
        queue->taken.push_back(job);
    }
    // The file as it was before the read: a file changed during the read is
    // read again next time.
    const QFileInfo info(job.path);
    const qint64 bytes = info.isFile() ? info.size() : -1;
    const QDateTime modified = info.isFile() ? info.lastModified() : QDateTime();
    const QImage picture = decode(job);
    postWhileAlive(queue->owner, [queue, job, bytes, modified, picture] {
        {
            std::lock_guard<std::mutex> lock(queue->mutex);
            const auto same = [&](const Job& other) { return other.path == job.path && other.side == job.side; };
            const auto found = std::find_if(queue->taken.begin(), queue->taken.end(), same);
            if (found != queue->taken.end())
                queue->taken.erase(found);
        }
        auto* cache = static_cast<ThumbnailCache*>(queue->owner.data());
        cache->deliver(job.path, job.side, bytes, modified, picture);
    });
    startInBackground([queue] { drainOne(queue); }, 0);
}
