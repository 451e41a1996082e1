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
// takes the notebook's memory. The notebook's own connection sets SQLite's
// length limit to it, and a restore refuses an archive holding a longer one.
namespace valuebound {
inline constexpr int kMaxValueBytes = 4 * 1024 * 1024;
}  // namespace valuebound
