#pragma once

#include <QString>

class QTextDocument;

// The HTML of a paste made ready for Qt's import, which costs more than the
// page and reads some of it otherwise than a browser shows it. The page is
// written again as Qt reads it (qthtml::rewritten, ui/QtHtml.h: what the
// walk cannot read as Qt does is text, nesting is bounded), so what is
// counted here is what Qt makes:
//  - the pictures are bounded as every import bounds them
//    (picturebound::Counter, ui/PictureBound.h): every picture element
//    counts against `bound`, whatever it names (a name named twice is two
//    elements: it is still stored once, by the paste); each one beyond it
//    becomes one U+FFFC character, which picturebound::markBeyond() turns
//    into the refusal mark after the import. A U+FFFC of the page itself
//    goes (Qt shows nothing for one).
//  - a picture nobody sees (within an element Qt does not show: script,
//    title, head, style; hidden by display: none in its own style attribute
//    or in that of an element around it; 0 wide or high, or 1×1 and
//    smaller) goes, uncounted. Style sheets are not read for it: a picture
//    only a style sheet hides is shown by Qt, so it is counted and kept.
//  - a background picture (a "background" attribute; a declaration naming a
//    url(), in a style attribute or a style sheet) goes: the answer names
//    only the question's own files. dropBackgroundPictures() takes what
//    Qt's import still made of one.
//  - a background of no colour of a paragraph or a span would make Qt clear
//    the colour of the table cell around it, where a browser shows the
//    cell's colour through it: such declarations go (ui/ClearBackground.h).
namespace pastedhtml {

struct Prepared {
    QString html;
    int beyond = 0;  // pictures beyond the bound, not counting marks `mark` named
    int marks = 0;   // U+FFFC written in place of the pictures beyond the bound
};

Prepared prepare(const QString& html, int bound, const QString& mark);

// Takes every background picture out of `document` (blocks, characters,
// tables, cells, frames), in one edit.
void dropBackgroundPictures(QTextDocument& document);

}  // namespace pastedhtml
