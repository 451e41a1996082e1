#pragma once

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Thumbnails of the library strip's files, made off the GUI thread:
//  - known() gives at once the thumbnail of a file unchanged since it was
//    made (same size, same time of last change): an import that adds pages
//    reads none of the others again;
//  - request() queues the others; they are decoded at thumbnail size
//    (QThumbnail::makeThumbnail) on the pool of runInBackground (ui/
//    AwaitTask.h), on all cores but one (kept for the page the pupil opens),
//    front of the queue first, and each arrives by ready() on the GUI thread
//    as soon as it is made. prioritize() moves the files the pupil can see
//    to the front.
//
//     connect(&cache, &ThumbnailCache::ready, this, &Window::showThumbnail);
//     for (const QString& path : files) {
//         const QImage known = cache.known(path, side);
//         strip->addItem(path, known.isNull() ? placeholder : known);
//         if (known.isNull())
//             missing << path;
//     }
//     cache.request(missing, side);
//
// A file that fails for any reason gives a white square (a FIFO or a device
// is never read: the picture door opens a file as platform::RegularFile
// does). Jobs queued when the cache goes away are dropped; the decodes
// running then end on their own and their results are dropped too. The
// cache's functions are for the GUI thread only; the workers touch their own
// file and picture and the shared queue, and copy the guard of the cache (a
// QPointer set once before any worker runs) to post each thumbnail, which
// reaches the cache on the GUI thread only while it is alive.
class ThumbnailCache : public QObject {
    Q_OBJECT
public:
    explicit ThumbnailCache(QObject* parent = nullptr);
    ~ThumbnailCache() override;

    // The thumbnail of `path` at `side` when one was made and the file has
    // not changed since; null otherwise.
    QImage known(const QString& path, int side) const;
    // Queues the thumbnails of `paths` at `side`, in this order, behind the
    // jobs queued already; a file queued or being read at `side` is not
    // queued twice.
    void request(const QStringList& paths, int side);
    // Moves the queued jobs of `paths` to the front, in this order.
    void prioritize(const QStringList& paths);
    // Drops every queued job (the running ones still deliver).
    void cancel();
    // Jobs queued or running (running: until their thumbnail was delivered).
    int pending() const;
    // The files queued and not taken yet, in the order they will be taken.
    QStringList queued() const;

    // Forgets the thumbnails of every file not in `paths`.
    void retain(const QStringList& paths);
    int size() const { return entries_.size(); }

    // The number of thumbnails decoded side by side: the number of cores
    // less one, at least one.
    static int workerCount();

    // Runs on the worker before each file is read, with its path (empty: no
    // hook). A test counts the reads with it, or holds a read until it lets
    // it go.
    static void setBeforeRead(std::function<void(const QString& path)> hook);

signals:
    // The thumbnail of `path`, made at `side`.
    void ready(const QString& path, int side, const QImage& picture);

private:
    struct Entry {
        qint64 bytes = -1;
        QDateTime modified;
        int side = 0;
        QImage picture;
    };
    struct Queue;

    // On the pool: takes one job and hands the thread back before the next,
    // so that work of a higher priority started meanwhile (the page the
    // pupil opened) goes before the rest of the thumbnails.
    static void drainOne(const std::shared_ptr<Queue>& queue);
    // On the GUI thread: a thumbnail made from the file as it was at
    // (`bytes`, `modified`); `bytes` -1 when it was no file.
    void deliver(const QString& path, int side, qint64 bytes, const QDateTime& modified, const QImage& picture);

    QHash<QString, Entry> entries_;
    std::shared_ptr<Queue> queue_;
};
