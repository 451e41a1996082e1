#pragma once

#include <string>

namespace testdb {

// Makes the question database at `path` hold again what a first start
// creates (the schema, the base data and the built-in account, its tables
// numbered from the start), whatever an earlier test of the same process
// stored there. The tables are made again in one transaction rather than the
// file: the program's own connection stays open on it. Empty on success,
// otherwise what failed.
std::string renewNotebook(const std::string& path = "database/Lorvane.db");

// Empties the phrase store at `path` (its numbering too); the program's own
// connection to it stays usable. Empty on success, otherwise what failed.
std::string emptyPhraseStore(const std::string& path = "database/phrase.db");

}  // namespace testdb
