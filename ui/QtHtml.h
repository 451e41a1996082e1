#pragma once

#include <QString>
#include <QStringRef>

#include <deque>
#include <functional>
#include <vector>

// HTML from outside (a paste, a stored answer) written again for Qt's HTML
// import (QTextDocument::setHtml, QTextDocumentFragment::fromHtml) in a form
// Qt cannot read otherwise than this walk read it, with the structures whose
// import costs more than the page bounded.
//
// The walk reads tags as Qt 5.15's reader does (a blank after '<', any
// Unicode blank between attributes, quotes only at a value's start, the last
// of two equal attributes, '/' ending a tag only before '>') and writes each
// again plainly: `<name key=value ...>` with each value as written, " />"
// for a tag Qt reads as closed, every '<' of text as "&lt;" (Qt reads every
// '<' as the start of a tag). What it cannot read exactly as Qt does (a
// quoted tag or attribute name, an entity in one) is text: that tag is
// written with its '<' escaped, as Qt then shows it. Comments and "<!...>"
// declarations are kept as Qt skips them. A tag whose name is not plain
// (letters, digits, "-", ":", "_", ".") is left out: Qt shows nothing of it.
// So every element Qt makes of the written page is one the walk saw, and the
// walk's count of pictures is Qt's.
//
// The walk follows the elements Qt keeps open as Qt places each new one (a
// <p> or <li> ends one of its kind around it, a cell goes into its row, a
// row into its table, with the rows and tables Qt adds for cells without
// one), and bounds what Qt's import costs more than linearly:
//  - nesting: an element that would be deeper than `maxDepth` is left out
//    with its end tag; its text stays (a left-out block leaves a line
//    break, a left-out cell a blank).
//  - the blocks of one list (Qt's import marks every block of a list
//    changed each time it adds one: a list costs the square of its
//    blocks). The walk counts, for each open <ol> or <ul>, every block Qt
//    may put into it, never fewer than Qt puts: each <li> placed in it
//    (whether or not Qt makes an item of it), and each paragraph break of
//    text within one of its items (a U+2029, raw or as a reference,
//    anywhere; a line end, raw or as "&#10;" or "&#13;", where newlines are
//    kept: a <pre>, a white-space of pre, pre-wrap or pre-line on the
//    element or an ancestor, a style sheet rule of that element's name, or
//    any other sheet rule keeping them, which the walk takes to hold
//    everywhere). Beyond kMaxListItems, an <li> is written as a <div> (Qt
//    sets it at the list's indent, outside the list) whose first text is
//    the number or bullet Qt would have drawn for it ("1001. ", "• "),
//    hung before its text by a negative text-indent of that marker's width
//    in the application's font (at most the list's indent, so a wide one
//    is shown whole): its text stands where Qt's items' text does, and a
//    list within it under it. A break of an item still in the list is written as a line break.
//    The numbers go on as Qt counts items (an <li> in which something
//    shows, by text Qt does not join, a picture, a line break, a rule, a
//    table, before a list or its first block's end; an empty one an inline
//    element follows; a line of its first block); where the walk cannot
//    tell, it counts, which moves a marker, never the bound.
//  - numbers Qt does not read: from the first item of a numbered list that
//    the page numbers otherwise than Qt (the list's start, an item's value)
//    on, its items are written as those beyond the bound, numbered as the
//    page numbers them.
//    A list's marker is read as Qt reads it: its kind, the style sheets'
//    rules for ol or ul, then its type and style attributes in the order
//    written (each style attribute, a later one overriding); a number is
//    written right to left in a block whose dir is rtl; an item written
//    as a <div> of a list of its own -qt-list-indent (or of an item's own
//    -qt-block-indent) gets that indent. Where a sheet rule of another
//    selector names list styles, a long list gets the style the walk read
//    written into its style attribute, so Qt's numbers and the walk's
//    agree (the sheet's is not followed).
//  - the lists of a page (Qt's import costs more the more lists the
//    document holds, wherever they stand: side by side, in table cells, in
//    items): every <ol> and <ul> placed counts, nested or not, whether or
//    not Qt makes a list of it (Qt starts none for an <li> outside one).
//    The items of every list beyond the first kMaxLists are written as
//    those beyond the bound, so Qt makes no list of it; its markers and
//    text stand as Qt's would.
//  - the attributes of one tag (Qt keeps each as two strings): only the
//    last kMaxAttributes are written (Qt takes the last of equal ones).
//  - what Qt's layout costs more than linearly (ui/QtLayoutBound.h): the
//    depth of nested tables, the tables of a page, runs of text without a
//    break opportunity.
//  - the style sheets of a page (ui/QtSheetBound.h): Qt matches every
//    element against each part of each sheet: at most kMaxSheets sheets
//    and kMaxSheetParts parts (selectors, tests, combinators, declarations,
//    counted erring high) are written; the rest of the sheets' text is left
//    out. Its rules of one class are written into the style of each
//    element naming that class instead (ui/QtClassRules.h), while the page
//    grows by no more than its own size.
// Pictures are bounded by the callers (an edit). The walk itself looks at
// each character a bounded number of times and keeps a view into the page
// for each attribute of the tag it reads, none without a tag edit.
//
// Well-formed HTML within the bounds as Qt writes it (toHtml) comes back as
// it was.
namespace qthtml {

// Deep enough for any page a person made; Qt's import of a page of 100,000
// elements nested this deep stays within about a second.
constexpr int kMaxDepth = 256;

// Attributes of one tag: far more than any page gives one.
constexpr int kMaxAttributes = 1000;

// Blocks of one list Qt's import holds as a list: one list this long costs
// Qt (import, layout, a paste into a shown editor) about 10-25 ms more than
// as many paragraphs; 1,500 about 20-45 ms, 2,000 about 45-75 ms
// (bench_html_import --only listcost).
constexpr int kMaxListItems = 1000;

// Lists of one page (every <ol> and <ul> placed, nested or not, whether or
// not Qt makes a list of it): Qt's import costs more the more lists the
// document holds. Up to here each doubling of them about doubles the
// import and the layout (2.1-2.3 times; 4,000 one-item lists in the cells
// of a table: about 0.1 s); beyond, up to 3.6 times per doubling (one-item
// lists in the items of a list: 32,000 cost 4 times as many paragraphs,
// 256,000 7 times; bench_page_shapes).
constexpr int kMaxLists = 4000;

// Views into the page being walked (valid while the walk runs).
struct Attribute {
    QStringRef key;    // as written
    QStringRef token;  // the value as written, its quotes with it; empty: no value
    // The value without its quotes (entities as written).
    QStringRef value() const;
};

// A start tag as Qt reads it.
struct StartTag {
    QString name;        // lower case
    QStringRef written;  // the name as written
    std::vector<Attribute> attributes;
    bool closed = false;  // Qt gives it no children ('/' before its '>', or a picture, a line break, ...)
    // Within an element Qt does not show (head, script, style, title, ...)
    // or one its style hides (display: none), or hidden by its own style.
    bool hidden = false;
    // Set by an edit: the tag is left out, and `instead` (text) is written
    // in its place.
    bool leftOut = false;
    QString instead;

    // The last attribute named `key` (lower case), Qt's; null where none.
    const Attribute* attribute(const QString& key) const;
    void removeAttributes(const QString& key);
    // Gives `attribute` (one of this tag's) the value `token` (as written,
    // with its quotes).
    void setToken(Attribute& attribute, const QString& token);

private:
    std::deque<QString> tokens_;
};

struct Edits {
    // Each start tag the walk writes, before it is written.
    std::function<void(StartTag& tag)> startTag;
    // Text between tags (with every '<' escaped already is how it is
    // written); `inStyle`: the text of a <style> element. Appends to `out`.
    std::function<void(QStringRef text, bool inStyle, QString& out)> text;
};

QString rewritten(const QString& html, int maxDepth = kMaxDepth, const Edits& edits = Edits());

// The walk without an edit: rewritten(html, maxDepth), every bound above.
QString boundNesting(const QString& html, int maxDepth = kMaxDepth);

// Whether a CSS declaration list (a style attribute's value) hides the
// element: display: none.
bool hidesElement(const QString& css);

}  // namespace qthtml
