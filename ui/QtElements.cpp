#include "ui/QtElements.h"

namespace qthtml {

bool isOneOf(const QString& name, std::initializer_list<const char*> names)
{
    for (const char* n : names) {
        if (name == QLatin1String(n))
            return true;
    }
    return false;
}

// What Qt's element table says of an element (by lower-case name).
bool shownByQtAsNothing(const QString& name)
{
    return isOneOf(name, {"head", "link", "meta", "script", "style", "title"});
}

bool isBlockElement(const QString& name)
{
    return isOneOf(name, {"blockquote", "body", "caption", "center", "dd", "div", "dl",  "dt", "h1", "h2", "h3", "h4",
                          "h5",         "h6",   "hr",      "li",     "ol", "p",   "pre", "qt", "td", "th", "ul"});
}

bool mayNotHaveChildren(const QString& name)
{
    return isOneOf(name, {"img", "hr", "br", "meta"});
}

// Qt's element id as far as the placing of elements tells them apart ("qt"
// is Qt's body).
QString idOf(const QString& name)
{
    return name == QLatin1String("qt") ? QStringLiteral("body") : name;
}

// Elements that give an item its block though they hold no text (Qt makes a
// list item of a block only when something shows in it).
bool showsInItem(const QString& name)
{
    return isOneOf(name, {"br", "img", "hr", "table", "tr", "td", "th", "caption", "thead", "tbody", "tfoot"});
}

// Qt's allowedInContext().
bool allowedIn(const QString& id, const QString& parent)
{
    if (id == QLatin1String("dd"))
        return parent == QLatin1String("dt") || parent == QLatin1String("dl");
    if (id == QLatin1String("dt"))
        return parent == QLatin1String("dl");
    if (id == QLatin1String("tr"))
        return isOneOf(parent, {"table", "thead", "tbody", "tfoot"});
    if (id == QLatin1String("td") || id == QLatin1String("th"))
        return parent == QLatin1String("tr");
    if (isOneOf(id, {"thead", "tbody", "tfoot", "caption"}))
        return parent == QLatin1String("table");
    if (id == QLatin1String("body"))
        return parent != QLatin1String("head");
    return true;
}

}  // namespace qthtml
