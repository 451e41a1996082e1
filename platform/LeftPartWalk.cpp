/*
 * Removes the part files left by cut-short saves, walking root, then user folders, then question
 * folders, one name per loop turn. The three open folder handles are the walk's only state, so
 * each step resumes where the last stopped. Every name in a question folder goes to
 * removeLeftPart, which decides whether it is removed. removeLeftParts runs the whole walk;
 * removeLeftPartsIn does one question folder at once.
 */
#include "platform/LeftPartWalk.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/PartFile.h"

namespace platform {

LeftPartWalk::LeftPartWalk(const QString& itemRoot)
{
    // A failed open leaves root_ null, so the first step returns false at once.
    root_ = ::opendir(QFile::encodeName(itemRoot).constData());
}

LeftPartWalk::~LeftPartWalk()
{
    close(question_);
    close(user_);
    close(root_);
}

void LeftPartWalk::close(DIR*& folder)
{
    if (folder)
        ::closedir(folder);
    // Nulled so that step sees the folder as done and the destructor closes nothing twice.
    folder = nullptr;
}

// A name the folder says is no folder is not opened at all; one it does not
// say (DT_UNKNOWN) is, and O_NOFOLLOW refuses a link there.
DIR* LeftPartWalk::openFolder(DIR* parent, const char* name)
{
    // O_DIRECTORY fails on a non-folder, O_NOFOLLOW on a link.
    const int fd = ::openat(::dirfd(parent), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    DIR* folder = ::fdopendir(fd);
    // No DIR owns the descriptor when fdopendir fails, so it is closed here.
    if (!folder)
        ::close(fd);
    return folder;
}

const dirent* LeftPartWalk::next(DIR* folder)
{
    for (;;) {
        const dirent* entry = ::readdir(folder);
        // Skipping "." and ".." keeps the walk from reopening the folder itself or its parent as a
        // child.
        if (!entry || (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0))
            return entry;
    }
}

namespace {

std::atomic<bool> typesUnknown{false};

bool mayBeFolder(const dirent* entry)
{
    // A name of unknown type may be a folder.
    return typesUnknown.load() || entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN;
}

}  // namespace

void setFolderTypesUnknown(bool unknown)
{
    typesUnknown.store(unknown);
}

bool LeftPartWalk::step(int names)
{
    // The deepest open folder goes first. For example, with step(4096) and a question folder of 10
    // names, 10 turns test those names, the 11th closes it, and the 12th reads the next
    // user-folder name. A count of 0 or less still takes one turn.
    for (int left = std::max(1, names); root_ && left > 0; --left) {
        if (question_) {
            if (const dirent* entry = next(question_))
                removed_ += removeLeftPart(::dirfd(question_), entry->d_name) ? 1 : 0;
            else
                close(question_);
        } else if (user_) {
            if (const dirent* entry = next(user_))
                question_ = mayBeFolder(entry) ? openFolder(user_, entry->d_name) : nullptr;
            else
                close(user_);
        } else if (const dirent* entry = next(root_)) {
            user_ = mayBeFolder(entry) ? openFolder(root_, entry->d_name) : nullptr;
        } else {
            close(root_);
        }
    }
    return root_ != nullptr;
}

int removeLeftParts(const QString& itemRoot)
{
    LeftPartWalk walk(itemRoot);
    while (walk.step(4096)) {
    }
    return walk.removed();
}

int removeLeftPartsIn(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 0;
    DIR* names = ::fdopendir(fd);
    if (!names) {
        ::close(fd);
        return 0;
    }
    int removed = 0;
    // "." and ".." need no skipping here, because isPartName rejects both.
    while (const dirent* entry = ::readdir(names))
        removed += removeLeftPart(::dirfd(names), entry->d_name) ? 1 : 0;
    ::closedir(names);
    return removed;
}

}  // namespace platform
