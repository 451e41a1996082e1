/*
 * Turns a list's markup into its marker and the marker into text. listMarker gives the tag's
 * default style, then readType and readStyle overwrite fields in the order the tag's attributes
 * and rules are met, and of() renders item numbers from the result. listStyleNamed and
 * listStyleName both depend on the order of the Style enumerators. markerWidth measures the
 * finished text in the application font.
 */
#include "ui/QtListMarker.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QStringList>
#include <QVector>

#include <cmath>

namespace qthtml {

namespace {

// Qt writes roman numbers up to 4999, "?" beyond.
QString roman(int n, bool upper)
{
    if (n >= 5000)
        return QStringLiteral("?");
    // Greedy table, largest value first, with the subtractive pairs in between: 1994 takes m, cm,
    // xc, iv and gives "mcmxciv". Zero or a negative n matches no row and yields an empty numeral.
    static const struct {
        int value;
        const char* lower;
    } digits[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                  {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    QString written;
    for (const auto& d : digits) {
        for (; n >= d.value; n -= d.value)
            written += QLatin1String(d.lower);
    }
    return upper ? written.toUpper() : written;
}

}  // namespace

QString ListMarker::of(int n, bool rightToLeft) const
{
    // In a right-to-left block, numbered markers swap prefix and suffix: a decimal marker with
    // suffix "." gives ".3" for item 3. The recursive call uses the default left-to-right
    // direction, so it does not swap again.
    if (rightToLeft && numbered())
        return ListMarker{style, suffix, prefix, indent}.of(n);
    switch (style) {
    case None: return QString();
    case Disc: return QStringLiteral("\u2022");
    case Circle: return QStringLiteral("\u25E6");
    case Square: return QStringLiteral("\u25AA");
    case Decimal: return prefix + QString::number(n) + suffix;
    case LowerAlpha:
    case UpperAlpha: {
        QString letters;
        // Bijective base 26, with no zero digit. Decrementing before each digit makes 26 give "z",
        // and 27 give "aa" (27-1=26 gives 'a', 26/26=1, 1-1=0 gives 'a'). An n of 0 or less gives
        // no letters, only prefix and suffix.
        for (int c = n; c > 0; c /= 26) {
            --c;
            letters.prepend(QChar((style == UpperAlpha ? 'A' : 'a') + c % 26));
        }
        return prefix + letters + suffix;
    }
    case LowerRoman:
    case UpperRoman: return prefix + roman(n, style == UpperRoman) + suffix;
    }
    return QString();
}

bool listStyleNamed(const QString& name, bool typeAttribute, ListMarker::Style* style)
{
    if (typeAttribute) {
        static const struct {
            const char* name;
            ListMarker::Style style;
        } types[] = {{"1", ListMarker::Decimal},
                     {"a", ListMarker::LowerAlpha},
                     {"A", ListMarker::UpperAlpha},
                     {"i", ListMarker::LowerRoman},
                     {"I", ListMarker::UpperRoman}};
        for (const auto& t : types) {
            if (name == QLatin1String(t.name)) {
                *style = t.style;
                return true;
            }
        }
    }
    static const struct {
        const char* name;
        ListMarker::Style style;
    } names[] = {{"disc", ListMarker::Disc},
                 {"circle", ListMarker::Circle},
                 {"square", ListMarker::Square},
                 {"none", ListMarker::None},
                 {"decimal", ListMarker::Decimal},
                 {"lower-alpha", ListMarker::LowerAlpha},
                 {"upper-alpha", ListMarker::UpperAlpha},
                 {"lower-roman", ListMarker::LowerRoman},
                 {"upper-roman", ListMarker::UpperRoman}};
    const QString lower = name.toLower();
    for (const auto& n : names) {
        // For a type attribute only the bullet names, the enumerators before Decimal, are
        // accepted: type="Circle" gives Circle, while type="decimal" returns false.
        if (lower == QLatin1String(n.name) && (!typeAttribute || n.style < ListMarker::Decimal)) {
            *style = n.style;
            return true;
        }
    }
    // Leaves *style unchanged, so readType and readStyle keep the earlier value for an unknown
    // name.
    return false;
}

QString cssString(const QString& value)
{
    // Only a value that opens and closes with the same quote mark counts: "'. '" gives ". ". An
    // unquoted value gives a null string, which callers test with isNull().
    if (value.size() >= 2 && (value[0] == QLatin1Char('"') || value[0] == QLatin1Char('\'')) &&
        value.endsWith(value[0]))
        return value.mid(1, value.size() - 2);
    return QString();
}

ListMarker listMarker(const QString& name)
{
    ListMarker marker;
    // Exact, case-sensitive match: only "ol" is numbered, and every other name, ul included, gets
    // Disc.
    marker.style = name == QLatin1String("ol") ? ListMarker::Decimal : ListMarker::Disc;
    return marker;
}

void ListMarker::readType(const QStringRef& type)
{
    listStyleNamed(type.trimmed().toString(), true, &style);
}

void ListMarker::readStyle(const QStringRef& css)
{
    for (const QStringRef& declaration : css.split(QLatin1Char(';'))) {
        const int colon = declaration.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString property = declaration.left(colon).trimmed().toString().toLower();
        QString value = declaration.mid(colon + 1).trimmed().toString();
        value.remove(QStringLiteral("!important"), Qt::CaseInsensitive);
        value = value.trimmed();
        if (property == QLatin1String("list-style-type")) {
            listStyleNamed(value, false, &style);
        } else if (property == QLatin1String("list-style")) {
            // The shorthand's first word that names a style wins; other words are passed over
            // because listStyleNamed returns false for them.
            for (const QString& word : value.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                if (listStyleNamed(word, false, &style))
                    break;
            }
        } else if (property == QLatin1String("-qt-list-number-prefix")) {
            const QString written = cssString(value);
            if (!written.isNull())
                prefix = written;
        } else if (property == QLatin1String("-qt-list-indent")) {
            bool ok = false;
            const int given = value.toInt(&ok);
            if (ok && given >= 0)
                indent = given;
        } else if (property == QLatin1String("-qt-list-number-suffix")) {
            const QString written = cssString(value);
            if (!written.isNull())
                suffix = written;
        }
    }
}

int cssInteger(const QStringRef& css, const char* property, int otherwise)
{
    int found = otherwise;
    if (!css.contains(QLatin1String(property), Qt::CaseInsensitive))
        return found;
    for (const QStringRef& declaration : css.split(QLatin1Char(';'))) {
        const int colon = declaration.indexOf(QLatin1Char(':'));
        if (colon < 0 || declaration.left(colon).trimmed().compare(QLatin1String(property), Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        const int value = declaration.mid(colon + 1).trimmed().toInt(&ok);
        // Each valid value overwrites the previous one, so the last wins. An unparsable value
        // keeps the earlier one rather than resetting to otherwise.
        if (ok)
            found = value;
    }
    return found;
}

const char* listStyleName(ListMarker::Style style)
{
    static const char* const names[] = {"none",        "disc",        "circle",      "square",     "decimal",
                                        "lower-alpha", "upper-alpha", "lower-roman", "upper-roman"};
    // Indexed by enumerator value, so the names must follow the enum's order, and style must be
    // one of the enumerators.
    return names[style];
}

int markerWidth(const QString& markerText)
{
    // Without a GUI application no font can be measured: a wide estimate.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 8 * markerText.size();
    // Rounded up so that a hanging indent is never narrower than the drawn text.
    const QFontMetricsF metrics(QGuiApplication::font());
    return static_cast<int>(std::ceil(metrics.horizontalAdvance(markerText)));
}

}  // namespace qthtml
