#pragma once

#include <QString>

#include <dirent.h>

// The walk that removes the part files saves cut short left (see
// platform/PartFile.h) in the question folders `<itemRoot>/<user>/<folder>/`:
// regular files whose names isPartName, nothing else, no link followed (a
// linked user or question folder is not entered, a linked part name is not
// removed), no deeper folder looked into. A part a PartFile of this process
// holds stays, so the walk may run while the program saves.
//
// Why a walk after the window rather than before it: a notebook of 100,000
// questions takes seconds to list when its folders are in the cache and
// half a minute when they are not, and a part is left only by a save cut
// short on a file system without O_TMPFILE or between a replace's naming
// and its rename. The program starts it once its main window shows and runs
// it in slices of a bounded number of names on the background pool, below
// the work a window waits for; the end of the program does not wait for it,
// and each removal is whole (one unlink), so it may be left at any point. A
// walk left so starts again from the first folder at the next start. No part
// goes into a backup meanwhile: the backup leaves out every name isPartName
// matches.
//
// Its memory is three open folders whatever the notebook holds; every folder
// is looked at, however many there are: slices bound the time of each step,
// not the walk.
//
//     platform::LeftPartWalk walk(itemRoot);
//     while (walk.step(4096)) {}
//
// One thread at a time.
namespace platform {

class LeftPartWalk {
public:
    // The root itself is opened as the program opens it elsewhere (a link
    // there is the pupil's choice of where the questions live); nothing
    // under it is reached through a link.
    explicit LeftPartWalk(const QString& itemRoot);
    ~LeftPartWalk();
    LeftPartWalk(const LeftPartWalk&) = delete;
    LeftPartWalk& operator=(const LeftPartWalk&) = delete;

    // Looks at up to `names` more names (at least one); false once every
    // question folder has been looked at, or the root could not be opened.
    bool step(int names);
    // The parts removed so far.
    int removed() const { return removed_; }

private:
    // Opens the folder `name` of `parent` without following a link; null
    // where it is not a folder.
    static DIR* openFolder(DIR* parent, const char* name);
    // The next name of `folder` but "." and ".."; null at its end.
    static const dirent* next(DIR* folder);
    static void close(DIR*& folder);

    DIR* root_ = nullptr;
    DIR* user_ = nullptr;
    DIR* question_ = nullptr;
    int removed_ = 0;
};

// Test seam: true makes the walk take the type of every name as unknown
// (DT_UNKNOWN), as a file system without d_type reports it, so that it opens
// each name and only the opening keeps a link out. False by default.
void setFolderTypesUnknown(bool unknown);

// The whole walk at once: the number of parts removed.
int removeLeftParts(const QString& itemRoot);

// The parts left in the one question folder `folder` (opened without
// following a link there; nothing deeper looked into): what the walk does
// for that folder, at once. A save into a question folder calls it first,
// so a part a killed save left goes at the next use of its folder, whether
// or not a walk has reached it yet. The number of parts removed.
int removeLeftPartsIn(const QString& folder);

}  // namespace platform
