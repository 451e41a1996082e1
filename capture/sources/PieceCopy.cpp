#include "capture/sources/PieceCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/PartFile.h"
#include "platform/RegularFile.h"

namespace {

using platform::PartFile;

// Copies running in this process: their part files are no leftovers.
std::atomic<int> copiesRunning{0};

struct CountedCopy {
    CountedCopy() { ++copiesRunning; }
    ~CountedCopy() { --copiesRunning; }
    CountedCopy(const CountedCopy&) = delete;
    CountedCopy& operator=(const CountedCopy&) = delete;
};

// Reads up to `size` bytes at `offset`; -1 on a failure.
qint64 readAt(int fd, char* data, qint64 size, qint64 offset)
{
    for (;;) {
        const ssize_t n = ::pread(fd, data, static_cast<std::size_t>(size), static_cast<off_t>(offset));
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

// Copies the pieces from `in` to `out` until the end of `in` or a stop.
CopyEnd copyPieces(int in, PartFile& out, const CopyStop& stop, const CopyWatch& watch)
{
    std::unique_ptr<char[]> piece(new (std::nothrow) char[static_cast<std::size_t>(kCopyPiece)]);
    if (!piece)
        return CopyEnd::Failed;
    qint64 total = 0;
    for (;;) {
        if (stop.stopped())
            return CopyEnd::Stopped;
        if (watch.reading)
            watch.reading(total);
        const qint64 n = readAt(in, piece.get(), kCopyPiece, total);
        if (n < 0)
            return CopyEnd::Failed;
        if (n == 0)
            return CopyEnd::Copied;
        if (!out.write(piece.get(), n))
            return CopyEnd::Failed;
        total += n;
        if (watch.written)
            watch.written(total);
    }
}

}  // namespace

bool CopyStop::stop()
{
    int expected = Running;
    return state_.compare_exchange_strong(expected, Stopping) || expected == Stopping;
}

bool CopyStop::stopped() const
{
    return state_.load() == Stopping;
}

bool CopyStop::beginNaming()
{
    int expected = Running;
    return state_.compare_exchange_strong(expected, Naming);
}

CopyEnd copyInPieces(const platform::RegularFile& source, const QString& target, CopyStop& stop,
                     const CopyWatch& watch)
{
    const CountedCopy counted;
    if (!source.isOpen())
        return CopyEnd::Failed;
    PartFile part(target);
    if (!part.isOpen())
        return CopyEnd::Failed;
    CopyEnd end = CopyEnd::Failed;
    try {
        end = copyPieces(source.descriptor(), part, stop, watch);
    } catch (...) {
        end = CopyEnd::Failed;  // a throwing hook: the copy is not whole
    }
    // As QFile::copy: the copy takes the source's permissions.
    if (end == CopyEnd::Copied && !part.setPermissions(source.permissions()))
        end = CopyEnd::Failed;
    // On the disk before it has its name: whole after a power cut too.
    if (end == CopyEnd::Copied && !part.sync())
        end = CopyEnd::Failed;
    if (end == CopyEnd::Copied && !stop.beginNaming())
        end = CopyEnd::Stopped;  // stopped after the last piece: never named
    if (end == CopyEnd::Copied && !part.name(target))
        end = CopyEnd::Failed;
    return end;  // a part not named goes with `part`
}

CopyEnd copyInPieces(const QString& source, const QString& target, CopyStop& stop, const CopyWatch& watch)
{
    const platform::RegularFile file(source);
    return copyInPieces(file, target, stop, watch);
}

void removeLeftoverParts(const QString& folder)
{
    if (copiesRunning.load() > 0)
        return;  // a part file there may be one being written
    const QDir dir(folder);
    const QStringList parts = dir.entryList({QStringLiteral(".*") + QString::fromLatin1(platform::partSuffix())},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : parts)
        QFile::remove(dir.filePath(name));
}

namespace piececopy {

void setUnnamedParts(bool allowed)
{
    platform::partfile::setUnnamedParts(allowed);
}

void setWriteFault(std::function<bool(qint64, qint64)> fault)
{
    platform::partfile::setWriteFault(std::move(fault));
}

}  // namespace piececopy
