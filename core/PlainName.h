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

// The longest text value the notebook stores or reads in one column. What a
// pupil types (a point, a source, a remark, a phrase) is a few hundred bytes;
// 4 MiB is far beyond any of them, and small enough that one value never
// takes the notebook's memory. A restore refuses an archive holding a longer
// one.
//
// SQLite applies its length limit to every value and also to every record a
// statement builds: the row an UPDATE writes, the rows a GROUP BY or an
// ORDER BY sorts. The widest row holds six free texts (an account's six
// fields; a question has five: test point, source, remark and the two
// reserved texts), each up to kMaxValueBytes as earlier versions let them
// in, and its other columns (numbers, dates, the folder
// name) of at most a few KiB together; kRowSlackBytes is far beyond those. So
// the notebook's own connection sets its limit to kMaxRowBytes: every row it
// can read it can also write back and sort, while no single value beyond
// that is ever allocated.
namespace valuebound {
inline constexpr int kMaxValueBytes = 4 * 1024 * 1024;
inline constexpr int kRowTexts = 6;
inline constexpr int kRowSlackBytes = 1024 * 1024;
inline constexpr int kMaxRowBytes = kRowTexts * kMaxValueBytes + kRowSlackBytes;
}  // namespace valuebound
