#pragma once

#include <QString>

// The label for a menu entry, button or check box that shows `text` (a
// phrase, a name the pupil typed) exactly as typed: each '&' is doubled, so
// none becomes a shortcut mark ("A&B卷" would show as "AB卷" with B
// underlined). The entry's own text then holds the doubled form; keep the
// typed text elsewhere (QAction::setData) when it is needed back.
inline QString literalLabel(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}
