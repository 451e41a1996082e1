#include "ui/BoxText.h"

#include "core/ShownText.h"
#include "ui/LineBreaks.h"

#include <QFont>
#include <QFontMetrics>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace boxtext {

QString leftOutLine(int lines)
{
    return QStringLiteral("……（另有%1行未显示）").arg(lines);
}

QString fitted(const QString& text, const QFont& font, const QSize& room)
{
    const QFontMetrics metrics(font);
    const int width = std::max(1, room.width());
    // n lines take n line spacings, and the height of a line beyond its
    // spacing once more when the font's leading is negative.
    const int extra = std::max(0, metrics.height() - metrics.lineSpacing());
    const int maxLines = std::max(2, (room.height() - extra) / std::max(1, metrics.lineSpacing()));
    // No character is drawn narrower than a pixel, so no more of a line than
    // this can show: a line is cut to it before it is laid out, and laying
    // out a line of millions of characters would take seconds.
    const int maxChars = maxLines * width;
    // "\r\n" and "\r" end lines as "\n" does; breaks at the end add no line.
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    while (plain.endsWith(QLatin1Char('\n')))
        plain.chop(1);
    const int sourceLines = plain.count(QLatin1Char('\n')) + 1;

    // Source lines (cut) and their wrapped lines, until they are more than
    // the room holds; the lines after those are only counted.
    QStringList source;
    std::vector<QStringList> lines;
    int total = 0;
    for (int start = 0; start <= plain.size() && total <= maxLines;) {
        int end = plain.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = plain.size();
        source << shown::cut(QStringView(plain).mid(start, end - start), maxChars);
        lines.push_back(breakLine(source.back(), font, width));
        total += lines.back().size();
        start = end + 1;
    }
    QStringList shown;
    if (total <= maxLines) {
        for (const QStringList& l : lines)
            shown << l;
        return shown.join(QLatin1Char('\n'));
    }

    // One line goes to the count of what is left out.
    const int budget = maxLines - 1;
    size_t whole = 0;
    while (whole < lines.size() && shown.size() + lines[whole].size() <= budget)
        shown << lines[whole++];
    if (whole == 0) {
        // The first line alone is too long: as much of it as fits.
        const QStringList& first = lines.front();
        shown = first.mid(0, budget - 1);
        int start = 0;
        for (const QString& l : shown)
            start += l.size();
        shown << metrics.elidedText(source.front().mid(start), Qt::ElideRight, width);
        whole = 1;
    }
    const int leftOut = sourceLines - static_cast<int>(whole);
    if (leftOut > 0)
        shown << leftOutLine(leftOut);
    return shown.join(QLatin1Char('\n'));
}

}  // namespace boxtext
