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

namespace pastedhtml {

namespace {

const QChar kBeyond = QChar::ObjectReplacementCharacter;

// A comment, a style sheet, or a tag (quoted values may hold '>'). The
// possessive repeats keep every try linear.
const QRegularExpression& token()
{
    static const QRegularExpression re(
        QStringLiteral("<!--.*?-->|<style\\b[^>]*+>.*?</style\\s*>|<([a-zA-Z][^\\s/>]*+)(?:[^>\"']++|\"[^\"]*+\"|'[^']*+')*+>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return re;
}

const QRegularExpression& sourceAttribute()
{
    static const QRegularExpression re(
        QStringLiteral("[\\s\"'/]src\\s*=\\s*(?:\"([^\"]*+)\"|'([^']*+)'|([^\\s>]++))"),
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
        QStringLiteral("background(?:-color)?\\s*:\\s*transparent\\s*(?:!\\s*important\\s*)?;?"),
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
            code = e == QLatin1String("amp") ? '&' : e == QLatin1String("lt") ? '<' : e == QLatin1String("gt") ? '>' : e == QLatin1String("quot") ? '"' : '\'';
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
    const auto text = [&out](const QStringRef& part) {
        if (!part.contains(kBeyond)) {
            out += part;
            return;
        }
        for (const QChar c : part) {
            if (c != kBeyond)
                out += c;
        }
    };
    int from = 0;
    auto it = token().globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        text(html.midRef(from, m.capturedStart() - from));
        from = m.capturedEnd();
        const QString found = m.captured();
        const QString name = m.captured(1);
        if (found.startsWith(QLatin1String("<!--")))
            out += found;
        else if (name.isEmpty())
            out += withoutTransparent(found);  // a style sheet
        else if (name.compare(QLatin1String("img"), Qt::CaseInsensitive) != 0)
            out += cleanedTag(found);
        else if (pictures.keeps(found))
            out += found;
        else
            out += kBeyond;
    }
    text(html.midRef(from));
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
