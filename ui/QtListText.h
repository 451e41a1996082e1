#pragma once

#include <QHash>
#include <QString>
#include <QStringRef>

// What Qt 5.15's HTML import makes of text within a list, read from the
// text as written (its entities undecoded): whether an item shows
// something, and where the text breaks into blocks of their own (each of
// which Qt puts into the list of the block it breaks).
namespace qthtml {

// Whether Qt shows something of this text: under a white-space that keeps
// blanks (`keepsBlanks`) every character but a line end, otherwise
// anything but the blanks it joins (a no-break space shows).
bool showsText(const QStringRef& text, bool keepsBlanks);

// A paragraph break in text: a U+2029 (raw or "&#8233;") anywhere, a line
// end ("\n", "&#10;", "&#13;") where newlines are kept. `length`: what it
// takes of the text as written; 0: none.
struct Break {
    int at = 0;
    int length = 0;
};
Break nextBreak(const QStringRef& text, int from, bool keepsNewlines);

// The value of the last `property` declaration among `css` (a style
// attribute's value or a rule's body): lower case, trimmed, without
// !important (empty where there is none). `found`: whether there is one.
QString declared(const QStringRef& css, const char* property, bool* found = nullptr);

// Where a style attribute's value leaves newlines kept: `inherited` unless
// it sets white-space (the last declaration counts), kept for any value but
// normal and nowrap.
bool keepsNewlines(const QStringRef& css, bool inherited);

// What the style sheets read so far say of lists: of each element named
// plainly (a selector of one element name), whether it keeps newlines
// (white-space, a later rule overriding) and the declarations of its rules
// in order (read for ol and ul); `keepsEverywhere`: a rule of any other
// selector keeps newlines somewhere (the walk then takes every element to
// keep them); `marksOtherwise`: a rule of any other selector names a list
// style; `joinsBlanks`: a rule of any selector sets white-space to
// anything but normal, pre-wrap or pre-line (the walk then takes no blank
// for a line break opportunity).
struct SheetRules {
    QHash<QString, bool> keepsNewlines;
    QHash<QString, QString> declarations;
    bool keepsEverywhere = false;
    bool marksOtherwise = false;
    bool joinsBlanks = false;
    void read(const QStringRef& sheet);
};

}  // namespace qthtml
