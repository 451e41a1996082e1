#include "capture/question/PastedBorders.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "ui/CssBorderWidths.h"

namespace pastedborders {

namespace {

// A declaration that sets border widths: its name and colon, its value.
const QRegularExpression& widthDeclaration()
{
    static const QRegularExpression re(
        QStringLiteral("(?<![-\\w])(border(?:-(?:top|right|bottom|left))?(?:-width)?\\s*:)([^;]*+)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// A whole part of a declaration's value that is a width: a number with an
// absolute unit (a unitless one only when it is zero), or a keyword.
const QRegularExpression& width()
{
    static const QRegularExpression re(
        QStringLiteral("^(?:([0-9]++(?:\\.[0-9]*+)?|\\.[0-9]++)(pt|pc|px|in|cm|mm|q)?|(thin|medium|thick))$"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& lineStyle()
{
    static const QRegularExpression re(
        QStringLiteral("^(?:none|hidden|dotted|dashed|solid|double|groove|ridge|inset|outset)$"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// CSS pixels per unit.
double pixelsPer(const QString& unit)
{
    const QString u = unit.toLower();
    if (u == QLatin1String("pt"))
        return 96.0 / 72.0;
    if (u == QLatin1String("pc"))
        return 16.0;
    if (u == QLatin1String("in"))
        return 96.0;
    if (u == QLatin1String("cm"))
        return 96.0 / 2.54;
    if (u == QLatin1String("mm"))
        return 96.0 / 25.4;
    if (u == QLatin1String("q"))
        return 96.0 / 101.6;
    return 1.0;
}

// Whole pixels of a number in `unit`: zero stays zero, anything above it
// is at least one pixel and at most the bound.
int wholePixels(const QString& number, const QString& unit)
{
    bool ok = false;
    const double px = number.toDouble(&ok) * pixelsPer(unit);
    if (ok && std::isfinite(px) && px <= 0)
        return 0;
    if (!ok || !std::isfinite(px) || px >= kMaxBorderPixels)
        return kMaxBorderPixels;
    return std::max(1, static_cast<int>(std::lround(px)));
}

// The pixels of `part` when it is a width.
std::optional<int> widthPixels(const QString& part)
{
    const QRegularExpressionMatch m = width().match(part);
    if (!m.hasMatch())
        return std::nullopt;
    if (m.capturedLength(3) > 0)
        return cssborder::keywordPixels(m.captured(3));
    if (m.capturedLength(2) == 0 && m.captured(1).toDouble() != 0)
        return std::nullopt;  // a unitless number other than zero
    return wholePixels(m.captured(1), m.captured(2));
}

// A value's parts at the top level ("1px solid rgb(0, 0, 0)" has three),
// and from the first "!" on, its priority.
struct Parts {
    QStringList parts;
    QString priority;
};

Parts partsOf(const QString& value)
{
    Parts out;
    QString part;
    int depth = 0;
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (depth == 0 && c == QLatin1Char('!')) {
            out.priority = QLatin1Char(' ') + value.mid(i).trimmed();
            break;
        }
        if (depth == 0 && c.isSpace()) {
            if (!part.isEmpty())
                out.parts << part;
            part.clear();
            continue;
        }
        depth += c == QLatin1Char('(') ? 1 : c == QLatin1Char(')') && depth > 0 ? -1 : 0;
        part += c;
    }
    if (!part.isEmpty())
        out.parts << part;
    return out;
}

// The edges in CSS's order.
enum Side { Top, Right, Bottom, Left };

// The edge a declaration's name gives, or -1 for all four.
int sideOf(const QString& name)
{
    static const char* const names[] = {"top", "right", "bottom", "left"};
    for (int side = Top; side <= Left; ++side) {
        if (name.contains(QLatin1String(names[side]), Qt::CaseInsensitive))
            return side;
    }
    return -1;
}

// The edges the `index`th of `count` values of border-width sets.
std::vector<int> widthSides(int index, int count)
{
    switch (count) {
    case 1: return {Top, Right, Bottom, Left};
    case 2: return index == 0 ? std::vector<int>{Top, Bottom} : std::vector<int>{Right, Left};
    case 3: return index == 1 ? std::vector<int>{Right, Left} : std::vector<int>{index == 0 ? Top : Bottom};
    default: return {index};
    }
}

// Which edges are left with a zero width, in the order of the declarations.
using Zero = std::array<bool, 4>;

// A shorthand ("border", "border-top" ...) written as Qt's import reads it:
// width, style, colour, in that order (Qt drops what comes out of it, as in
// Word's "solid windowtext 1.5pt"), the width in pixels. A shorthand
// without a width sets CSS's medium.
QString shorthand(const QString& name, const QString& value, Zero& zero)
{
    const Parts parts = partsOf(value);
    QStringList widths, styles, others;
    int px = cssborder::kMediumPixels;
    for (const QString& part : parts.parts) {
        if (const std::optional<int> w = widthPixels(part); w && widths.isEmpty()) {
            px = *w;
            widths << QString::number(px) + QStringLiteral("px");
        } else if (lineStyle().match(part).hasMatch()) {
            styles << part;
        } else {
            others << part;
        }
    }
    const int side = sideOf(name);
    for (int s = Top; s <= Left; ++s) {
        if (side < 0 || side == s)
            zero[s] = px == 0;
    }
    return QLatin1Char(' ') + (widths + styles + others).join(QLatin1Char(' ')) + parts.priority;
}

// A width longhand ("border-width", "border-top-width") with its widths in
// pixels.
QString longhand(const QString& name, const QString& value, Zero& zero)
{
    Parts parts = partsOf(value);
    const int side = sideOf(name);
    const int count = static_cast<int>(parts.parts.size());
    for (int i = 0; i < count; ++i) {
        const std::optional<int> w = widthPixels(parts.parts[i]);
        if (w)
            parts.parts[i] = QString::number(*w) + QStringLiteral("px");
        for (const int s : side >= 0 ? std::vector<int>{side} : widthSides(i, count)) {
            if (s >= Top && s <= Left)
                zero[s] = w && *w == 0;
        }
    }
    return QLatin1Char(' ') + parts.parts.join(QLatin1Char(' ')) + parts.priority;
}

}  // namespace

// A style attribute's value with its border widths in pixels. An edge
// whose width ends at zero also gets the style none at the end: Qt's import
// keeps no zero width, and would draw that edge's style at its default
// width.
QString styleInPixels(const QString& css)
{
    if (!css.contains(QLatin1String("border"), Qt::CaseInsensitive))
        return css;
    QString out;
    Zero zero{false, false, false, false};
    int from = 0;
    auto it = widthDeclaration().globalMatch(css);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += css.midRef(from, m.capturedStart(2) - from);
        const QString name = m.captured(1);
        out += name.contains(QLatin1String("width"), Qt::CaseInsensitive) ? longhand(name, m.captured(2), zero)
                                                                          : shorthand(name, m.captured(2), zero);
        from = m.capturedEnd(2);
    }
    out += css.midRef(from);
    static const char* const names[] = {"top", "right", "bottom", "left"};
    for (int side = Top; side <= Left; ++side) {
        if (zero[side])
            out += QStringLiteral("; border-%1-style: none").arg(QLatin1String(names[side]));
    }
    return out;
}

}  // namespace pastedborders
