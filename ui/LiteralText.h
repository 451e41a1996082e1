#pragma once

#include <QString>
#include <QTextDocument>

#include "core/ShownText.h"

// The label for a menu entry, button or check box that shows `text` (a
// phrase, a name the pupil typed) exactly as typed: each '&' is doubled, so
// none becomes a shortcut mark ("A&B卷" would show as "AB卷" with B
// underlined). The entry's own text then holds the doubled form; keep the
// typed text elsewhere (QAction::setData) when it is needed back.
inline QString literalLabel(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// A tool tip that shows `text` (a name, a database value) as the characters
// typed. A tip is laid out as rich text whenever its text looks like markup
// (Qt::mightBeRichText), so the text goes in escaped, as the paragraphs of a
// rich text of the program's own; a text longer than a tip can show is cut
// to its first kToolTipChars characters, "…" in place of the rest
// (shown::cut).
constexpr int kToolTipChars = 1000;
inline QString plainToolTip(const QString& text)
{
    return Qt::convertFromPlainText(shown::cut(text, kToolTipChars), Qt::WhiteSpaceNormal);
}
