#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>

namespace platform {
class RegularFile;
}

// How a copy in pieces ended.
enum class CopyEnd { Copied, Stopped, Failed };

// The bytes of one piece: a copy looks at its stop at least this often.
constexpr qint64 kCopyPiece = qint64(4) << 20;

// The one switch between a copy and whoever may stop it, on any thread. Once
// the copy has begun to name its target a stop comes too late, and once
// stopped the copy never names it; stop() says which, so whoever stops a copy
// knows at once, without waiting for it, whether its target will appear.
class CopyStop {
public:
    // Asks the copy to stop. True when it will not name its target (it ends
    // Stopped or Failed and removes its part file, whenever it gets to it);
    // false when it had begun to name it (its end tells whether it did).
    bool stop();
    // Whether stop() was called.
    bool stopped() const;
    // For the copy, its part file whole: true when it may name its target,
    // and from then on stop() comes too late; false once stopped.
    bool beginNaming();

private:
    enum State { Running, Stopping, Naming };
    std::atomic<int> state_{Running};
};

// What a copy tells as it goes, on the copying thread: `reading` before each
// piece is read, with the piece's offset in the source; `written` after each
// piece, with the bytes written so far. A hook that throws fails the copy.
struct CopyWatch {
    std::function<void(qint64 offset)> reading;
    std::function<void(qint64 written)> written;
};

// Copies the file `source` (opened as platform::RegularFile opens a file, and
// read only through that descriptor, from its start) to `target` in pieces of
// kCopyPiece bytes, so that a copy of a file of any size can be stopped part
// way:
//  - the bytes go to a new part file beside the target (platform::PartFile),
//    which is flushed to the disk and becomes `target` once whole, never in
//    place of an existing target. So `target` is there whole or not at all,
//    also after a power cut. Where the file system can (O_TMPFILE) the
//    part has no name until then, so a copy cut short, even by the end of
//    the process, leaves nothing; elsewhere it is the hidden
//    "<folder>/.<target name>.XXXXXX.part", removed when the copy fails or
//    stops;
//  - `stop` is looked at before every piece; once stopped the copy ends with
//    Stopped and removes its part file;
//  - the copy takes the source's permissions, and is readable and writable
//    by its owner;
//  - Failed when the source is not open, or when a read, a write, the part
//    file or the naming fails (the part file removed). Nothing is thrown.
// Safe on any thread.
CopyEnd copyInPieces(const platform::RegularFile& source, const QString& target, CopyStop& stop,
                     const CopyWatch& watch = CopyWatch());
// The same for the file named `source`: Failed when it is no regular file.
CopyEnd copyInPieces(const QString& source, const QString& target, CopyStop& stop,
                     const CopyWatch& watch = CopyWatch());

// Removes the part files a copy cut short by the end of the program (killed,
// the power gone) left in `folder`; nothing while a copy of this process
// runs. The notebook runs once on its data folder (its instance lock), so no
// other process writes parts there.
void removeLeftoverParts(const QString& folder);

// Test seams of the part files (platform::partfile); they hold for every
// part file from the call on.
namespace piececopy {

// False: every part file is the hidden named one, as on a file system
// without O_TMPFILE. True (the default): unnamed where the system can.
void setUnnamedParts(bool allowed);

// Asked before each write to a part file, with the offset and the bytes of
// the write: false makes that write fail as on a full disk (ENOSPC). Empty
// (the default): every write goes to the system.
void setWriteFault(std::function<bool(qint64 offset, qint64 bytes)> fault);

}  // namespace piececopy
