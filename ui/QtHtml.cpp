#include "ui/QtHtml.h"

#include <QHash>

#include <algorithm>

namespace qthtml {

namespace {

// Qt's eatSpace(): every blank but the paragraph separator.
bool eaten(QChar c)
{
    return c.isSpace() && c != QChar::ParagraphSeparator;
}

bool isPlain(const QString& name)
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

bool isOneOf(const QString& name, std::initializer_list<const char*> names)
{
    for (const char* n : names) {
        if (name == QLatin1String(n))
            return true;
    }
    return false;
}

// What Qt's element table says of an element (by lower-case name).
bool shownByQtAsNothing(const QString& name)
{
    return isOneOf(name, {"head", "link", "meta", "script", "style", "title"});
}

bool isBlockElement(const QString& name)
{
    return isOneOf(name, {"blockquote", "body", "caption", "center", "dd", "div", "dl",  "dt", "h1", "h2", "h3", "h4",
                          "h5",         "h6",   "hr",      "li",     "ol", "p",   "pre", "qt", "td", "th", "ul"});
}

bool mayNotHaveChildren(const QString& name)
{
    return isOneOf(name, {"img", "hr", "br", "meta"});
}

// Qt's element id as far as the placing of elements tells them apart ("qt"
// is Qt's body).
QString idOf(const QString& name)
{
    return name == QLatin1String("qt") ? QStringLiteral("body") : name;
}

// Qt's allowedInContext().
bool allowedIn(const QString& id, const QString& parent)
{
    if (id == QLatin1String("dd"))
        return parent == QLatin1String("dt") || parent == QLatin1String("dl");
    if (id == QLatin1String("dt"))
        return parent == QLatin1String("dl");
    if (id == QLatin1String("tr"))
        return isOneOf(parent, {"table", "thead", "tbody", "tfoot"});
    if (id == QLatin1String("td") || id == QLatin1String("th"))
        return parent == QLatin1String("tr");
    if (isOneOf(id, {"thead", "tbody", "tfoot", "caption"}))
        return parent == QLatin1String("table");
    if (id == QLatin1String("body"))
        return parent != QLatin1String("head");
    return true;
}

// One element Qt keeps open.
struct Open {
    QString name;  // lower case: what an end tag names
    QString id;
    bool block = false;
    bool qtNone = false;  // Qt shows nothing of it
    bool hidden = false;
};

// What a tag does to the open elements, worked out before it is applied.
struct Placing {
    int parent = -1;  // the index of its parent among the open elements (-1: the page)
    int added = 0;    // the table (and row) Qt adds for a row (a cell) outside one
    bool pushed = false;
    int depth() const { return parent + 1 + added + (pushed ? 1 : 0); }
};

class Walk {
public:
    Walk(const QString& html, int maxDepth, const Edits& edits)
        : html_(html), n_(html.size()), maxDepth_(maxDepth), edits_(edits)
    {
    }

    QString run()
    {
        out_.reserve(n_ + n_ / 8);
        int from = 0;
        for (int at = html_.indexOf(QLatin1Char('<')); at >= 0; at = html_.indexOf(QLatin1Char('<'), from)) {
            text(from, at);
            from = piece(at);
        }
        text(from, n_);
        return out_;
    }

private:
    // The piece of markup opening at html_[at] == '<', written; one past it.
    int piece(int at)
    {
        int pos = at + 1;
        while (pos < n_ && eaten(html_[pos]))
            ++pos;
        if (pos < n_ && html_[pos] == QLatin1Char('!'))
            return declaration(at, pos);
        if (pos < n_ && html_[pos] == QLatin1Char('/'))
            return endTag(at, pos + 1);
        return startTag(at, pos);
    }

    // A comment or "<!...>", skipped by Qt as here; kept as written.
    int declaration(int at, int bang)
    {
        int pos = bang + 1;
        int end = n_;
        if (pos < n_ && html_[pos] == QLatin1Char('-') && pos + 2 < n_) {
            const int close = html_.indexOf(QLatin1String("-->"), pos + 3);
            end = close < 0 ? n_ : close + 3;
        } else {
            const int close = html_.indexOf(QLatin1Char('>'), pos);
            end = close < 0 ? n_ : close + 1;
        }
        out_ += html_.midRef(at, end - at);
        return end;
    }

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

    // What the walk cannot read as Qt does: text up to where it stopped.
    int unread(int at, int stop)
    {
        const int end = std::min(stop + 1, n_);
        text(at, end);
        return end;
    }

