#pragma once

#include <QHash>
#include <QString>
#include <QStringRef>

#include <utility>
#include <vector>

// Class rules of the sheets' text the sheet bound leaves out
// (ui/QtSheetBound.h), for the walk (ui/QtHtml.h) to write into the style
// of each element naming them. An answer written compactly
// (ui/CompactHtml.h) by an earlier version of the program holds its shared
// styles as such rules, more of them than the bound now lets Qt read: its
// elements keep their looks this way, and Qt matches no element against
// them. Only a rule of one selector that is one class (`.name{...}`) at the
// top of its sheet is kept; its declarations are kept as written when they
// can stand in an attribute in double quotes (no '"', no '<').
namespace qthtml {

class ClassRules {
public:
    // Reads `css`, sheet text where `depth` blocks are open at its start
    // (those are skipped); the blocks open at its end.
    int read(const QStringRef& css, int depth);
    bool empty() const { return rules_.isEmpty(); }
    // The declarations of the kept rules naming a class of `classes` (a
    // class attribute's value, names apart by spaces as Qt reads it), in
    // the order of the rules, joined by ';'; empty where none, and where
    // they would be longer than `most` (looked at no further than that;
    // `tooLong` is set then).
    QString declarationsFor(const QStringRef& classes, int most, bool* tooLong) const;

private:
    void keep(const QStringRef& selector, const QStringRef& declarations);

    int order_ = 0;
    QHash<QString, std::vector<std::pair<int, QString>>> rules_;
};

}  // namespace qthtml
