#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <string>

// How much of a stored text the screen or a document takes. A stored text (a
// test point, a source, a remark, a base-data name) may be far longer than
// any form lets a pupil type: an older notebook or a restored archive holds
// it, and it is kept whole in the database. What is laid out is its
// beginning only, so that showing it costs the same whatever its length.
//
// This is the one cut of a text for showing: every cell, list, tip, box,
// notice and document line that shows a text cut with "…" cuts it here.
//
// A character is what a reader sees as one (a grapheme cluster, as
// QTextBoundaryFinder::Grapheme finds it): a letter with its combining marks,
// a surrogate pair, an emoji sequence joined by zero-width joiners. A cut
// never parts one. A cut to max characters looks at no more than
// lookCodePoints(max) code points of a text (lookBytes(max) bytes of UTF-8):
// its cost is bounded by max, whatever the text. A text whose characters are
// longer than kCodePointsPerChar code points on average shows fewer than max
// of them before its "…".
namespace shown {

// A cell, a list entry, a tip, a combo box entry or a field.
constexpr int kChars = 256;
// A label drawn into a chart.
constexpr int kChartChars = 40;
// A line of an exported document: a heading or a question's attribute.
constexpr int kDocumentChars = 200;

constexpr std::size_t kCodePointsPerChar = 4;
// The code points a cut to max characters looks at: those of max + 1
// characters, the last telling that the text goes on.
constexpr std::size_t lookCodePoints(int max)
{
    return kCodePointsPerChar * (static_cast<std::size_t>(max < 0 ? 0 : max) + 1);
}
// The bytes of UTF-8 those code points take at most.
constexpr std::size_t lookBytes(int max)
{
    return 4 * lookCodePoints(max);
}

// `text` as it is shown: its first max characters, and "…" in place of the
// rest when there is more (max <= 0: "…" alone for a text that is not
// empty). A text of at most max characters comes back whole.
QString cut(QStringView text, int max = kChars);

// The characters of `text` as cut() counts them (its cost grows with the
// text: for texts already cut).
int length(QStringView text);

// A UTF-8 text (any bytes: a stored value is a stranger's) as it is shown:
// cut() of what its first lookBytes(max) bytes decode to, each byte of an
// invalid sequence decoding as one U+FFFD. Only those bytes are read.
QString text(const std::string& utf8, int max = kChars);
// The same, back in UTF-8, for the parts that write UTF-8 (charts, documents).
std::string utf8(const std::string& utf8, int max);
// The first max characters of a UTF-8 text as text() finds them, with no
// mark: the beginning of a long text as a field holds it.
QString head(const std::string& utf8, int max);

// What a list reads of a text column (the SQL expression): the first
// lookCodePoints(kChars) + 1 code points of its first kHeadBytes bytes, read
// as bytes whatever the value's type, so that a BLOB or invalid UTF-8 (of
// which SQLite counts a lead byte and every continuation byte after it as
// one character) is bounded too. text() and head() of it are those of the
// whole value (up to a NUL byte, where SQLite ends a text), "…" included,
// and it ends on a whole UTF-8 sequence when the value is valid UTF-8.
std::string sqlHead(const char* column);
constexpr std::size_t kHeadBytes = 4 * (lookCodePoints(kChars) + 1);
// The SQL expression of the column's length in bytes: a record read with
// sqlHead holds its whole text when it has as many bytes.
std::string sqlBytes(const char* column);

}  // namespace shown
