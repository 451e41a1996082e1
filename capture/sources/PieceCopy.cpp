#include "capture/sources/PieceCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <memory>
#include <new>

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

// The name pattern of the part files of `target`'s folder.
QString partPattern(const QString& target)
{
    const QFileInfo info(target);
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX") +
           QString::fromLatin1(kPartSuffix);
}

// Writes all of `size` bytes.
bool writeAll(QFile& out, const char* data, qint64 size)
{
    while (size > 0) {
        const qint64 n = out.write(data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Copies the pieces from `in` to `out` until the end of `in` or `stop`.
CopyEnd copyPieces(QFile& in, QFile& out, const std::atomic<bool>& stop, const std::function<void(qint64)>& written)
{
    std::unique_ptr<char[]> piece(new (std::nothrow) char[static_cast<std::size_t>(kCopyPiece)]);
    if (!piece)
        return CopyEnd::Failed;
    qint64 total = 0;
    for (;;) {
        if (stop.load())
            return CopyEnd::Stopped;
        const qint64 n = in.read(piece.get(), kCopyPiece);
        if (n < 0)
            return CopyEnd::Failed;
        if (n == 0)
            return CopyEnd::Copied;
        if (!writeAll(out, piece.get(), n))
            return CopyEnd::Failed;
        total += n;
        if (written)
            written(total);
    }
}

}  // namespace

CopyEnd copyInPieces(const QString& source, const QString& target, const std::atomic<bool>& stop,
                     const std::function<void(qint64)>& written)
{
    const CountedCopy counted;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return CopyEnd::Failed;
    QTemporaryFile out(partPattern(target));
    out.setAutoRemove(false);  // removed here, or renamed to the target
    if (!out.open())
        return CopyEnd::Failed;
    CopyEnd end = CopyEnd::Failed;
    try {
        end = copyPieces(in, out, stop, written);
    } catch (...) {
        end = CopyEnd::Failed;  // a throwing `written`: the copy is not whole
    }
    // The last piece may still sit in the file's buffer: a write that fails
    // there (a full disk) must fail the copy, not go unseen at the close.
    if (end == CopyEnd::Copied && !out.flush())
        end = CopyEnd::Failed;
    // As QFile::copy: the copy takes the source's permissions (a part file
    // is made for the owner only).
    if (end == CopyEnd::Copied &&
        !out.setPermissions(in.permissions() | QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        end = CopyEnd::Failed;
    // Named at last: the rename (or, for a part the system keeps without a
    // name, the link) fails rather than replace an existing target.
    if (end == CopyEnd::Copied && !out.rename(target))
        end = CopyEnd::Failed;
    if (end != CopyEnd::Copied) {
        out.close();   // a part without a name is gone with it
        out.remove();  // and one with a name now
    }
    return end;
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
