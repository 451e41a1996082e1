#include "capture/sources/PieceCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

#include "platform/RegularFile.h"

namespace {

const char* const kPartSuffix = ".part";

// Copies running in this process: their part files are no leftovers.
std::atomic<int> copiesRunning{0};

struct CountedCopy {
    CountedCopy() { ++copiesRunning; }
    ~CountedCopy() { --copiesRunning; }
    CountedCopy(const CountedCopy&) = delete;
    CountedCopy& operator=(const CountedCopy&) = delete;
};

// The test seams. Never destroyed: a copy left to end on its own may still
// write while the process ends.
std::atomic<bool> unnamedParts{true};

struct WriteFault {
    std::mutex mutex;
    std::function<bool(qint64, qint64)> fault;
};

WriteFault& writeFault()
{
    static WriteFault* seam = new WriteFault;
    return *seam;
}

bool faultRefuses(qint64 offset, qint64 bytes)
{
    std::function<bool(qint64, qint64)> fault;
    {
        std::lock_guard<std::mutex> lock(writeFault().mutex);
        fault = writeFault().fault;
    }
    return fault && !fault(offset, bytes);
}

// The name pattern of the part files of `target`'s folder.
QString partPattern(const QString& target)
{
    const QFileInfo info(target);
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX") +
           QString::fromLatin1(kPartSuffix);
}

// The part file of one copy, beside its target: without a name where the
// file system can (O_TMPFILE), else the hidden named one. What was not named
// the target goes with the object: an unnamed part with its descriptor (the
// system frees a file no name links to once its last descriptor closes), a
// named one is removed.
class PartFile {
public:
    explicit PartFile(const QString& target)
    {
        const QByteArray folder = QFile::encodeName(QFileInfo(target).path());
        if (unnamedParts.load())
            fd_ = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd_ >= 0)
            return;
        QByteArray pattern = QFile::encodeName(partPattern(target));
        fd_ = ::mkostemps(pattern.data(), static_cast<int>(std::strlen(kPartSuffix)), O_CLOEXEC);
        if (fd_ >= 0)
            named_ = pattern;
    }
    ~PartFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!named_.isEmpty() && !linked_)
            ::unlink(named_.constData());
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }

    // Appends all of `size` bytes.
    bool write(const char* data, qint64 size)
    {
        while (size > 0) {
            if (faultRefuses(written_, size)) {
                errno = ENOSPC;
                return false;
            }
            const ssize_t n = ::write(fd_, data, static_cast<std::size_t>(size));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            data += n;
            size -= n;
            written_ += n;
        }
        return true;
    }

    bool setPermissions(int permissions) { return ::fchmod(fd_, static_cast<mode_t>((permissions & 0777) | 0600)) == 0; }

    // Gives the part the name `target`, never in place of a file there.
    bool name(const QString& target)
    {
        const QByteArray wanted = QFile::encodeName(target);
        if (named_.isEmpty()) {
            const QByteArray handle = "/proc/self/fd/" + QByteArray::number(fd_);
            linked_ = ::linkat(AT_FDCWD, handle.constData(), AT_FDCWD, wanted.constData(), AT_SYMLINK_FOLLOW) == 0;
            return linked_;
        }
        if (::renameat2(AT_FDCWD, named_.constData(), AT_FDCWD, wanted.constData(), RENAME_NOREPLACE) == 0) {
            linked_ = true;
            return true;
        }
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        // A file system without the no-replace rename: a second link, which
        // fails where the target is there, then the part's name goes.
        if (::link(named_.constData(), wanted.constData()) != 0)
            return false;
        ::unlink(named_.constData());
        linked_ = true;
        return true;
    }

private:
    int fd_ = -1;
    QByteArray named_;  // empty for a part without a name
    bool linked_ = false;
    qint64 written_ = 0;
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
    const QStringList parts = dir.entryList({QStringLiteral(".*") + QString::fromLatin1(kPartSuffix)},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : parts)
        QFile::remove(dir.filePath(name));
}

namespace piececopy {

void setUnnamedParts(bool allowed)
{
    unnamedParts.store(allowed);
}

void setWriteFault(std::function<bool(qint64, qint64)> fault)
{
    std::lock_guard<std::mutex> lock(writeFault().mutex);
    writeFault().fault = std::move(fault);
}

}  // namespace piececopy
