#include "platform/PartFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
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
        fd_ = ::mkostemps(pattern.data(), static_cast<int>(std::strlen(kPartSuffix)), O_CLOEXEC);
        if (fd_ >= 0)
            named_ = pattern;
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
        if (::linkat(AT_FDCWD, handle.constData(), AT_FDCWD, hidden.constData(), AT_SYMLINK_FOLLOW) == 0) {
            named_ = hidden;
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
    // "." + at least one character of the target's name + "." + 6 + suffix.
    static const QString suffix = QString::fromLatin1(kPartSuffix);
    const int letters = fileName.size() - suffix.size() - 6;
    if (!fileName.startsWith(QLatin1Char('.')) || !fileName.endsWith(suffix) || letters < 3 ||
        fileName.at(letters - 1) != QLatin1Char('.'))
        return false;
    for (int i = letters; i < letters + 6; ++i) {
        const QChar c = fileName.at(i);
        if (c.unicode() > 0x7f || !c.isLetterOrNumber())
            return false;
    }
    return true;
}

namespace {

// The names of `folder`, one call each, until the budget (names looked at,
// shared by the whole walk) runs out; "." and ".." are not given. No name is
// held beyond its call: the walk's memory is one name, whatever the folder
// holds.
template <typename Call>
void eachName(const QByteArray& folder, int& budget, Call call)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (budget > 0) {
        const dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        --budget;
        call(QByteArray(entry->d_name));
    }
    ::closedir(dir);
}

bool isFolder(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

int removeLeftParts(const QString& itemRoot, int maxEntries)
{
    int removed = 0;
    int budget = maxEntries;
    const QByteArray root = QFile::encodeName(itemRoot);
    eachName(root, budget, [&](const QByteArray& user) {
        const QByteArray userFolder = root + '/' + user;
        if (!isFolder(userFolder))
            return;
        eachName(userFolder, budget, [&](const QByteArray& question) {
            const QByteArray questionFolder = userFolder + '/' + question;
            if (!isFolder(questionFolder))
                return;
            eachName(questionFolder, budget, [&](const QByteArray& name) {
                const QByteArray path = questionFolder + '/' + name;
                if (isPartName(QFile::decodeName(name)) && isRegularFile(path) && ::unlink(path.constData()) == 0)
                    ++removed;
            });
        });
    });
    return removed;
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