    int endTag(int at, int pos)
    {
        if (quoteAt(pos))
            return unread(at, pos);
        bool entity = false;
        const int nameEnd = word(pos, &entity);
        bool slash = false;
        const int end = tagEnd(nameEnd, &slash);
        const QString written = html_.mid(pos, nameEnd - pos).trimmed();
        if (entity || !isPlain(written))
            return end;  // Qt closes nothing the walk knows of: left out
        const QString name = written.toLower();
        auto dropped = droppedOpen_.find(name);
        if (dropped != droppedOpen_.end() && *dropped > 0) {
            --*dropped;
            return end;
        }
        for (int k = static_cast<int>(open_.size()) - 1; k >= 0; --k) {
            if (open_[k].name == name) {
                open_.resize(k);
                break;
            }
        }
        if (isBlockElement(name))
            textSinceBreak_ = false;
        out_ += QStringLiteral("</") + written + QLatin1Char('>');
        return end;
    }

    int startTag(int at, int pos)
    {
        if (quoteAt(pos))
            return unread(at, pos);
        bool entity = false;
        const int nameEnd = word(pos, &entity);
        if (entity || nameEnd == pos)
            return unread(at, nameEnd);
        StartTag tag;
        tag.written = html_.mid(pos, nameEnd - pos);
        tag.name = tag.written.toLower();
        pos = nameEnd;
        if (pos < n_ && html_[pos].isSpace()) {
            const int stop = attributes(pos, tag.attributes);
            if (stop < 0)
                return unread(at, -stop - 1);
            pos = stop;
        }
        bool slash = false;
        const int end = tagEnd(pos, &slash);
        if (!isPlain(tag.written))
            return end;  // an element of no name Qt knows: shows nothing
        tag.closed = slash || mayNotHaveChildren(tag.name);
        place(tag, slash);
        return end;
    }

    // Qt's parseAttributes() from `pos`: where it stopped, or -(position
    // + 1) of what the walk cannot read.
    int attributes(int pos, std::vector<Attribute>& found) const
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
            attribute.key = html_.mid(pos, keyEnd - pos);
            pos = keyEnd;
            while (pos < n_ && eaten(html_[pos]))
                ++pos;
            if (pos < n_ && html_[pos] == QLatin1Char('=')) {
                ++pos;
                while (pos < n_ && eaten(html_[pos]))
                    ++pos;
                const int valueEnd = value(pos);
                attribute.token = html_.mid(pos, valueEnd - pos);
                pos = valueEnd;
                if (attribute.value().isEmpty())
                    continue;  // Qt keeps no attribute of an empty value
            }
            if (isPlain(attribute.key))
                found.push_back(attribute);
        }
        return pos;
    }

    Placing placing(const QString& id, bool pushed) const
    {
        Placing where;
        where.pushed = pushed;
        int p = static_cast<int>(open_.size()) - 1;
        const auto find = [&](const char* kind) {
            int k = p;
            while (k >= 0 && open_[k].id != QLatin1String(kind))
                --k;
            return k;
        };
        if (id == QLatin1String("td") && find("tr") < 0)
            where.added = 2;
        else if (id == QLatin1String("tr") && find("table") < 0)
            where.added = 1;
        if (where.added == 0) {
            if (id == QLatin1String("p")) {
                int k = p;
                while (k >= 0 && !open_[k].block)
                    --k;
                if (k >= 0 && open_[k].id == QLatin1String("p"))
                    p = k;
            }
            if ((id == QLatin1String("p") || id == QLatin1String("li")) && p >= 0 && open_[p].id == id)
                --p;
            while (p >= 0 && !allowedIn(id, open_[p].id))
                --p;
        }
        where.parent = p;
        return where;
    }

    void place(StartTag& tag, bool slash)
    {
        const QString id = idOf(tag.name);
        const Placing where = placing(id, !tag.closed);
        const Open* parent = where.parent >= 0 ? &open_[where.parent] : nullptr;
        const bool parentHidden = parent && parent->hidden;
        // The rows and tables Qt adds are shown (Qt gives them no display).
        const bool parentQtNone = where.added == 0 && parent && parent->qtNone;
        Open entry;
        entry.name = tag.name;
        entry.id = id;
        entry.qtNone = parentQtNone || shownByQtAsNothing(tag.name);
        entry.block = isBlockElement(tag.name) && !entry.qtNone;
        const Attribute* style = tag.attribute(QStringLiteral("style"));
        entry.hidden = entry.qtNone || parentHidden || (style && hidesElement(style->value()));
        tag.hidden = entry.hidden;
        if (edits_.startTag)
            edits_.startTag(tag);
        if (tag.leftOut) {
            writeText(QStringRef(&tag.instead), false);
            return;
        }
        if (where.depth() > maxDepth_) {
            leftOutForDepth(tag);
            return;
        }
        open_.resize(where.parent + 1);
        if (where.added == 2)
            open_.push_back(synthetic(QStringLiteral("table"), parentHidden));
        if (where.added >= 1)
            open_.push_back(synthetic(where.added == 2 ? QStringLiteral("tr") : QStringLiteral("table"), parentHidden));
        if (where.pushed)
            open_.push_back(entry);
        if (entry.block || tag.name == QLatin1String("br"))
            textSinceBreak_ = false;
        write(tag, slash);
    }

