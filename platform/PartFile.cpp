#include "platform/PartFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

struct RenameFault {
    std::mutex mutex;
    std::function<int(const QString&)> fault;
};

RenameFault& renameFault()
{
    static RenameFault* seam = new RenameFault;
    return *seam;
}

// The errno the rename seam makes the rename of `target` fail with; 0 for
// none.
int renameRefusal(const QString& target)
{
    std::function<int(const QString&)> fault;
    {
        std::lock_guard<std::mutex> lock(renameFault().mutex);
        fault = renameFault().fault;
    }
    return fault ? fault(target) : 0;
}

struct FolderSyncFault {
    std::mutex mutex;
    std::function<bool(const QString&)> fault;
};

FolderSyncFault& folderSyncFault()
{
    static FolderSyncFault* seam = new FolderSyncFault;
    return *seam;
}

bool folderSyncRefuses(const QString& folder)
{
    std::function<bool(const QString&)> fault;
    {
        std::lock_guard<std::mutex> lock(folderSyncFault().mutex);
        fault = folderSyncFault().fault;
    }
    return fault && !fault(folder);
}

// The named parts this process holds (device and inode), so that a walk for
// the parts killed saves left never takes a live one: a named part is made
// and entered here under the lock, and the walk looks and removes under it
// too. Never destroyed: a walk left to end on its own may still run while
// the process ends.
struct LiveParts {
    std::mutex mutex;
    std::multiset<std::pair<dev_t, ino_t>> held;  // an inode freed may come again
};

LiveParts& liveParts()
{
    static LiveParts* parts = new LiveParts;
    return *parts;
}

std::pair<dev_t, ino_t> identityOf(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return {0, 0};
    return {st.st_dev, st.st_ino};
}

// Flushes the folder of `target`, so that a name just given or changed in
// it is on the disk. A file system that cannot flush a folder (EINVAL) has
// nothing of it to flush.
bool syncFolder(const QString& target)
{
    const QString folder = QFileInfo(target).path();
    if (folderSyncRefuses(folder)) {
        errno = EIO;
        return false;
    }
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    const bool synced = ::fsync(dir) == 0 || errno == EINVAL;
    const int saved = errno;
    ::close(dir);
    errno = saved;
    return synced;
}

// The process's umask, read without changing it (umask() sets it, a race
// with every other thread making files); 022 where the system does not say.
mode_t processUmask()
{
    mode_t mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            if (std::strncmp(line, "Umask:", 6) == 0) {
                mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8)) & 0777;
                break;
            }
        }
        std::fclose(status);
    }
    return mask;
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
    if (fd_ < 0) {
        QByteArray pattern = QFile::encodeName(partPattern(target));
        std::lock_guard<std::mutex> lock(liveParts().mutex);
        fd_ = ::mkostemps(pattern.data(), static_cast<int>(std::strlen(kPartSuffix)), O_CLOEXEC);
        if (fd_ >= 0) {
            named_ = pattern;
            held_ = identityOf(fd_);
            liveParts().held.insert(held_);
        }
    }
    // The mode of every file the program makes, from the start: a part that
    // gets its name is a file like the others (a replace sets the old file's
    // mode instead).
    if (fd_ >= 0)
        ::fchmod(fd_, 0666 & ~processUmask());
}

PartFile::~PartFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!named_.isEmpty() && !linked_)
        ::unlink(named_.constData());
    if (!named_.isEmpty()) {
        std::lock_guard<std::mutex> lock(liveParts().mutex);
        const auto entry = liveParts().held.find(held_);
        if (entry != liveParts().held.end())
            liveParts().held.erase(entry);
    }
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

// A name that stays only once its folder is on the disk: where the folder
// cannot be flushed the name goes again, so false always means nothing
// named.
bool PartFile::name(const QString& target)
{
    if (fd_ < 0 || linked_)
        return false;
    const QByteArray wanted = QFile::encodeName(target);
    if (named_.isEmpty()) {
        const QByteArray handle = "/proc/self/fd/" + QByteArray::number(fd_);
        linked_ = ::linkat(AT_FDCWD, handle.constData(), AT_FDCWD, wanted.constData(), AT_SYMLINK_FOLLOW) == 0;
    } else if (::renameat2(AT_FDCWD, named_.constData(), AT_FDCWD, wanted.constData(), RENAME_NOREPLACE) == 0) {
        linked_ = true;
    } else if (errno == EINVAL || errno == ENOSYS) {
        // A file system without the no-replace rename: a second link, which
        // fails where the target is there, then the part's name goes.
        if (::link(named_.constData(), wanted.constData()) != 0)
            return false;
        ::unlink(named_.constData());
        linked_ = true;
    }
    if (!linked_)
        return false;
    if (syncFolder(target))
        return true;
    const int saved = errno;
    ::unlink(wanted.constData());
    errno = saved;
    return false;
}

