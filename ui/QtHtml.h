#pragma once

#include <QString>
#include <QStringRef>

#include <functional>
#include <vector>

// HTML from outside (a paste, a stored answer) written again for Qt's HTML
// import (QTextDocument::setHtml, QTextDocumentFragment::fromHtml) in a form
// Qt cannot read otherwise than this walk read it, with its nesting bounded.
//
// The walk reads tags as Qt 5.15's reader does (a blank after '<', any
// Unicode blank between attributes, quotes only at a value's start, the last
// of two equal attributes, '/' ending a tag only before '>') and writes each
// again plainly: `<name key=value ...>` with each value as written, " />"
// for a tag Qt reads as closed, every '<' of text as "&lt;". What it cannot
// read exactly as Qt does (a quoted tag or attribute name, an entity in one)
// is text: that tag is written with its '<' escaped, as Qt then shows it.
// Comments and "<!...>" declarations are kept as Qt skips them. A tag whose
// name is not plain (letters, digits, "-", ":", "_", ".") is left out: Qt
// shows nothing of it. So every element Qt makes of the written page is one
// the walk saw, and the walk's count of pictures is Qt's.
//
// Nesting: the walk follows the elements Qt keeps open as Qt places each new
// one (a <p> or <li> ends one of its kind around it, a cell goes into its
// row, a row into its table, with the rows and tables Qt adds for cells
// without one). An element that would be deeper than `maxDepth` is left out
// with its end tag; its text stays (a left-out block leaves a line break, a
// left-out cell a blank). Qt's import costs more than linearly in the depth:
// bounded, no page holds the window. The walk itself looks at each character
// a bounded number of times.
//
// Well-formed HTML within the bound as Qt writes it (toHtml) comes back as
// it was.
namespace qthtml {

// Deep enough for any page a person made; Qt's import of a page of 100,000
// elements nested this deep stays within about a second.
constexpr int kMaxDepth = 256;

struct Attribute {
    QString key;    // as written
    QString token;  // the value as written, its quotes with it; empty: no value
    // The value without its quotes (entities as written).
    QString value() const;
};

// A start tag as Qt reads it.
struct StartTag {
    QString name;     // lower case
    QString written;  // the name as written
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
};

struct Edits {
    // Each start tag the walk writes, before it is written.
    std::function<void(StartTag& tag)> startTag;
    // Text between tags (with every '<' escaped already is how it is
    // written); `inStyle`: the text of a <style> element. Appends to `out`.
    std::function<void(QStringRef text, bool inStyle, QString& out)> text;
};

QString rewritten(const QString& html, int maxDepth = kMaxDepth, const Edits& edits = Edits());

// The nesting bound alone: rewritten(html, maxDepth).
QString boundNesting(const QString& html, int maxDepth = kMaxDepth);

// Whether a CSS declaration list (a style attribute's value) hides the
// element: display: none.
bool hidesElement(const QString& css);

}  // namespace qthtml
