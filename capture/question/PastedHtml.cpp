#include "capture/question/PastedHtml.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

#include <vector>

#include "capture/question/PastedBorders.h"

namespace pastedhtml {

namespace {

const QChar kBeyond = QChar::ObjectReplacementCharacter;

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// The name of the tag opening at `at` ("<name ..."), as it is written.
QString tagName(const QString& html, int at)
{
    int end = at + 1;
    while (end < html.size() && (html[end].isLetterOrNumber() || html[end] == QLatin1Char('-')))
        ++end;
    return html.mid(at + 1, end - at - 1);
}

// One past the '>' that ends the tag opening at `at` (a quoted value may
// hold '>'); -1 where none does.
int tagEnd(const QString& html, int at)
{
    QChar quote;
    for (int i = at + 1; i < html.size(); ++i) {
        const QChar c = html[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('>')) {
            return i + 1;
        }
    }
    return -1;
}

// One past the end of what opens at `at` and ends with `close` (a comment,
// a style sheet); the end of the page where nothing closes it.
int closedBy(const QString& html, int at, const QString& close)
{
    const int found = html.indexOf(close, at, Qt::CaseInsensitive);
    if (found < 0)
        return html.size();
    if (!close.endsWith(QLatin1Char('>'))) {
        const int end = html.indexOf(QLatin1Char('>'), found);
        return end < 0 ? html.size() : end + 1;
    }
    return found + close.size();
}

const QRegularExpression& sourceAttribute()
{
    static const QRegularExpression re(QStringLiteral("[\\s\"'/]src\\s*=\\s*(?:\"([^\"]*+)\"|'([^']*+)'|([^\\s>]++))"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& styleAttribute()
{
    static const QRegularExpression re(QStringLiteral("([\\s\"'/]style\\s*=\\s*)(\"[^\"]*+\"|'[^']*+')"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& transparentBackground()
{
    static const QRegularExpression re(
        QStringLiteral(
            "(?<![-\\w])background(?:-color)?\\s*:\\s*transparent\\s*(?:!\\s*important\\s*)?(?:;|(?=[\"'}]|$))"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

QString withoutTransparent(QString css)
{
    return css.remove(transparentBackground());
}

// The entities an attribute value may hold, undone as Qt undoes them.
QString undoEntities(const QString& value)
{
    if (!value.contains(QLatin1Char('&')))
        return value;
    static const QRegularExpression entity(QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|amp|lt|gt|quot|apos);"));
    QString out;
    int from = 0;
    auto it = entity.globalMatch(value);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += value.midRef(from, m.capturedStart() - from);
        const QString e = m.captured(1);
        uint code = 0;
        if (e.startsWith(QLatin1String("#x"), Qt::CaseInsensitive))
            code = e.mid(2).toUInt(nullptr, 16);
        else if (e.startsWith(QLatin1Char('#')))
            code = e.mid(1).toUInt();
        else
            code = e == QLatin1String("amp")    ? '&'
                   : e == QLatin1String("lt")   ? '<'
                   : e == QLatin1String("gt")   ? '>'
                   : e == QLatin1String("quot") ? '"'
                                                : '\'';
        if (code > 0 && code <= 0x10FFFF)
            out += QString::fromUcs4(&code, 1);
        from = m.capturedEnd();
    }
    out += value.midRef(from);
    return out;
}

// The tag with the transparent backgrounds of its style attribute gone.
QString cleanedTag(const QString& tag)
{
    if (!tag.contains(QLatin1String("transparent"), Qt::CaseInsensitive))
        return tag;
    const QRegularExpressionMatch style = styleAttribute().match(tag);
    if (!style.hasMatch())
        return tag;
    return tag.left(style.capturedStart(2)) + withoutTransparent(style.captured(2)) + tag.mid(style.capturedEnd(2));
}

// The picture tags of a page, counted by name against the bound.
class Pictures {
public:
    Pictures(int bound, const std::function<Claim(const QString&)>& claimOf) : bound_(bound), claimOf_(claimOf) {}

    // Whether the picture tag `tag` stays.
    bool keeps(const QString& tag)
    {
        const QRegularExpressionMatch src = sourceAttribute().match(tag);
        if (!src.hasMatch())
            return true;  // names nothing: nothing to store
        const QString name = undoEntities(src.captured(1) + src.captured(2) + src.captured(3));
        const auto known = seen_.constFind(name);
        if (known != seen_.constEnd())
            return *known;
        const Claim claim = claimOf_(name);
        bool kept = true;
        if (claim != Claim::AsIs && counted_ >= bound_) {
            kept = false;
            ++beyond_;
        } else if (claim == Claim::Stored) {
            ++counted_;
        }
        seen_.insert(name, kept);
        return kept;
    }
    int beyond() const { return beyond_; }

private:
    int bound_;
    const std::function<Claim(const QString&)>& claimOf_;
    QHash<QString, bool> seen_;
    int counted_ = 0;
    int beyond_ = 0;
};

}  // namespace

Prepared prepare(const QString& html, int bound, const std::function<Claim(const QString& name)>& claimOf)
{
    Prepared prepared;
    QString& out = prepared.html;
    out.reserve(html.size());
    Pictures pictures(bound, claimOf);
    // The text between tags, without the page's own U+FFFC.
    const auto text = [&out, &html](int from, int to) {
        const QStringRef part = html.midRef(from, to - from);
        if (!part.contains(kBeyond)) {
            out += part;
            return;
        }
        for (const QChar c : part) {
            if (c != kBeyond)
                out += c;
        }
    };
    // Each character is looked at a bounded number of times: a tag without
    // an end leaves the rest of the page as it is.
    int from = 0;
    for (int at = html.indexOf(QLatin1Char('<')); at >= 0; at = html.indexOf(QLatin1Char('<'), from)) {
        if (at + 1 >= html.size() || !(isAsciiLetter(html[at + 1]) || html.midRef(at, 4) == QLatin1String("<!--"))) {
            text(from, at + 1);
            from = at + 1;
            continue;
        }
        text(from, at);
        if (html.midRef(at, 4) == QLatin1String("<!--")) {
            from = closedBy(html, at + 4, QStringLiteral("-->"));
            out += html.midRef(at, from - at);
            continue;
        }
        const QString name = tagName(html, at);
        if (name.compare(QLatin1String("style"), Qt::CaseInsensitive) == 0) {
            from = closedBy(html, at, QStringLiteral("</style"));
            out += withoutTransparent(html.mid(at, from - at));
            continue;
        }
        const int end = tagEnd(html, at);
        if (end < 0) {
            from = at;
            break;
        }
        const QString tag = html.mid(at, end - at);
        from = end;
        if (name.compare(QLatin1String("img"), Qt::CaseInsensitive) != 0)
            out += pastedborders::inPixels(cleanedTag(tag));
        else if (pictures.keeps(tag))
            out += tag;
        else
            out += kBeyond;
    }
    text(from, html.size());
    prepared.beyond = pictures.beyond();
    return prepared;
}

void markBeyond(QTextDocument& document, const QString& name)
{
    std::vector<int> positions;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat())
                continue;
            const QString text = fragment.text();
            for (int i = text.indexOf(kBeyond); i >= 0; i = text.indexOf(kBeyond, i + 1))
                positions.push_back(fragment.position() + i);
        }
    }
    if (positions.empty())
        return;
    QTextImageFormat mark;
    mark.setName(name);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (int position : positions) {
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(mark);
    }
    cursor.endEditBlock();
}

}  // namespace pastedhtml
