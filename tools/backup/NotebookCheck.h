#pragma once

#include <QString>

// Whether a database file is one the notebook can start from, judged before
// any query of its data and under the time bound of tools/backup/
// BoundedQuery.h. The notebook reads its four tables type, detail, serial and
// user and writes them; at start it logs into its built-in local account. A
// file where one of those names is a view, or where a trigger would run on
// one of those tables, or without that account, is no backup of this
// notebook, whatever else it holds.
namespace notebookcheck {

// The built-in local account and the password the notebook logs in with.
inline const char* localAccount()
{
    return "lorvane";
}
inline const char* localPassword()
{
    return "704182";
}

enum class Finding {
    Fits,        // the tables are tables, no trigger on them, the account there
    NotNotebook, // one of the above is wrong; reason says which
    Unreadable,  // the file could not be read as a database at all, or not
                 // as one with the notebook's columns; the database checks
                 // of the caller say what is wrong
};

// Checks the file at path (opened read-only, not a byte changes). A check
// that runs past its bound counts as NotNotebook.
Finding check(const QString& path, QString& reason);

}  // namespace notebookcheck
