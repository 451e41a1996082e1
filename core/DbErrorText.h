#pragma once

#include <sqlite3.h>

#include <string>

// Error texts of the database layer for the pupil, in Chinese only: no
// SQLite text reaches the pupil. The common causes of a failing SQLite call
// (the file busy or locked by another program, read-only, damaged, a full
// disk, a file that cannot be opened or read, a value too long to read) are
// said as they are; any other failure as "数据库出错（代码 N）" with its
// result code.
namespace dberror {

// The text for a failure with the (primary or extended) result code `code`;
// SQLite's message `sqliteText` is not shown. A text that is the program's
// own already (it begins with a Chinese character) is returned unchanged, so
// mapping twice does no harm.
std::string describe(int code, const std::string& sqliteText);

// describe() for the last failure of a connection (its extended result
// code). A null connection gives the cause of a file that cannot be opened.
std::string ofConnection(sqlite3* db);

// The Chinese cause alone for a result code, or an empty text when the code
// is not one of the common causes above.
std::string cause(int code);

// A change the database refused, for the pupil, in Chinese only (no SQLite
// text, whatever the code): "本次修改没有保存：" and why, e.g.
// "本次修改没有保存：磁盘已满". Every write of the notebook fails with it.
std::string notSaved(int code);

}  // namespace dberror
