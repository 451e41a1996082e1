#pragma once

#include <QString>
#include <QtGlobal>

namespace platform {

// A file someone else named (a picture, a page to import), opened for
// reading the one safe way: the name is looked at first, and a name that is
// no regular file (a FIFO, a device, a folder) is never opened; then it is
// opened without blocking, so a name swapped for a FIFO meanwhile cannot
// hang the open, and the open file is looked at again (fstat on the
// descriptor): refused unless it is a regular file. Every read after that
// goes through this descriptor, never through the name again, so what is
// read is the file that was looked at. Closed when the object goes. Safe on
// any thread; reads that move the file's offset (the picture door's) run one
// at a time, reads at an offset (pread) on any number of threads at once.
class RegularFile {
public:
    enum class Refusal {
        None,        // open
        Missing,     // no such name (ENOENT, ENOTDIR)
        NotRegular,  // a FIFO, a device, a folder, ... or it could not be opened
    };

    RegularFile() = default;
    explicit RegularFile(const QString& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    Refusal refusal() const { return refusal_; }
    // -1 when not open.
    int descriptor() const { return fd_; }
    // The size and the permission bits (st_mode & 07777) the open file had.
    qint64 size() const { return size_; }
    int permissions() const { return permissions_; }

private:
    int fd_ = -1;
    Refusal refusal_ = Refusal::Missing;
    qint64 size_ = 0;
    int permissions_ = 0;
};

}  // namespace platform
