#include "platform/PartFile.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const char* const kPartSuffix = ".part";

// The test seams. Never destroyed: a write left to end on its own may still
// run while the process ends.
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

}  // namespace

const char* partSuffix()
{
    return kPartSuffix;
}

// What was not named the target goes with the object: an unnamed part with
// its descriptor (the system frees a file no name links to once its last
// descriptor closes), a named one is removed.
PartFile::PartFile(const QString& target)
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

PartFile::~PartFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!named_.isEmpty() && !linked_)
        ::unlink(named_.constData());
}

bool PartFile::write(const char* data, qint64 size)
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

bool PartFile::setPermissions(int permissions)
{
    return ::fchmod(fd_, static_cast<mode_t>((permissions & 0777) | 0600)) == 0;
}

bool PartFile::sync()
{
    return fd_ >= 0 && ::fdatasync(fd_) == 0;
}

bool PartFile::name(const QString& target)
{
    if (fd_ < 0 || linked_)
        return false;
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

bool writeWhole(const QString& target, const QByteArray& bytes)
{
    PartFile part(target);
    return part.isOpen() && part.write(bytes.constData(), bytes.size()) && part.sync() && part.name(target);
}

namespace partfile {

void setUnnamedParts(bool allowed)
{
    unnamedParts.store(allowed);
}

void setWriteFault(std::function<bool(qint64, qint64)> fault)
{
    std::lock_guard<std::mutex> lock(writeFault().mutex);
    writeFault().fault = std::move(fault);
}

}  // namespace partfile

}  // namespace platform
