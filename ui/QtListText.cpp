/*
 * Scans list text as written, its entities still encoded, to decide whether an item shows anything
 * and where paragraph breaks split it. It also reads the white-space and list-style parts of style
 * attributes and sheets. referenceAt decodes only numeric references and three blank names;
 * showsText and nextBreak skip each reference it recognizes whole. SheetRules::read accumulates
 * across every sheet passed to it.
 */
#include "ui/QtListText.h"

#include "ui/QtLayoutBound.h"

#include <QVector>

#include <algorithm>

namespace qthtml {

namespace {

// The character reference at text[at] == '&' as Qt reads one: its
// character (0: not a numeric one), and its length (0: no reference).
struct Reference {
    uint character = 0;
    int length = 0;
    bool blankName = false;  // a named blank Qt joins (&ensp; &emsp; &thinsp;)
};

Reference referenceAt(const QStringRef& text, int at)
{
    Reference found;
    // A reference needs a ';' at most 12 characters after the '&'. "&#8233;" has its ';' 6 after
    // and yields character 8233 with length 7. A missing ';' or an unparsable number yields length
    // 0.
    const int semicolon = text.indexOf(QLatin1Char(';'), at + 1);
    if (semicolon < 0 || semicolon - at > 12)
        return found;
    const QStringRef body = text.mid(at + 1, semicolon - at - 1);
    if (body.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const bool hex = body.size() > 1 && (body.at(1) == QLatin1Char('x') || body.at(1) == QLatin1Char('X'));
        const uint value = body.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
        if (!ok)
            return found;
        found.character = value;
    } else {
        found.blankName = body == QLatin1String("ensp") || body == QLatin1String("emsp") ||
                          body == QLatin1String("thinsp");
    }
    found.length = semicolon - at + 1;
    return found;
}

bool lineEnd(uint c)
{
    return c == '\n' || c == '\r';
}

bool shows(uint c, bool keepsBlanks)
{
    if (keepsBlanks)
        return !lineEnd(c);
    // Where blanks are joined, non-BMP code points, non-blanks, the no-break space and U+2029
    // show, the last two although QChar counts them as space.
    return c > 0xffff || !QChar(c).isSpace() || c == QChar::Nbsp || c == QChar::ParagraphSeparator;
}

}  // namespace

bool showsText(const QStringRef& text, bool keepsBlanks)
{
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('&')) {
            if (shows(c.unicode(), keepsBlanks))
                return true;
            continue;
        }
        const Reference reference = referenceAt(text, i);
        if (reference.length == 0 || (reference.character == 0 && !reference.blankName))
            return true;  // a '&' as it stands, a named character
        // A numeric reference is judged by its character; a joined blank name shows only where
        // blanks are kept.
        if (reference.character != 0 ? shows(reference.character, keepsBlanks) : keepsBlanks)
            return true;
        i += reference.length - 1;
    }
    return false;
}

Break nextBreak(const QStringRef& text, int from, bool keepsNewlines)
{
    for (int i = from; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        if (c == QChar::ParagraphSeparator || (keepsNewlines && c == '\n'))
            return {i, 1};
        if (c != '&')
            continue;
        const Reference reference = referenceAt(text, i);
        // A raw break takes one character, and an encoded one takes its whole reference ("&#10;"
        // gives length 5), so the caller can resume right after it.
        if (reference.character == QChar::ParagraphSeparator || (keepsNewlines && lineEnd(reference.character)))
            return {i, reference.length};
    }
    return {static_cast<int>(text.size()), 0};
}

QString declared(const QStringRef& css, const char* property, bool* found)
{
    if (found)
        *found = false;
    QString value;
    if (!css.contains(QLatin1String(property), Qt::CaseInsensitive))
        return value;
    for (const QStringRef& declaration : css.split(QLatin1Char(';'))) {
        const int colon = declaration.indexOf(QLatin1Char(':'));
        if (colon < 0 ||
            declaration.left(colon).trimmed().compare(QLatin1String(property), Qt::CaseInsensitive) != 0)
            continue;
        // Later matching declarations overwrite value, so the last one wins. Lower-casing first
        // makes the removal of !important case-insensitive.
        value = declaration.mid(colon + 1).toString().toLower();
        value.remove(QStringLiteral("!important"));
        value = value.trimmed();
        if (found)
            *found = true;
    }
    return value;
}

bool keepsNewlines(const QStringRef& css, bool inherited)
{
    bool found = false;
    const QString value = declared(css, "white-space", &found);
    // Any other value keeps newlines: pre, pre-wrap, pre-line, and even an empty value.
    return found ? value != QLatin1String("normal") && value != QLatin1String("nowrap") : inherited;
}

void SheetRules::read(const QStringRef& sheet)
{
    const auto names = [](const QStringRef& css, const char* what) {
        return css.contains(QLatin1String(what), Qt::CaseInsensitive);
    };
    for (const QStringRef& rule : sheet.split(QLatin1Char('}'))) {
        const int open = rule.indexOf(QLatin1Char('{'));
        if (open < 0)
            continue;
        const QStringRef body = rule.mid(open + 1);
        const bool whiteSpace = names(body, "white-space");
        const bool marks = names(body, "list-style") || names(body, "-qt-list");
        if (!whiteSpace && !marks)
            continue;
        const bool kept = whiteSpace && qthtml::keepsNewlines(body, false);
        const QString whiteSpaceValue = whiteSpace ? declared(body, "white-space") : QString();
        joinsBlanks = joinsBlanks || (whiteSpace && !qthtml::breaksAtBlanks(whiteSpaceValue));
        for (const QStringRef& selector : rule.left(open).split(QLatin1Char(','))) {
            const QString name = selector.trimmed().toString().toLower();
            // A selector is plain only when, lower-cased, it consists of ASCII letters and digits:
            // "li" is plain, while "p.a", "ol li" and "*" are not.
            const bool plain = !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
                return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
            });
            if (plain && whiteSpace)
                keepsNewlines.insert(name, kept);
            if (plain && marks && (name == QLatin1String("ol") || name == QLatin1String("ul")))
                declarations[name] += body.toString() + QLatin1Char(';');
            keepsEverywhere = keepsEverywhere || (!plain && kept);
            marksOtherwise = marksOtherwise || (!plain && marks);
        }
    }
}

}  // namespace qthtml
