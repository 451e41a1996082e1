/*
 * Rebuilds the service's notice lines as the program's own HTML. Each line is cut, parsed into a
 * ProgramDocument that loads nothing, and written out again fragment by fragment, keeping only the
 * text, bold, italic and web links. shownLines applies the line and character budgets across the
 * lines, and titleText cuts the title.
 */
#include "service/NoticeText.h"

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextFragment>
#include <QUrl>

#include <algorithm>

#include "core/ShownText.h"
#include "platform/ProgramDocument.h"
#include "service/WebAddress.h"

namespace notice {
namespace {

// The text of a fragment, escaped, with its line breaks as <br>; the
// places of pictures (and other objects) are left out.
QString escapedText(QString text)
{
    text.remove(QChar::ObjectReplacementCharacter);
    text = text.toHtmlEscaped();
    // Line separators stand for <br> inside a block; escaping first keeps these inserted tags from
    // being escaped.
    text.replace(QChar::LineSeparator, QStringLiteral("<br>"));
    return text;
}

QString fragmentHtml(const QTextFragment& fragment)
{
    QString html = escapedText(fragment.text());
    if (html.isEmpty())
        return html;
    const QTextCharFormat format = fragment.charFormat();
    // Weights above QFont::Normal, such as DemiBold or Bold, become <b>.
    if (format.fontWeight() > QFont::Normal)
        html = QStringLiteral("<b>%1</b>").arg(html);
    if (format.fontItalic())
        html = QStringLiteral("<i>%1</i>").arg(html);
    // The address goes in percent-encoded: no quote, bracket or space of it
    // can end the attribute.
    if (format.isAnchor() && isWebAddress(format.anchorHref())) {
        const QString href = QString::fromLatin1(QUrl(format.anchorHref()).toEncoded());
        html = QStringLiteral("<a href=\"%1\">%2</a>").arg(href, html);
    }
    return html;
}

}  // namespace

QString lineHtml(const QString& line)
{
    const QString given = shown::cut(line, kNoticeLineChars);
    platform::ProgramDocument document;
    document.setHtml(given);
    QString html;
    // Each block after the first is joined with <br>, so paragraphs, list items and table cells
    // all end up as plain lines.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin())
            html += QStringLiteral("<br>");
        for (auto it = block.begin(); !it.atEnd(); ++it)
            html += fragmentHtml(it.fragment());
    }
    return html;
}

ShownLines shownLines(const std::vector<std::string>& lines)
{
    QString html;
    int budget = kNoticeChars;
    size_t shown = 0;
    // Stops at kNoticeLines lines or once the character budget is spent: with 4096 characters, a
    // first line of 4000 leaves 96 for the second, which is cut to that.
    for (; shown < lines.size() && shown < static_cast<size_t>(kNoticeLines) && budget > 0; ++shown) {
        const QString line = shown::text(lines[shown], std::min(budget, kNoticeLineChars));
        budget -= shown::length(line);
        if (shown > 0)
            html += QStringLiteral("<br>");
        html += lineHtml(line);
    }
    return ShownLines{html, static_cast<int>(shown), static_cast<int>(lines.size() - shown)};
}

QString titleText(const std::string& title)
{
    return shown::text(title, kNoticeTitleChars);
}

}  // namespace notice
