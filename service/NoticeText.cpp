#include "service/NoticeText.h"

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextFragment>
#include <QUrl>

#include <algorithm>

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
    text.replace(QChar::LineSeparator, QStringLiteral("<br>"));
    return text;
}

QString fragmentHtml(const QTextFragment& fragment)
{
    QString html = escapedText(fragment.text());
    if (html.isEmpty())
        return html;
    const QTextCharFormat format = fragment.charFormat();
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

// `text` cut to `maxChars` characters, never inside a surrogate pair, with
// "…" in place of what was cut.
QString cut(const QString& text, int maxChars)
{
    if (text.size() <= maxChars)
        return text;
    int keep = maxChars;
    if (keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep) + QChar(0x2026);
}

// The first `maxBytes` bytes of a UTF-8 text, decoded: no more of a text
// is read than what is kept of it can take. (A character cut in two at the
// end decodes as one mark, beyond what is kept.)
QString utf8Prefix(const std::string& text, size_t maxBytes)
{
    const size_t size = std::min(text.size(), maxBytes);
    return QString::fromUtf8(text.data(), static_cast<int>(size));
}

}  // namespace

QString lineHtml(const QString& line)
{
    const QString given = cut(line, kNoticeLineChars);
    platform::ProgramDocument document;
    document.setHtml(given);
    QString html;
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
    // A character takes at most 4 bytes of UTF-8; one more character tells
    // that a line goes on beyond its bound.
    const size_t maxBytes = 4 * static_cast<size_t>(kNoticeLineChars + 1);
    QString html;
    int budget = kNoticeChars;
    size_t shown = 0;
    for (; shown < lines.size() && shown < static_cast<size_t>(kNoticeLines) && budget > 0; ++shown) {
        const QString line = cut(utf8Prefix(lines[shown], maxBytes), std::min(budget, kNoticeLineChars));
        budget -= line.size();
        if (shown > 0)
            html += QStringLiteral("<br>");
        html += lineHtml(line);
    }
    return ShownLines{html, static_cast<int>(shown), static_cast<int>(lines.size() - shown)};
}

QString titleText(const std::string& title)
{
    return cut(utf8Prefix(title, 4 * static_cast<size_t>(kNoticeTitleChars + 1)), kNoticeTitleChars);
}

}  // namespace notice
