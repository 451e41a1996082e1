/*
 * Opens a named file read-only only when both the name and the opened descriptor are regular
 * files, and records why not otherwise; the descriptor is closed when the object is destroyed.
 */
#include "platform/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

RegularFile::Refusal refusalOf(int error)
{
    // ENOENT and ENOTDIR mean the name does not exist; any other errno, such as EACCES, counts as
    // not regular.
    return error == ENOENT || error == ENOTDIR ? RegularFile::Refusal::Missing : RegularFile::Refusal::NotRegular;
}

}  // namespace

RegularFile::RegularFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat named {};
    if (path.isEmpty() || ::stat(native.constData(), &named) != 0) {
        refusal_ = path.isEmpty() ? Refusal::Missing : refusalOf(errno);
        return;
    }
    if (!S_ISREG(named.st_mode)) {
        refusal_ = Refusal::NotRegular;  // never opened
        return;
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        refusal_ = refusalOf(errno);
        return;
    }
    struct stat held {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
        ::close(fd);
        refusal_ = Refusal::NotRegular;
        return;
    }
    fd_ = fd;
    refusal_ = Refusal::None;
    size_ = static_cast<qint64>(held.st_size);
    // Masks off the file type bits, keeping the permission bits together with setuid, setgid and
    // sticky.
    permissions_ = static_cast<int>(held.st_mode & 07777);
}

RegularFile::~RegularFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

}  // namespace platform