    static Open synthetic(const QString& name, bool hidden)
    {
        Open made;
        made.name = name;
        made.id = name;
        made.hidden = hidden;
        return made;
    }

    // An element deeper than the bound: its text stays.
    void leftOutForDepth(const StartTag& tag)
    {
        if (!tag.closed)
            ++droppedOpen_[tag.name];
        if (tag.name == QLatin1String("td") || tag.name == QLatin1String("th")) {
            out_ += QLatin1Char(' ');
        } else if (isBlockElement(tag.name) && textSinceBreak_) {
            out_ += QStringLiteral("<br />");
            textSinceBreak_ = false;
        }
    }

    void write(const StartTag& tag, bool slash)
    {
        out_ += QLatin1Char('<');
        out_ += tag.written;
        for (const Attribute& attribute : tag.attributes) {
            out_ += QLatin1Char(' ');
            out_ += attribute.key;
            if (attribute.token.isEmpty())
                continue;
            out_ += QLatin1Char('=');
            out_ += attribute.token;
            // A quote the page never closed: Qt read the value to the end.
            const QChar quote = attribute.token[0];
            if ((quote == QLatin1Char('"') || quote == QLatin1Char('\'')) &&
                (attribute.token.size() == 1 || !attribute.token.endsWith(quote)))
                out_ += quote;
        }
        out_ += slash ? QStringLiteral(" />") : QStringLiteral(">");
    }

    void text(int from, int to)
    {
        if (to > from)
            writeText(html_.midRef(from, to - from));
    }

    // `edited`: through the text edit (the page's own text).
    void writeText(QStringRef part, bool edited = true)
    {
        if (part.isEmpty())
            return;
        const bool inStyle = !open_.empty() && open_.back().name == QLatin1String("style");
        QStringRef written = part;
        if (edits_.text && edited) {
            scratch_.clear();
            edits_.text(part, inStyle, scratch_);
            written = QStringRef(&scratch_);
        }
        // Every '<' of text is text for Qt too.
        for (const QChar c : written) {
            if (c == QLatin1Char('<')) {
                out_ += QLatin1String("&lt;");
                continue;
            }
            out_ += c;
            if (!textSinceBreak_ && !c.isSpace())
                textSinceBreak_ = true;
        }
    }

    const QString& html_;
    const int n_;
    const int maxDepth_;
    const Edits& edits_;
    QString out_;
    QString scratch_;
    std::vector<Open> open_;
    QHash<QString, int> droppedOpen_;
    bool textSinceBreak_ = false;
};

}  // namespace

QString Attribute::value() const
{
    if (token.isEmpty())
        return token;
    const QChar quote = token[0];
    if (quote != QLatin1Char('"') && quote != QLatin1Char('\''))
        return token;
    const bool closed = token.size() > 1 && token.endsWith(quote);
    return token.mid(1, token.size() - (closed ? 2 : 1));
}

const Attribute* StartTag::attribute(const QString& key) const
{
    for (auto it = attributes.rbegin(); it != attributes.rend(); ++it) {
        if (it->key.compare(key, Qt::CaseInsensitive) == 0)
            return &*it;
    }
    return nullptr;
}

void StartTag::removeAttributes(const QString& key)
{
    attributes.erase(std::remove_if(attributes.begin(), attributes.end(),
                                    [&](const Attribute& a) { return a.key.compare(key, Qt::CaseInsensitive) == 0; }),
                     attributes.end());
}

QString rewritten(const QString& html, int maxDepth, const Edits& edits)
{
    return Walk(html, maxDepth, edits).run();
}

QString boundNesting(const QString& html, int maxDepth)
{
    return rewritten(html, maxDepth);
}

bool hidesElement(const QString& css)
{
    if (!css.contains(QLatin1String("none"), Qt::CaseInsensitive))
        return false;
    for (const QStringRef& declaration : css.splitRef(QLatin1Char(';'))) {
        const int colon = declaration.indexOf(QLatin1Char(':'));
        if (colon < 0 || declaration.left(colon).trimmed().compare(QLatin1String("display"), Qt::CaseInsensitive) != 0)
            continue;
        QString value = declaration.mid(colon + 1).toString().toLower();
        value.remove(QStringLiteral("!important"));
        if (value.trimmed() == QLatin1String("none"))
            return true;
    }
    return false;
}

}  // namespace qthtml
