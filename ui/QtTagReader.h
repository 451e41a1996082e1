#pragma once

#include <QString>
#include <QStringRef>

#include <algorithm>

#include "ui/QtHtml.h"

// How the walk of ui/QtHtml.h reads tags and attributes as Qt 5.15's HTML
// reader does (its parseWord(), parseAttributes()), over a page it keeps a
// view into.
namespace qthtml {

// Qt's eatSpace(): every blank but the paragraph separator.
inline bool eaten(QChar c)
{
    return c.isSpace() && c != QChar::ParagraphSeparator;
}

inline bool isPlain(const QStringRef& name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name) {
        const ushort u = c.unicode();
        const bool letter = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        if (!letter && u != '-' && u != ':' && u != '_' && u != '.')
            return false;
    }
    return true;
}

class TagReader {
protected:
    TagReader(const QString& html, const Edits& edits) : html_(html), n_(html.size()), edits_(edits) {}

    // An unquoted word as Qt's parseWord() reads it from `pos`: where it
    // ends, and whether it holds an entity.
    int word(int pos, bool* entity) const
    {
        *entity = false;
        for (; pos < n_; ++pos) {
            const QChar c = html_[pos];
            if (c == QLatin1Char('>') || c == QLatin1Char('<') || c == QLatin1Char('=') || c.isSpace())
                break;
            if (c == QLatin1Char('/') && pos + 2 < n_ && html_[pos + 1] == QLatin1Char('>'))
                break;
            if (c == QLatin1Char('&'))
                *entity = true;
        }
        return pos;
    }

    // A value as parseWord() reads it from `pos`: one past its end.
    int value(int pos) const
    {
        if (pos >= n_)
            return pos;
        const QChar quote = html_[pos];
        if (quote == QLatin1Char('"') || quote == QLatin1Char('\'')) {
            const int close = html_.indexOf(quote, pos + 1);
            return close < 0 ? n_ : close + 1;
        }
        bool entity = false;
        return word(pos, &entity);
    }

    // Qt's end of a tag: the first '>' from `pos`; whether a '/' came before.
    int tagEnd(int pos, bool* slash) const
    {
        *slash = false;
        for (; pos < n_ && html_[pos] != QLatin1Char('>'); ++pos) {
            if (html_[pos] == QLatin1Char('/'))
                *slash = true;
        }
        return std::min(pos + 1, n_);
    }

    bool quoteAt(int pos) const
    {
        return pos < n_ && (html_[pos] == QLatin1Char('"') || html_[pos] == QLatin1Char('\''));
    }

    // Qt's parseAttributes() from `pos`, each attribute to `found`: where it
    // stopped, or -(position + 1) of what the walk cannot read.
    template <class Found>
    int attributes(int pos, const Found& found) const
    {
        while (pos < n_) {
            while (pos < n_ && eaten(html_[pos]))
                ++pos;
            if (pos < n_ && (html_[pos] == QLatin1Char('>') || html_[pos] == QLatin1Char('/')))
                break;
            if (quoteAt(pos))
                return -(pos + 1);
            bool entity = false;
            const int keyEnd = word(pos, &entity);
            if (entity)
                return -(keyEnd + 1);
            if (keyEnd == pos)
                break;
            Attribute attribute;
            attribute.key = html_.midRef(pos, keyEnd - pos);
            pos = keyEnd;
            while (pos < n_ && eaten(html_[pos]))
                ++pos;
            if (pos < n_ && html_[pos] == QLatin1Char('=')) {
                ++pos;
                while (pos < n_ && eaten(html_[pos]))
                    ++pos;
                const int valueEnd = value(pos);
                attribute.token = html_.midRef(pos, valueEnd - pos);
                pos = valueEnd;
                if (attribute.value().isEmpty())
                    continue;  // Qt keeps no attribute of an empty value
            }
            if (isPlain(attribute.key))
                found(attribute);
        }
        return pos;
    }

    // Whether the tag being read keeps all its attributes (for an edit, or
    // for styles the walk writes into them).
    bool holdsAttributes() const { return edits_.startTag || allAttributes_; }

    const Attribute* attributeOf(const StartTag& tag, const char* key) const
    {
        if (holdsAttributes())
            return tag.attribute(QLatin1String(key));
        for (int k = 0; k < kKept; ++k) {
            if (qstrcmp(key, kKeptKeys[k]) == 0)
                return kept_[k].key.isNull() ? nullptr : &kept_[k];
        }
        return nullptr;
    }

    // The attributes the walk reads without an edit (the last of each key).
    static constexpr int kKept = 5;
    static constexpr const char* kKeptKeys[kKept] = {"style", "type", "dir", "start", "value"};
    void keep(const Attribute& attribute)
    {
        for (int k = 0; k < kKept; ++k) {
            if (attribute.key.compare(QLatin1String(kKeptKeys[k]), Qt::CaseInsensitive) == 0)
                kept_[k] = attribute;
        }
    }

    // Each attribute of the tag being placed, in the order written.
    template <class Found>
    void eachAttribute(const StartTag& tag, const Found& found) const
    {
        if (holdsAttributes()) {
            for (const Attribute& attribute : tag.attributes)
                found(attribute);
        } else if (attributesFrom_ < attributesTo_) {
            int index = 0;
            attributes(attributesFrom_, [&](const Attribute& attribute) {
                if (index++ >= skipped_)
                    found(attribute);
            });
        }
    }

    // An integer attribute (start, value); `otherwise` where none is read.
    int integerOf(const StartTag& tag, const char* key, int otherwise) const
    {
        const Attribute* attribute = attributeOf(tag, key);
        bool ok = false;
        const int value = attribute ? attribute->value().trimmed().toInt(&ok) : 0;
        return ok ? value : otherwise;
    }

    const QString& html_;
    const int n_;
    const Edits& edits_;
    // The tag being placed: where its attributes are, those the walk reads
    // without an edit (the last of each key), its first attributes beyond
    // the bound (left out).
    int attributesFrom_ = 0;
    int attributesTo_ = 0;
    int skipped_ = 0;
    Attribute kept_[kKept];
    bool allAttributes_ = false;
};

}  // namespace qthtml
