#pragma once

#include <QString>

#include <functional>

class QTextDocument;

// The HTML of a paste made ready for Qt's import, which costs more than the
// page and reads some of it otherwise than a browser shows it:
//  - Qt places each picture by cursor moves over its whole paragraph (a
//    paragraph of n pictures costs n squared). The pictures are counted
//    first, by distinct name in the order of the page, as the paste claims
//    them: a name left as it is stays; a name refused stays and does not
//    count; a name to be stored counts, and stays while fewer than `bound`
//    did. Once `bound` counted, every other picture tag (refused ones too)
//    is beyond the bound and becomes one U+FFFC character, which
//    markBeyond() turns into a picture after the import, without a cursor
//    move each. A U+FFFC of the page itself goes (Qt shows nothing for one).
//  - a transparent background of a paragraph or a span makes Qt clear the
//    colour of the table cell around it, where a browser shows the cell's
//    colour through it. Declarations of a transparent background (style
//    attributes and style sheets) go: nothing declared shows the same.
// Comments are left as they are, as is the rest of a page from a tag that
// never ends (Qt reads that rest as it reads it). Each character is looked
// at a bounded number of times.
namespace pastedhtml {

struct Prepared {
    QString html;
    int beyond = 0;  // distinct picture names beyond the bound
};

// What the paste does with a picture name.
enum class Claim { AsIs, Refused, Stored };

// `claimOf(name)` is asked once per distinct picture name (its entities
// undone, as Qt reads it).
Prepared prepare(const QString& html, int bound, const std::function<Claim(const QString& name)>& claimOf);

// Gives every U+FFFC of `document` that is no picture yet the picture
// `name`, in one edit.
void markBeyond(QTextDocument& document, const QString& name);

}  // namespace pastedhtml
