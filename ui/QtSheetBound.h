#pragma once

#include <QString>
#include <QStringRef>

// Bounds on the style sheets of a page, kept by the walk (qthtml::rewritten,
// ui/QtHtml.h) as it writes the page. Qt's HTML import matches every element
// against every rule of every sheet read before it (a rule whose last
// selector names no element, such as `.a`, against every element; `p.a`
// against every p), so a page costs its elements times its rules, and times
// its sheets.
//  - sheets: a <style> element beyond the first kMaxSheets of a page is
//    written as a <script> (Qt shows nothing of either, and reads no sheet
//    of a script), without its text.
//  - selectors: the sheets' text is counted as Qt's CSS parser may read
//    selectors from it, erring high: every '{' (a rule's block), ',' (a
//    selector list's separator) and '&' (an entity Qt reads as either) is
//    one. A sheet's text is written up to the start of the statement (after
//    the last '{', '}' or ';') holding the character that would pass
//    kMaxSelectors, with a '}' for each block still open there (counted as
//    written), so that Qt keeps the rules before it, an @media block's
//    among them; what lies beyond it, and every later sheet, is left out.
// A sheet's text is never shown: every word of the page stays. Qt's own
// sheet ("p, li { white-space: pre-wrap; }") counts 2, the compact form's
// classes (ui/CompactHtml.h) at most kMaxSelectors with it.
namespace qthtml {

// Sheets of one page: up to here Qt's import and layout of a page of
// paragraphs, each naming a class of one of them, stays within about twice
// the paragraphs alone (bench_style_sheets: 64 sheets 1.9 times, 128 2.6).
constexpr int kMaxSheets = 64;

// Selectors of one page, counted as above: up to here a page of paragraphs,
// each naming one of the classes, stays within about twice the paragraphs
// alone (bench_style_sheets: 128 class rules 2.3 times, 1,024 about 14).
constexpr int kMaxSelectors = 128;

// Selectors Qt's CSS parser may read from `css` (a sheet's text as written
// in the page), erring high: its '{', ',' and '&'.
int selectorCount(const QStringRef& css);

class SheetBound {
public:
    // A <style> start tag: whether Qt is let read its sheet (counts it).
    bool keepsSheet();
    // The part of a kept sheet's text `css` within the bound; counts it.
    QStringRef kept(const QStringRef& css);

private:
    // `css` up to `at`, the blocks open there closed.
    QStringRef cut(const QStringRef& css, int at);

    int sheets_ = 0;
    int selectors_ = 0;
    int depth_ = 0;      // the blocks open in the sheet being read ('{' less '}', as written)
    bool full_ = false;  // a sheet's text was cut: no more is kept
    QString cut_;
};

}  // namespace qthtml