bool PartFile::giveHiddenName(const QString& target)
{
    if (!named_.isEmpty())
        return true;
    const QByteArray handle = "/proc/self/fd/" + QByteArray::number(fd_);
    const QString pattern = partPattern(target);
    const int at = pattern.lastIndexOf(QStringLiteral("XXXXXX"));
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // A name another part took already is tried again with other letters.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = pattern;
        for (int i = 0; i < 6; ++i)
            name[at + i] = QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
        const QByteArray hidden = QFile::encodeName(name);
        std::lock_guard<std::mutex> lock(liveParts().mutex);
        if (::linkat(AT_FDCWD, handle.constData(), AT_FDCWD, hidden.constData(), AT_SYMLINK_FOLLOW) == 0) {
            named_ = hidden;
            held_ = identityOf(fd_);
            liveParts().held.insert(held_);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// A rename is the one step that puts a whole file where the old one was:
// a reader sees the old file or the new one, never neither. An unnamed part
// gets a hidden name first, which goes with the object where the rename
// fails.
PartFile::Placed PartFile::replace(const QString& target)
{
    if (fd_ < 0 || linked_)
        return Placed::No;
    const QByteArray wanted = QFile::encodeName(target);
    struct stat old {};
    if (::stat(wanted.constData(), &old) == 0 && ::fchmod(fd_, old.st_mode & 07777) != 0)
        return Placed::No;
    if (!giveHiddenName(target))
        return Placed::No;
    if (const int refusal = renameRefusal(target)) {
        errno = refusal;
        return Placed::No;
    }
    if (::rename(named_.constData(), wanted.constData()) != 0)
        return Placed::No;
    linked_ = true;
    return syncFolder(target) ? Placed::Yes : Placed::Unflushed;
}

bool writeWhole(const QString& target, const QByteArray& bytes)
{
    PartFile part(target);
    return part.isOpen() && part.write(bytes.constData(), bytes.size()) && part.sync() && part.name(target);
}

// errno is kept over the end of the part (its close and unlink).
bool replaceWhole(const QString& target, const QByteArray& bytes)
{
    bool renamed = false;
    int error = 0;
    {
        PartFile part(target);
        renamed = part.isOpen() && part.write(bytes.constData(), bytes.size()) && part.sync() &&
                  part.replace(target) != PartFile::Placed::No;
        error = errno;
    }
    if (!renamed)
        errno = error;
    return renamed;
}

bool isPartName(const QString& fileName)
{
    const QByteArray bytes = fileName.toUtf8();
    return isPartName(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// "." + at least one byte of the target's name + "." + 6 + suffix. The
// letters and the suffix are ASCII, so the bytes of a name and its
// characters give the same answer.
bool isPartName(const char* name, std::size_t size)
{
    const std::size_t suffix = std::strlen(kPartSuffix);
    if (size < 1 + 1 + 1 + 6 + suffix || name[0] != '.' || std::memcmp(name + size - suffix, kPartSuffix, suffix) != 0)
        return false;
    const std::size_t letters = size - suffix - 6;
    if (name[letters - 1] != '.')
        return false;
    for (std::size_t i = letters; i < letters + 6; ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

bool removeLeftPart(int folder, const char* name)
{
    if (!isPartName(name, std::strlen(name)))
        return false;
    std::lock_guard<std::mutex> lock(liveParts().mutex);
    struct stat st {};
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        liveParts().held.count({st.st_dev, st.st_ino}) > 0)
        return false;
    return ::unlinkat(folder, name, 0) == 0;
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

void setRenameFault(std::function<int(const QString&)> fault)
{
    std::lock_guard<std::mutex> lock(renameFault().mutex);
    renameFault().fault = std::move(fault);
}

void setFolderSyncFault(std::function<bool(const QString&)> fault)
{
    std::lock_guard<std::mutex> lock(folderSyncFault().mutex);
    folderSyncFault().fault = std::move(fault);
}

}  // namespace partfile

}  // namespace platform
