#pragma once

#include <QByteArray>

// Qt's HTML of a document (QTextDocument::toHtml) written smaller for Qt to
// read back as the same document. Qt writes every paragraph, list item, cell
// and span with its whole style, and some characters of the text as
// entities: an answer from another tool comes back from Qt at up to 36 times
// its size (one-letter table cells), a page of quotation marks at 6 times.
// The compact form writes
//  - each style Qt wrote on more than one element once, as a class in the
//    head's style sheet, and the elements with that class (pictures keep
//    their tags as they are): the most used first, at most kMaxClasses and
//    as many as keep the sheet within the parts the walk lets Qt read
//    (qthtml::kMaxSheetParts, ui/QtSheetBound.h); the rest stay styles of
//    their elements;
//  - a quotation mark and '>' of the text as themselves.
// Only for an answer larger than the program reads otherwise: the program's
// answers are Qt's HTML as it stands.
namespace compacthtml {

// Classes of the compact form: Qt matches each element against each of them
// (bench_style_sheets: a page of paragraphs, each naming one of 64 classes,
// 1.1-1.7 times the paragraphs alone; of 1,024, 8-14). The parts the walk
// lets Qt read mostly bound them first: about 14 classes of a style of two
// declarations beside Qt's own sheet.
constexpr int kMaxClasses = 64;

// `html` (Qt's HTML in UTF-8) in its compact form, once Qt has read both and
// written the same document from each; `html` itself where they differ or
// where nothing is gained. Pictures beyond picturebound::kMaxPictures are
// not placed for the look (they are the same in both).
QByteArray compact(const QByteArray& html);

}  // namespace compacthtml
