#pragma once

#include <QString>
#include <QStringList>

#include <set>
#include <string>
#include <vector>

// Whether any question row still names a question folder, compared leniently
// so that a folder is kept whenever a row may mean it: 清理缓存 removes the
// folders that no row names, and a folder removed by mistake is a question's
// pictures lost, while one kept by mistake only takes room.
namespace rowless {

// The lenient form of a name or a row path: compatibility characters in
// their plain form (full-width letters and digits, the many hyphens and
// minus signs), letter case folded, and every separator taken out: blanks,
// hyphens and dashes of all kinds, minus signs, underscores, dots, slashes
// and backslashes, and invisible format characters (soft hyphen, zero-width
// space). Counted in Unicode characters.
std::u32string lenientForm(const QString& text);

// For each of `folders`, whether a row path of `paths` names it: some run of
// the row path's lenient form and the folder's lenient form are equal, or
// become equal when at most one character is taken out of each (one
// character changed, added, removed or moved elsewhere). So a row path holds
// its folder's name with anything around it (item/10000/<uuid>,
// <uuid>/original.jpg, {<uuid>}), in any letter case, with its hyphens
// dropped or written as other dashes, and with one character damaged.
//
// Every row path is read once whatever the number of folders: a folder name
// is looked for by its three parts (one of them is whole in any run that
// names it), so the cost grows with the paths' length and the runs that hold
// a part, not with the folders times the length.
std::vector<bool> namedFolders(const std::set<std::string>& paths, const QStringList& folders);

}  // namespace rowless
