#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <sys/types.h>
#include <utility>

// A file written whole or not at all, never in place of another: its bytes
// go to a part file beside the target, which is flushed to the disk and then
// given the target's name where no file of that name exists (name), or put
// in place of the file there in one rename (replace), so a reader that sees
// the name sees the whole file, also after a power cut. Either way the
// folder is flushed to the disk after the naming; where that fails a new
// name is taken back, while a rename stands (see Placed). Where the file
// system can (O_TMPFILE) the part has no name while it is written, so a
// write cut short, even by the end of the process, leaves nothing; a replace
// gives it the hidden name "<folder>/.<target name>.XXXXXX.part" just before
// its rename. Elsewhere the part has that name from the start. A named part
// is removed when it goes unnamed; one that a kill or a power cut left (in
// the moment before a replace's rename, or anywhere in a save without
// O_TMPFILE) is removed by the walk the program's next start begins in the
// background once its window shows (platform/LeftPartWalk.h), which never
// takes a part a PartFile of this process holds.
// The target's folder must exist: none is made. A new file gets the mode
// every file the program makes gets (0666 less the process's umask); a
// replacing one keeps the mode of the file it replaces.
//
//     platform::PartFile part(target);
//     if (!part.isOpen() || !part.write(bytes.constData(), bytes.size()) || !part.sync() || !part.name(target))
//         ... nothing named; the part goes with the object
//
// One object per thread; safe on any thread.
namespace platform {

class PartFile {
public:
    explicit PartFile(const QString& target);
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // Appends all of `size` bytes.
    bool write(const char* data, qint64 size);
    // Readable and writable by the owner whatever `permissions` says.
    bool setPermissions(int permissions);
    // Flushes the bytes to the disk: before the part is named.
    bool sync();
    // Gives the part the name `target`, never in place of a file there
    // (false then, errno EEXIST). Only once.
    bool name(const QString& target);
    // What a replace did. A rename that happened is done whatever the
    // folder's flush after it says: the new file holds the name and the old
    // one is gone, though a power cut before the folder reaches the disk may
    // still bring the old one back.
    enum class Placed {
        No,         // the old file as it was (errno says why)
        Unflushed,  // renamed; the folder's flush failed (errno says why)
        Yes,        // renamed and the folder flushed
    };
    // Puts the part in place of the file `target` in one rename (the target
    // may be missing: then as name). Only once.
    Placed replace(const QString& target);

private:
    // The part under a name of its own in the target's folder (a named part
    // has one already).
    bool giveHiddenName(const QString& target);

    int fd_ = -1;
    QByteArray named_;  // empty for a part without a name
    // The named part's device and inode, entered among the live parts that
    // removeLeftPart leaves alone.
    std::pair<dev_t, ino_t> held_{0, 0};
    bool linked_ = false;
    qint64 written_ = 0;
};

// Writes `bytes` as the file `target` through a PartFile: synced, then
// named where no file of that name exists. False, nothing named, otherwise.
bool writeWhole(const QString& target, const QByteArray& bytes);

// Writes `bytes` as the file `target` through a PartFile, in place of the
// file there: synced, then renamed over it. True once the rename happened
// (also where the folder's flush after it failed: see PartFile::Placed).
// False, the old file untouched, when the bytes could not be written or
// renamed; errno then says why.
bool replaceWhole(const QString& target, const QByteArray& bytes);

// Whether `fileName` (a name without folder) is one this program gives a
// named part: ".<target name>.XXXXXX.part", the X ASCII letters or digits.
// The one test of a part's name: the backup leaves out what it matches.
bool isPartName(const QString& fileName);
// The same for a name as the file system holds it (`size` bytes, in any
// encoding).
bool isPartName(const char* name, std::size_t size);

// Removes the entry `name` of the folder open as `folder` (a descriptor)
// where it is a part a save cut short left: a regular file, no link (none is
// followed), whose name isPartName and that no PartFile of this process
// holds. True when it was removed. Safe on any thread, at any time: a part
// being written stays.
bool removeLeftPart(int folder, const char* name);

// The suffix of the named part files (".part").
const char* partSuffix();

// Test seams of the part files; they hold for every part from the call on.
namespace partfile {

// False: every part file is the hidden named one, as on a file system
// without O_TMPFILE. True (the default): unnamed where the system can.
void setUnnamedParts(bool allowed);

// Asked before each write to a part file, with the offset and the bytes of
// the write: false makes that write fail as on a full disk (ENOSPC). Empty
// (the default): every write goes to the system.
void setWriteFault(std::function<bool(qint64 offset, qint64 bytes)> fault);

// Asked before the rename that puts a part in place of `target`
// (PartFile::replace): 0 lets it go to the system, any other value makes it
// fail with that errno (as EIO, EROFS, ENOSPC would). Empty (the default):
// every rename goes to the system.
void setRenameFault(std::function<int(const QString& target)> fault);

// Asked before the folder of a part just named (or put in place) is flushed,
// with the folder's path: false makes that flush fail as on a disk error
// (EIO). Empty (the default): every flush goes to the system.
void setFolderSyncFault(std::function<bool(const QString& folder)> fault);

}  // namespace partfile

}  // namespace platform
