#pragma once

#include <QString>

#include <initializer_list>

// What Qt 5.15's HTML reader says of an element, by its lower-case name, as
// far as the walk (ui/QtHtml.h) needs it to place elements as Qt places them.
namespace qthtml {

bool isOneOf(const QString& name, std::initializer_list<const char*> names);

// Qt shows nothing of it (head, script, style, ...).
bool shownByQtAsNothing(const QString& name);
bool isBlockElement(const QString& name);
bool mayNotHaveChildren(const QString& name);
// Qt's element id as far as the placing of elements tells them apart ("qt"
// is Qt's body).
QString idOf(const QString& name);
// Elements that give an item its block though they hold no text (Qt makes a
// list item of a block only when something shows in it).
bool showsInItem(const QString& name);
// Qt's allowedInContext(): whether `id` may be placed in `parent`.
bool allowedIn(const QString& id, const QString& parent);

}  // namespace qthtml
