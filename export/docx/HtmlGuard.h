#pragma once

#include <QString>

// Rich text read from a file is checked before it is laid out: HTML that
// nests elements thousands deep or gives a table cell a span of 100 000
// columns costs the HTML reader minutes and gigabytes, and gives documents
// that Word processors refuse. guardHtml keeps every word of such HTML and
// every picture within the bound below, and bounds its structure:
//
// - at most kMaxElementDepth elements are open at once as Qt reads the page
//   (picturebound::bounded, ui/PictureBound.h: deeper start tags are left
//   out with their end tags, their text stays);
// - a list keeps its first qthtml::kMaxListItems items as a list; each one
//   after them is a paragraph at the list's indent that begins with the
//   number or bullet Qt would have drawn, hung before its text as Qt hangs
//   its own (the walk of ui/QtHtml.h), so a list of 50,000 items costs
//   what as many paragraphs cost;
// - at most picturebound::kMaxPictures pictures: each one beyond is one
//   U+FFFC, which the reader of the returned HTML turns into the grey mark
//   (picturebound::markBeyond) once it is read;
// - a cell spans at least one column and one row, at most the rows left in
//   its table, and a table whose spans reach past as many columns as it has
//   cells keeps only the columns in which some cell starts (the spans are
//   counted over those); no span exceeds kMaxSpan (Word's column limit).
//
// A paragraph within a table cell loses a background of no colour
// (ui/ClearBackground.h): Qt's HTML reader would let it clear the cell's own
// colour, which the editor shows.
//
// Well-formed HTML within these bounds (all the editor writes of a list of
// at most kMaxListItems items) is returned unchanged but for those
// backgrounds.
namespace docx {

constexpr int kMaxElementDepth = 32;
// The elements the guard itself follows at once (its own reading of which
// tags a tag closes is simpler than Qt's).
constexpr int kMaxFollowedDepth = 8 * kMaxElementDepth;
constexpr int kMaxSpan = 63;

QString guardHtml(const QString& html);

}  // namespace docx
