#pragma once

#include <QString>
#include <QStringRef>

// Bounds on the style sheets of a page, kept by the walk (qthtml::rewritten,
// ui/QtHtml.h) as it writes the page. Qt's HTML import matches every element
// against every rule of every sheet read before it (a rule whose last
// selector names no element, such as `.a`, against every element; `p.a`
// against every p; each test of a selector, each step of its combinators)
// and applies each declaration of a matching rule: a page costs its
// elements times the parts of its sheets, and times its sheets.
//  - sheets: a <style> element beyond the first kMaxSheets of a page, or
//    after a sheet's text was cut (below), is written as a <script> (Qt
//    shows nothing of either and reads no sheet of a script), without its
//    text; a </script> within it is left out (it closes no script of the
//    page).
//  - parts: the sheets' text is counted as parts Qt may match or apply,
//    erring high: every '{' (a rule's block, its last selector), ','
//    (another selector), ':' (a declaration, a pseudo-class), '[', '.', '#'
//    (a test), '>', '+', '~' and each run of blanks (a combinator), and '&'
//    (an entity Qt reads as any of them). A sheet's text is written up to
//    the start of the statement (after the last '{', '}' or ';') holding
//    the part that would pass kMaxSheetParts, with a '}' for each block
//    still open there (counted as written), so that Qt keeps the rules
//    before it, an @media block's among them; what lies beyond it, and
//    every later sheet, is left out.
// A sheet's text is never shown: every word of the page stays. Qt's own
// sheet ("p, li { white-space: pre-wrap; }") counts 10 with its line ends; the compact form's
// classes (ui/CompactHtml.h) stay within kMaxSheetParts with it.
namespace qthtml {

// Sheets of one page: each costs every element a look; a page of
// paragraphs, each naming a class of one of them (bench_style_sheets):
// 16 sheets about 1.3 times the paragraphs alone, 32 1.5, 64 1.9, 128 2.6,
// 1,024 14.
constexpr int kMaxSheets = 16;

// Parts of the sheets of one page, counted as above: the dearest part is a
// declaration applied to every element (bench_style_sheets: one rule `p{}`
// of 64 declarations about 1.8 times the paragraphs alone, 128 2.6, 1,024
// 14); a class rule, each paragraph naming one, costs less (128 of them,
// 512 parts: 2.2).
constexpr int kMaxSheetParts = 96;

// The parts Qt may read from `css` (a sheet's text as written in the page),
// counted as above.
int sheetParts(const QStringRef& css);

class SheetBound {
public:
    // A <style> start tag: whether Qt is let read its sheet (counts it).
    bool keepsSheet();
    // The part of a kept sheet's text `css` within the bound (valid until
    // the next call); counts it. `leftOut` is set to the rest of `css`
    // (null where none), `leftOutDepth` to the blocks open where the rest
    // starts, or -1 where the text was cut before this call.
    QStringRef kept(const QStringRef& css, QStringRef* leftOut = nullptr, int* leftOutDepth = nullptr);

private:
    // `css` up to `at`, the blocks open there closed.
    QStringRef cut(const QStringRef& css, int at);

    int sheets_ = 0;
    int parts_ = 0;
    int depth_ = 0;      // the blocks open in the sheet being read ('{' less '}', as written)
    bool full_ = false;  // a sheet's text was cut: no more is kept
    QString cut_;
};

}  // namespace qthtml
