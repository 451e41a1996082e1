#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

// What a database file holds, compared with what the program itself makes.
// The program's databases hold its own tables and indexes and nothing else;
// a file of unknown origin (a restored archive, a file put in place by hand)
// is held to exactly that: each object of sqlite_master, with its type, name
// and statement text (whitespace normalised), against the objects a fresh
// in-memory database gets from the program's own creation functions. A view,
// a trigger, an index, a generated or hidden column, a CHECK or any other
// change of a table's definition is a difference, whatever it does.
namespace dbschema {

// One row of sqlite_master: "table", "index", "view" or "trigger", its
// name and its statement text with whitespace normalised (see normalised()).
struct Object {
    std::string type;
    std::string name;
    std::string sql;
};

// A creation function of the program (sqlite::createTables, ...).
using Create = int (*)(sqlite3* db, std::string& err);

// sql with each run of whitespace outside quotes made one blank, no blank
// next to "(", ")" or ",", and none at either end: the same statement laid
// out otherwise reads the same.
std::string normalised(const std::string& sql);

// The objects that the creation functions, run in order on an empty
// in-memory database, make there.
std::vector<Object> made(const std::vector<Create>& creates);

// Compares the file's objects with `expected` in one pass over its
// sqlite_master. Objects of `expected` whose type is "index" may be missing
// (files made before the index existed have none). Returns 0 with `reason`
// empty when the file holds exactly those objects, 0 with one difference in
// the pupil's words, the most telling first ("phrase 不是数据表", "数据表
// detail 的结构与本错题本的不同", "缺少数据表 detail", "索引 detail_bucket 的结构
// 与本错题本的不同", "多出视图 v"), or the SQLite
// result code when the schema cannot be read (damaged, no database). Names
// in a reason are cut to a readable length.
int difference(sqlite3* db, const std::vector<Object>& expected, std::string& reason);

// How many objects the file's schema holds; -1 when it cannot be read.
int objectCount(sqlite3* db);

}  // namespace dbschema
