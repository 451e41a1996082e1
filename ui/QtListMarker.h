#pragma once

#include <QString>
#include <QStringRef>

// How Qt 5.15's HTML import marks the items of a list, read from the
// list's start tag as the walk of ui/QtHtml.h writes it, and Qt's text of
// each marker (QTextList::itemText()).
namespace qthtml {

// A list's marker (QTextListFormat: its style, the number's prefix and
// suffix).
struct ListMarker {
    enum Style { None, Disc, Circle, Square, Decimal, LowerAlpha, UpperAlpha, LowerRoman, UpperRoman };
    Style style = Disc;
    QString prefix;
    QString suffix = QStringLiteral(".");
    int indent = -1;  // -qt-list-indent; -1: not given (Qt indents by the lists it is in)

    // Qt's QTextList::itemText() of item `n` (from 1) in a block of that
    // direction, and its drawn bullet.
    QString of(int n, bool rightToLeft = false) const;
    bool numbered() const { return style >= Decimal; }

    // What a list's type attribute, or a declaration list (a style
    // attribute, a style sheet's rule), makes of the marker: Qt reads them
    // in the order written, a later one overriding.
    void readType(const QStringRef& type);
    void readStyle(const QStringRef& css);
};

// A list style as Qt's HTML reader names one (a type attribute, a
// list-style-type); false: a name Qt does not know.
bool listStyleNamed(const QString& name, bool typeAttribute, ListMarker::Style* style);

// A CSS string ("(" or '('); null where `value` is none.
QString cssString(const QString& value);

// How Qt marks the items of a list of this start tag (ol, ul) before its
// style sheet rules and attributes: the tag's own kind.
ListMarker listMarker(const QString& name);

// The last integer value of `property` in a CSS declaration list;
// `otherwise` where none.
int cssInteger(const QStringRef& css, const char* property, int otherwise);

// The width in pixels (rounded up) of a marker's text as written before an
// item's text ("12. ", "• ") in the application's font, the font Qt's
// documents lay out in unless told otherwise: a block hanging it by this
// much (a negative text-indent) puts the marker where Qt draws its own and
// the text where Qt's items' text starts.
int markerWidth(const QString& markerText);

// The list-style-type naming `style`.
const char* listStyleName(ListMarker::Style style);

}  // namespace qthtml
