#pragma once

#include <QChar>
#include <QString>
#include <QStringRef>

// Bounds on what Qt's layout of an imported page costs, kept by the walk
// (qthtml::rewritten, ui/QtHtml.h) as it writes the page, each checked on
// what Qt makes of the written page:
//  - nested tables: Qt lays out everything in a cell once more for each
//    table around it, so the layout doubles with each level. A table (or
//    the table Qt adds for a row or a cell outside one) deeper than
//    kMaxTableDepth tables is left out with its rows and cells, and its text
//    stays in the cell around it (a left-out table or row leaves a line
//    break, a left-out cell a blank).
//  - the tables of a page: Qt's import and layout of each table cost more
//    the more tables the document holds, wherever they stand (side by side,
//    in list items, in other tables alike). A table placed in a table
//    outside its cells Qt nests in the one placed there before, and counts
//    so. Tables beyond the first
//    kMaxTables of a page are left out as above.
//  - a run of text without a break opportunity: Qt's layout of a word
//    costs the square of its length once it passes some thousands of
//    characters. A run is counted from the last line break Qt surely makes
//    (a block's or a line break's start tag, a zero-width space, where no
//    style names a display; between two CJK ideographs; a space or line
//    end after a letter, a digit or one of ,.;:!? and before a letter,
//    where white-space lets Qt break at blanks), over end tags, inline
//    tags, entities and the other blanks, as Qt's line breaking may join
//    them all. Where white-space is nowrap (or <nobr>) Qt makes each blank
//    a no-break space; where it is pre on a block, or a style sheet of the
//    page sets pre or nowrap anywhere, the walk takes blanks to join as
//    well (Qt lays a block of pre or nowrap out as one line, at a cost
//    linear in its length, but which blocks it makes so the walk cannot
//    always tell). A zero-width space (U+200B, a break opportunity Qt
//    always honours) is written into a run after its first blank from
//    kMaxRun / 2 characters on (where Qt breaks a line of words anyway),
//    else before a letter or digit from 3/4 of kMaxRun on, else before the
//    character that would pass kMaxRun (never inside an entity or a
//    surrogate pair). Every character stays; words Qt may break at their
//    blanks, a run the bound leaves alone, or one Qt wrote back with the
//    breaks written into it, are written as they were.
// The bench bench_html_shapes doubles each shape of a grammar of what Qt
// reads (containers, fragments, white-space modes, style sheets, nesting)
// up to the answer bound and reports the shapes that grow more than
// linearly. Within these bounds it finds linear every shape of tables
// (nested, side by side, in items, in rows, holding lists), of long runs
// (letters, digits, base64, joined words, in pre, nowrap and a nowrap
// span), of words, lines, paragraphs, spans and nesting, and, within the
// sheets' bounds (ui/QtSheetBound.h), every shape of many <style>
// elements.
// bench_page_shapes measures apart, import and layout: the lists of a page
// grow from about 8,000 on (the walk bounds them, kMaxLists in
// ui/QtHtml.h); rules (<hr>) cost as the blocks they make, about 10 us
// each, 1.9-2.2 times per doubling up to 1,000,000 of them, as the blocks of
// any large page do, but 2,000,000 (8 MiB) are not laid out in minutes:
// no page taller than about 2^31 / 64 pixels is (1,050,000 paragraphs of
// one letter alike; not bounded yet);
// pictures whose source cannot be read grow only when one paragraph holds
// them (Qt places each by cursor moves over its paragraph), which the
// imports' picture bound keeps within about 0.3 s. Qt's own document tries
// each such picture again at every layout and paint; the program's
// (platform::PictureDocument) answers from the mark it keeps, in about a
// tenth of that time.
namespace qthtml {

// Nested tables Qt's document may hold: the content of the innermost cell
// is laid out 2^(depth-1) times; at 3 a page of paragraphs in the innermost
// cells is imported and laid out within about twice the time of the same
// paragraphs outside a table.
constexpr int kMaxTableDepth = 3;

// Tables of one page: up to here each doubling of the tables at most about
// doubles the import and the layout (2,000 one-cell tables: about 0.2 s).
constexpr int kMaxTables = 2000;

// The longest run without a break opportunity the walk writes: Qt's layout
// of 1,000,000 characters in runs this long costs about that of as many
// characters in words (runs of 8,000: about three times). Words that Qt
// may break at their blanks are no run: a paragraph of them is written as
// it was, however long.
constexpr int kMaxRun = 1000;

// The zero-width space written into long runs.
constexpr ushort kRunBreak = 0x200B;

// Counts the characters the walk writes as text since Qt's last sure line
// break and writes a break opportunity into runs longer than kMaxRun.
class RunBreaker {
public:
    // A block or a line break starts: Qt breaks here whatever the text.
    // Not followed once the page may make a block inline or leave it out (a
    // style naming a display).
    void lineStarts()
    {
        if (!blocksInline_) {
            run_ = 0;
            afterBlank_ = false;
            wordEnded_ = false;
            blankBreaks_ = false;
        }
    }
    // A style attribute or style sheet of the page.
    void noteStyle(const QStringRef& css);
    // `breaking`: the text is shown (not a style sheet's, a script's);
    // `blanksBreak`: Qt may break a line at its blanks (joinsBlanks() says
    // no for none of the elements it is in, nor any style sheet).
    void setBreaking(bool breaking, bool blanksBreak)
    {
        breaking_ = breaking;
        blanksBreak_ = blanksBreak;
    }

