/*
 * Removes CSS declarations that give a background no colour, either from style text or from the
 * style attribute of a start tag. withoutInTag finds the quoted style value and hands it to
 * withoutInCss. That runs a cheap screen, then withoutDeclarations with isClearBackground, which
 * splits at ':' and tests the value with isClearColour.
 */
#include "ui/ClearBackground.h"

#include <QRegularExpression>

namespace clearbackground {
namespace {

// "RGBA(0,0,0,0) !important" becomes "rgba(0,0,0,0)" and matches, because only zeros stand between
// the last comma and ')'; "rgba(1,2,3,0.5)" does not match.
bool isClearColour(QString value)
{
    value = value.toLower();
    value.remove(QStringLiteral("!important"));
    value = value.trimmed();
    if (value == QLatin1String("transparent"))
        return true;
    // Possessive: no run of blanks is tried two ways (a pasted style is a
    // stranger's).
    static const QRegularExpression zeroAlpha(
        QStringLiteral("^(rgba|hsla)\\s*+\\([^)]*,\\s*+0*+(?:\\.0*+)?%?\\s*+\\)$"));
    return zeroAlpha.match(value).hasMatch();
}

bool isClearBackground(const QStringRef& declaration)
{
    const int colon = declaration.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    const QString property = declaration.left(colon).trimmed().toString().toLower();
    return (property == QLatin1String("background") || property == QLatin1String("background-color")) &&
           isClearColour(declaration.mid(colon + 1).toString());
}

}  // namespace

QString withoutDeclarations(const QString& css, const std::function<bool(const QStringRef&)>& drop)
{
    // Declarations end at ';', '{' or '}'; one dropped goes with its ';'.
    QString out;
    out.reserve(css.size());
    int from = 0;
    // The loop runs one step past the end so that a final declaration without ';' is tested too:
    // "color:red;background:transparent" gives "color:red;".
    for (int i = 0; i <= css.size(); ++i) {
        const bool end = i == css.size();
        if (!end && css[i] != QLatin1Char(';') && css[i] != QLatin1Char('{') && css[i] != QLatin1Char('}'))
            continue;
        const QStringRef declaration = css.midRef(from, i - from);
        from = i + 1;
        if (drop(declaration)) {
            // A dropped declaration ending at '{' or '}' keeps that brace, so the rules around it
            // stay whole.
            if (!end && css[i] != QLatin1Char(';'))
                out += css[i];
            continue;
        }
        out += declaration;
        if (!end)
            out += css[i];
    }
    return out;
}

QString withoutInCss(const QString& css)
{
    // Every clear value holds "transparent", "a(" or "a ("; text with none of these comes back
    // unsplit.
    if (!css.contains(QLatin1String("transparent"), Qt::CaseInsensitive) &&
        !css.contains(QLatin1String("a("), Qt::CaseInsensitive) &&
        !css.contains(QLatin1String("a ("), Qt::CaseInsensitive))
        return css;
    return withoutDeclarations(css, isClearBackground);
}

QString withoutInTag(const QString& tag)
{
    static const QRegularExpression style(QStringLiteral("\\sstyle\\s*=\\s*(\"([^\"]*)\"|'([^']*)')"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = style.match(tag);
    if (!match.hasMatch())
        return tag;
    // Group 2 holds a double-quoted value and group 3 a single-quoted one; only the value's span
    // is replaced, leaving its quotes and the rest of the tag as written.
    const int valueIndex = match.capturedStart(2) >= 0 ? 2 : 3;
    const QString cleaned = withoutInCss(match.captured(valueIndex));
    if (cleaned == match.captured(valueIndex))
        return tag;
    QString out = tag;
    out.replace(match.capturedStart(valueIndex), match.capturedLength(valueIndex), cleaned);
    return out;
}

}  // namespace clearbackground
