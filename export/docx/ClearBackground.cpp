/*
 * Removes from a start tag's style attribute each background or background-color declaration whose
 * colour paints nothing, keeping the other declarations and the rest of the tag.
 * withoutClearBackground finds the first style attribute, splits its value on ';' and keeps each
 * piece that isClearBackground rejects; isClearBackground checks the property name and passes the
 * value to isClearColour.
 */
#include "export/docx/ClearBackground.h"

#include <QRegularExpression>
#include <QStringList>

namespace docx {
namespace {

bool isClearColour(QString value)
{
    value = value.toLower();
    // Stripped before the comparison so that "transparent !important" still counts as clear.
    value.remove(QStringLiteral("!important"));
    value = value.trimmed();
    if (value == QLatin1String("transparent"))
        return true;
    // The last argument must be a zero: "rgba(255, 0, 0, 0)", "hsla(0,0%,50%,0.0)" and
    // "rgba(1,2,3,.0)" match, ".5" does not.
    static const QRegularExpression zeroAlpha(QStringLiteral("^(rgba|hsla)\\s*\\([^)]*,\\s*0*(\\.0*)?%?\\s*\\)$"));
    return zeroAlpha.match(value).hasMatch();
}

bool isClearBackground(const QString& declaration)
{
    const int colon = declaration.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    const QString property = declaration.left(colon).trimmed().toLower();
    return (property == QLatin1String("background") || property == QLatin1String("background-color")) &&
           isClearColour(declaration.mid(colon + 1));
}

}  // namespace

QString withoutClearBackground(const QString& tag)
{
    static const QRegularExpression style(QStringLiteral("\\sstyle\\s*=\\s*(\"([^\"]*)\"|'([^']*)')"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = style.match(tag);
    if (!match.hasMatch())
        return tag;
    // capturedStart is -1 for the group that took no part: group 2 is a double-quoted value, group
    // 3 a single-quoted one.
    const int valueIndex = match.capturedStart(2) >= 0 ? 2 : 3;
    const QStringList declarations = match.captured(valueIndex).split(QLatin1Char(';'));
    QStringList kept;
    for (const QString& declaration : declarations) {
        if (!isClearBackground(declaration))
            kept << declaration;
    }
    if (kept.size() == declarations.size())
        return tag;
    QString out = tag;
    // Empty pieces are kept, so "color:red;background:transparent;" becomes "color:red;".
    out.replace(match.capturedStart(valueIndex), match.capturedLength(valueIndex), kept.join(QLatin1Char(';')));
    return out;
}

}  // namespace docx