    // Around each character written as text (`c` as it stands in the
    // page, an entity's characters one by one).
    void before(QChar c, QString& out);
    void after(QChar c, QString& out);

private:
    int run_ = 0;
    int entity_ = 0;           // characters of an entity read so far ("&amp": 4); 0: none
    bool afterBlank_ = false;  // a blank ended a long run: the break goes after it
    bool lastIdeograph_ = false;
    // The last character written but blanks ends a word (a break may follow
    // a blank after it); a blank Qt breaks at followed such a character.
    bool wordEnded_ = false;
    bool blankBreaks_ = false;
    bool blocksInline_ = false;
    bool breaking_ = true;
    bool blanksBreak_ = true;
};

// Whether Qt may not break a line at the blanks of an element named `name`
// (lower case) of style attribute `css`, a block or not, within elements
// where it may not (`inherited`): white-space nowrap (Qt writes its blanks
// as no-break spaces), pre on a block (Qt lays the block out as one line),
// <pre> and <nobr> unless a style says otherwise. Checked by running Qt:
// pre on an inline element leaves its blanks breaking, as does a nowrap
// attribute (of a table cell).
bool joinsBlanks(const QString& name, const QStringRef& css, bool block, bool inherited);
// Whether a white-space value as written (lower case, trimmed) surely lets
// Qt break lines at blanks: normal, pre-wrap, pre-line. Any other value may
// be read by Qt as nowrap or pre (through a comment or an entity in it).
bool breaksAtBlanks(const QString& whiteSpace);

// Which tables the walk lets Qt make: kMaxTableDepth and kMaxTables.
class TableBound {
public:
    // A start tag named `name` (lower case) that makes `made` tables (its
    // own, the ones Qt adds for it) within `around` open tables: whether it
    // is left out. Counts the tables it lets Qt make.
    bool leavesOut(const QString& name, int made, int around, bool closed);
    // An end tag named `name` (lower case): whether it belongs to a table
    // left out (it is left out as well).
    bool leavesOutEnd(const QString& name);
    // The tables Qt holds open within the open table at `at` (an index
    // among the walk's open elements, `open` of them) beyond those the walk
    // sees: Qt nests each table placed in a table outside its cells in the
    // one before. `placed`: one more is being placed there (leavesOut
    // counts it where it stays).
    int stackedIn(int at, int open, bool placed);

    static bool isTablePart(const QString& name);

private:
    int tables_ = 0;
    int leftOutOpen_ = 0;  // left-out tables whose end tag has not come
    int stackedAt_ = -1;   // the open element the stacked tables are placed in
    int stacked_ = 0;
    bool placing_ = false;  // the tag being placed is one more of them
    // Tables whose start tag came and whose end tag has not: Qt may hold
    // them open where the walk saw them closed by an element placed lower.
    int tagOpen_ = 0;
};

}  // namespace qthtml
