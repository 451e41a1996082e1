#pragma once

#include <cstddef>
#include <string>

// Names and values that come from a database row or an archive are a
// stranger's until checked against what the program itself writes.
namespace plainname {

// The longest file or folder name the program accepts from a row (a question
// folder is a 36-character UUID; file systems stop at 255 bytes).
inline constexpr std::size_t kMaxNameBytes = 255;

// Whether `name` is a single plain file or folder name: not empty, at most
// kMaxNameBytes bytes of valid UTF-8, not "." or "..", and free of path
// separators ("/" and "\"), NUL and other control characters. Such a name,
// joined below a folder, stays inside that folder.
bool isPlainName(const std::string& name);

}  // namespace plainname

// kMaxValueBytes (4 MiB) is the longest text a restore takes in one column
// a pupil types into (a point, a source, a remark, a base-data name, an
// account field). What a pupil types is a few hundred bytes; earlier
// versions let in at most this much, and a restore refuses an archive
// holding a longer one (tools/backup/NotebookCheck.h), as a backup refuses
// to pack one.
//
// It is not the bound of the notebook's own reads. SQLite applies its length
// limit to every value and also to every record a statement builds: the row
// an UPDATE writes, the rows a GROUP BY or an ORDER BY sorts. The widest row
// holds six free texts (an account's six fields; a question has five: test
// point, source, remark and the two reserved texts), each up to
// kMaxValueBytes as earlier versions let them in, and its other columns
// (numbers, dates, the folder name) of at most a few KiB together;
// kRowSlackBytes is far beyond those. So the notebook's own connection sets
// its limit to kMaxRowBytes, 25 MiB (sqlite::setOwnBounds): every row it can
// read it can also write back and sort, a single value of up to 25 MiB is
// read, and no value or record beyond that is ever allocated.
namespace valuebound {
inline constexpr int kMaxValueBytes = 4 * 1024 * 1024;
inline constexpr int kRowTexts = 6;
inline constexpr int kRowSlackBytes = 1024 * 1024;
inline constexpr int kMaxRowBytes = kRowTexts * kMaxValueBytes + kRowSlackBytes;
}  // namespace valuebound
