/*
 * Collects the CSS rules whose selector is a single class and gives back the declarations for the
 * classes an element names. read walks the text by brace depth, hands each top-level block to
 * keep, and returns the depth it ends at, so the next piece of text can continue inside an open
 * block. keep files the declarations under the class name with a running order, and
 * declarationsFor joins the declarations of several classes in that order.
 */
#include "ui/QtClassRules.h"

#include <algorithm>

namespace qthtml {

namespace {

// Letters, '_' and '-' count as name characters, and a digit counts only after the first
// character: '.a1' is a class name, '.1a' is not.
bool isNameChar(QChar c, bool first)
{
    const ushort u = c.unicode();
    const bool letter = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == '-';
    return letter || (!first && u >= '0' && u <= '9');
}

// `selector` (trimmed) as one class: its name; null otherwise.
QStringRef className(const QStringRef& selector)
{
    // Any other selector shape gives a null reference: '.a.b', '.a b', 'p.a' and a lone '.' all
    // fail.
    if (selector.size() < 2 || selector.at(0) != QLatin1Char('.'))
        return QStringRef();
    for (int k = 1; k < selector.size(); ++k) {
        if (!isNameChar(selector.at(k), k == 1))
            return QStringRef();
    }
    return selector.mid(1);
}

}  // namespace

int ClassRules::read(const QStringRef& css, int depth)
{
    int statement = 0;  // where the statement being read starts
    int open = -1;      // its block's '{' at the top
    for (int at = 0; at < css.size(); ++at) {
        const QChar c = css.at(at);
        if (c == QLatin1Char('{')) {
            // Only the top-level '{' is noted. In '@media x { .a { c: d } }' the inner rule is
            // never kept alone; the whole block reaches keep with the selector '@media x', which
            // is no class.
            if (depth++ == 0)
                open = at;
        } else if (c == QLatin1Char('}')) {
            if (depth == 0) {
                statement = at + 1;  // a block closed that opened before `css`
                continue;
            }
            if (--depth == 0 && open >= 0)
                keep(css.mid(statement, open - statement).trimmed(), css.mid(open + 1, at - open - 1).trimmed());
            if (depth == 0) {
                statement = at + 1;
                open = -1;
            }
        } else if (c == QLatin1Char(';') && depth == 0) {
            statement = at + 1;  // an @-statement without a block
        }
    }
    return depth;
}

void ClassRules::keep(const QStringRef& selector, const QStringRef& declarations)
{
    const QStringRef name = className(selector);
    if (name.isNull() || declarations.isEmpty())
        return;
    for (const char* unsafe : {"\"", "<"}) {
        if (declarations.contains(QLatin1String(unsafe)))
            return;
    }
    // Several rules of the same class all stay, each tagged with its place in the text.
    rules_[name.toString()].emplace_back(order_++, declarations.toString());
}

QString ClassRules::declarationsFor(const QStringRef& classes, int most, bool* tooLong) const
{
    *tooLong = false;
    std::vector<const std::pair<int, QString>*> found;
    qint64 size = 0;
    for (const QStringRef& name : classes.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const auto rules = rules_.constFind(name.toString());
        if (rules == rules_.constEnd())
            continue;
        for (const auto& rule : *rules) {
            // Each rule counts its length plus one separator; once the sum passes `most`, the
            // result is empty and *tooLong is set. A class name given twice is counted twice.
            size += rule.second.size() + 1;
            if (size > most) {
                *tooLong = true;
                return QString();
            }
            found.push_back(&rule);
        }
    }
    // Sorting by order puts the rules in style-sheet order and places duplicates side by side for
    // unique. For example, with .a{x:1} before .b{y:2}, the classes 'b a a' give 'x:1;y:2'.
    std::sort(found.begin(), found.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    QString declarations;
    for (const auto* rule : found) {
        if (!declarations.isEmpty())
            declarations += QLatin1Char(';');
        declarations += rule->second;
    }
    return declarations;
}

}  // namespace qthtml
