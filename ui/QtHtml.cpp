#include "ui/QtHtml.h"

#include <QHash>

#include "ui/QtLayoutBound.h"

#include <algorithm>
#include <deque>

namespace qthtml {

namespace {

// Qt's eatSpace(): every blank but the paragraph separator.
bool eaten(QChar c)
{
    return c.isSpace() && c != QChar::ParagraphSeparator;
}

bool isPlain(const QStringRef& name)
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

// How Qt marks the items of a list (QTextListFormat: its style, the number's
// prefix and suffix).
struct ListMarker {
    enum Style { None, Disc, Circle, Square, Decimal, LowerAlpha, UpperAlpha, LowerRoman, UpperRoman };
    Style style = Disc;
    QString prefix;
    QString suffix = QStringLiteral(".");

    // Qt's QTextList::itemText() of item `n` (from 1), and its drawn bullet.
    QString of(int n) const
    {
        switch (style) {
        case None: return QString();
        case Disc: return QStringLiteral("\u2022");
        case Circle: return QStringLiteral("\u25E6");
        case Square: return QStringLiteral("\u25AA");
        case Decimal: return prefix + QString::number(n) + suffix;
        case LowerAlpha:
        case UpperAlpha: {
            QString letters;
            for (int c = n; c > 0; c /= 26) {
                --c;
                letters.prepend(QChar((style == UpperAlpha ? 'A' : 'a') + c % 26));
            }
            return prefix + letters + suffix;
        }
        case LowerRoman:
        case UpperRoman: return prefix + roman(n, style == UpperRoman) + suffix;
        }
        return QString();
    }

private:
    // Qt writes roman numbers up to 4999, "?" beyond.
    static QString roman(int n, bool upper)
    {
        if (n >= 5000)
            return QStringLiteral("?");
        static const struct {
            int value;
            const char* lower;
        } digits[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                      {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
        QString written;
        for (const auto& d : digits) {
            for (; n >= d.value; n -= d.value)
                written += QLatin1String(d.lower);
        }
        return upper ? written.toUpper() : written;
    }
};

// A list style as Qt's HTML reader names one (a type attribute, a
// list-style-type); false: a name Qt does not know.
bool listStyleNamed(const QString& name, bool typeAttribute, ListMarker::Style* style)
{
    if (typeAttribute) {
        static const struct {
            const char* name;
            ListMarker::Style style;
        } types[] = {{"1", ListMarker::Decimal},
                     {"a", ListMarker::LowerAlpha},
                     {"A", ListMarker::UpperAlpha},
                     {"i", ListMarker::LowerRoman},
                     {"I", ListMarker::UpperRoman}};
        for (const auto& t : types) {
            if (name == QLatin1String(t.name)) {
                *style = t.style;
                return true;
            }
        }
    }
    static const struct {
        const char* name;
        ListMarker::Style style;
    } names[] = {{"disc", ListMarker::Disc},
                 {"circle", ListMarker::Circle},
                 {"square", ListMarker::Square},
                 {"none", ListMarker::None},
                 {"decimal", ListMarker::Decimal},
                 {"lower-alpha", ListMarker::LowerAlpha},
                 {"upper-alpha", ListMarker::UpperAlpha},
                 {"lower-roman", ListMarker::LowerRoman},
                 {"upper-roman", ListMarker::UpperRoman}};
    const QString lower = name.toLower();
    for (const auto& n : names) {
        if (lower == QLatin1String(n.name) && (!typeAttribute || n.style < ListMarker::Decimal)) {
            *style = n.style;
            return true;
        }
    }
    return false;
}

// A CSS string ("(" or '('); null where `value` is none.
QString cssString(const QString& value)
{
    if (value.size() >= 2 && (value[0] == QLatin1Char('"') || value[0] == QLatin1Char('\'')) &&
        value.endsWith(value[0]))
        return value.mid(1, value.size() - 2);
    return QString();
}

// How Qt marks the items of a list of this start tag (ol, ul): the tag's
// own kind, its type attribute, then its style attribute's declarations in
// order.
ListMarker listMarker(const QString& name, const QStringRef& type, const QStringRef& style)
{
    ListMarker marker;
    marker.style = name == QLatin1String("ol") ? ListMarker::Decimal : ListMarker::Disc;
    listStyleNamed(type.trimmed().toString(), true, &marker.style);
    if (style.isEmpty())
        return marker;
    for (const QStringRef& declaration : style.split(QLatin1Char(';'))) {
        const int colon = declaration.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString property = declaration.left(colon).trimmed().toString().toLower();
        QString value = declaration.mid(colon + 1).trimmed().toString();
        value.remove(QStringLiteral("!important"), Qt::CaseInsensitive);
        value = value.trimmed();
        if (property == QLatin1String("list-style-type")) {
            listStyleNamed(value, false, &marker.style);
        } else if (property == QLatin1String("list-style")) {
            for (const QString& word : value.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                if (listStyleNamed(word, false, &marker.style))
                    break;
            }
        } else if (property == QLatin1String("-qt-list-number-prefix")) {
            const QString prefix = cssString(value);
            if (!prefix.isNull())
                marker.prefix = prefix;
        } else if (property == QLatin1String("-qt-list-number-suffix")) {
            const QString suffix = cssString(value);
            if (!suffix.isNull())
                marker.suffix = suffix;
        }
    }
    return marker;
}

const char* listStyleName(ListMarker::Style style)
{
    static const char* const names[] = {"none",        "disc",        "circle",      "square",     "decimal",
                                        "lower-alpha", "upper-alpha", "lower-roman", "upper-roman"};
    return names[style];
}

// Elements that give an item its block though they hold no text (Qt makes a
// list item of a block only when something shows in it).
bool showsInItem(const QString& name)
{
    return isOneOf(name, {"br", "img", "hr", "table", "tr", "td", "th", "caption", "thead", "tbody", "tfoot"});
}

// Whether Qt shows something of this text (blanks it joins show nothing).
bool showsText(const QStringRef& text)
{
    for (const QChar c : text) {
        if (!c.isSpace() || c == QChar::Nbsp || c == QChar::ParagraphSeparator)
            return true;
    }
    return false;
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
    int list = -1;  // the innermost list open at or below it (its index); -1: none
    // A list: the items Qt placed in it so far, how it marks them, where its
    // start tag's attributes end and its style attribute is in the written
    // page, that attribute's value.
    int items = 0;
    ListMarker marker;
    int tagEnd = -1;
    int styleAt = -1;  // its (last) style attribute in the written page, -1: none
    int styleLength = 0;
    QString style;
    bool forced = false;  // a list: its style is written (an item of it was written as a <div>)
    bool asDiv = false;   // an item beyond the bound, written as a <div>
    bool writtenDiv() const { return asDiv || name == QLatin1String("div"); }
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
        return patched();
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
        const QStringRef written = html_.midRef(pos, nameEnd - pos).trimmed();
        if (entity || !isPlain(written))
            return end;  // Qt closes nothing the walk knows of: left out
        const QString name = written.toString().toLower();
        if (tables_.leavesOutEnd(name))
            return end;
        auto dropped = droppedOpen_.find(name);
        if (dropped != droppedOpen_.end() && *dropped > 0) {
            --*dropped;
            return end;
        }
        int k = static_cast<int>(open_.size()) - 1;
        while (k >= 0 && open_[k].name != name)
            --k;
        if (k < 0 && name == QLatin1String("div") && divsWritten_ > 0)
            return end;  // closes nothing for Qt: not an item written as a <div> either
        if (pendingItem_ >= 0 && k >= pendingItem_ && (k == pendingItem_ || open_[k].block))
            pendingItem_ = -1;  // its first block ends empty: Qt makes no item of it
        if (isBlockElement(name))
            textSinceBreak_ = false;
        if (k >= 0 && open_[k].asDiv) {
            closeTo(k);
            return end;
        }
        if (k >= 0) {
            closeTo(k + 1);
            open_.resize(k);
        }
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
        tag.written = html_.midRef(pos, nameEnd - pos);
        tag.name = tag.written.toString().toLower();
        pos = nameEnd;
        const int attributesFrom = pos;
        if (pos < n_ && html_[pos].isSpace()) {
            int count = 0;
            const int stop = attributes(pos, [&count](const Attribute&) { ++count; });
            if (stop < 0)
                return unread(at, -stop - 1);
            // The last kMaxAttributes are kept, each for the edit; without
            // one the walk keeps the two it reads and reads the rest again as
            // it writes them.
            skipped_ = std::max(0, count - kMaxAttributes);
            int index = 0;
            attributes(pos, [&](const Attribute& attribute) {
                if (index++ < skipped_)
                    return;
                if (edits_.startTag)
                    tag.attributes.push_back(attribute);
                else if (attribute.key.compare(QLatin1String("style"), Qt::CaseInsensitive) == 0)
                    style_ = attribute;
                else if (attribute.key.compare(QLatin1String("type"), Qt::CaseInsensitive) == 0)
                    type_ = attribute;
            });
            pos = stop;
        }
        bool slash = false;
        const int end = tagEnd(pos, &slash);
        if (!isPlain(tag.written))
            return end;  // an element of no name Qt knows: shows nothing
        tag.closed = slash || mayNotHaveChildren(tag.name);
        attributesFrom_ = attributesFrom;
        attributesTo_ = pos;
        place(tag, slash);
        style_ = Attribute();
        type_ = Attribute();
        skipped_ = 0;
        return end;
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

    const Attribute* attributeOf(const StartTag& tag, const char* key) const
    {
        if (edits_.startTag)
            return tag.attribute(QLatin1String(key));
        const Attribute& kept = qstrcmp(key, "style") == 0 ? style_ : type_;
        return kept.key.isNull() ? nullptr : &kept;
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
        const Attribute* hiding = attributeOf(tag, "style");
        if (hiding)
            runs_.noteStyle(hiding->value());
        entry.hidden = entry.qtNone || parentHidden || (hiding && hidesElement(hiding->value().toString()));
        tag.hidden = entry.hidden;
        if (edits_.startTag)
            edits_.startTag(tag);
        if (tag.leftOut) {
            writeText(QStringRef(&tag.instead), false);
            return;
        }
        if (leftOutOfTables(tag, where))
            return;
        if (where.depth() > maxDepth_) {
            leftOutForDepth(tag);
            return;
        }
        closeTo(where.parent + 1);
        const int inList = open_.empty() ? -1 : open_.back().list;
        if (where.added == 2)
            open_.push_back(synthetic(QStringLiteral("table"), parentHidden, inList));
        if (where.added >= 1)
            open_.push_back(
                synthetic(where.added == 2 ? QStringLiteral("tr") : QStringLiteral("table"), parentHidden, inList));
        if (entry.block || tag.name == QLatin1String("br")) {
            textSinceBreak_ = false;
            runs_.lineStarts();
        }
        if (pendingItem_ >= 0 && !entry.qtNone) {
            if (tag.name == QLatin1String("ol") || tag.name == QLatin1String("ul") || tag.name == QLatin1String("li"))
                pendingItem_ = -1;  // the item holds a list first: Qt makes no item of it
            else if (where.added > 0 || showsInItem(tag.name))
                itemShows();
        }
        entry.list = open_.empty() ? -1 : open_.back().list;
        if ((tag.name == QLatin1String("ol") || tag.name == QLatin1String("ul")) && !entry.qtNone) {
            // As the edit left them: what is written.
            const Attribute* style = attributeOf(tag, "style");
            const Attribute* type = attributeOf(tag, "type");
            entry.list = static_cast<int>(open_.size());
            entry.marker = listMarker(tag.name, type ? type->value() : QStringRef(),
                                      style ? style->value() : QStringRef());
            entry.style = style ? style->value().toString() : QString();
        }
        const bool item = tag.name == QLatin1String("li") && !entry.qtNone && entry.list >= 0;
        if (item && open_[entry.list].items >= kMaxListItems) {
            writeItemAsDiv(tag, entry, where.pushed);
            return;
        }
        const bool list = entry.list == static_cast<int>(open_.size());
        if (where.pushed)
            open_.push_back(entry);
        write(tag, slash);
        if (list && where.pushed) {
            open_.back().tagEnd = tagEnd_;
            open_.back().styleAt = styleAt_;
            open_.back().styleLength = styleLength_;
        }
        if (item && where.pushed)
            pendingItem_ = static_cast<int>(open_.size()) - 1;
    }

    // An item beyond the bound of its list: a <div> (which Qt puts at the
    // list's indent and no list holds), its marker as text before its first
    // text. A list whose style a style sheet may set is written with the
    // style the walk read, so that its items and these agree.
    void writeItemAsDiv(StartTag& tag, Open entry, bool pushed)
    {
        Open& list = open_[entry.list];
        if (!list.forced && styleSheetMarksLists_ && list.tagEnd >= 0)
            forceListStyle(list);
        list.forced = true;
        tag.written = QStringRef(&kDiv);
        write(tag, false);
        if (!pushed) {
            out_ += QStringLiteral("</div>");  // Qt shows nothing of an empty item
            return;
        }
        entry.asDiv = true;
        open_.push_back(entry);
        ++divsWritten_;
        pendingItem_ = static_cast<int>(open_.size()) - 1;
    }

    // The list's (last) style attribute written again, the style the walk
    // read added.
    void forceListStyle(const Open& list)
    {
        const QString declarations = (list.style.isEmpty() ? QString() : list.style + QLatin1Char(';')) +
                                     QStringLiteral("list-style-type:") +
                                     QLatin1String(listStyleName(list.marker.style));
        QChar quote = QLatin1Char('"');
        if (declarations.contains(quote))
            quote = QLatin1Char('\'');
        if (declarations.contains(quote))
            return;  // no quote writes it: its items keep their own marks
        const QString attribute = QStringLiteral(" style=") + quote + declarations + quote;
        if (list.styleAt >= 0)
            patches_.push_back({list.styleAt, list.styleLength, attribute});
        else
            patches_.push_back({list.tagEnd, 0, attribute});
    }

    static Open synthetic(const QString& name, bool hidden, int list)
    {
        Open made;
        made.name = name;
        made.id = name;
        made.hidden = hidden;
        made.list = list;
        return made;
    }

    // Qt closes the open elements from `size` on (an end tag, an element
    // placed lower). Where one is an item written as a <div>, each <div> among
    // them is closed in writing, so that Qt reads the written page alike.
    void closeTo(int size)
    {
        if (pendingItem_ >= size)
            pendingItem_ = -1;  // the item ends having shown nothing
        const int top = static_cast<int>(open_.size()) - 1;
        bool anyDiv = false;
        for (int k = top; k >= size && !anyDiv; --k)
            anyDiv = open_[k].asDiv;
        if (!anyDiv) {
            if (size <= top)
                open_.resize(size);
            return;
        }
        for (int k = top; k >= size; --k) {
            if (open_[k].writtenDiv())
                out_ += QStringLiteral("</div>");
            if (open_[k].asDiv)
                --divsWritten_;
        }
        open_.resize(size);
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
            runs_.lineStarts();
        }
    }

    // A table, row or cell beyond the tables' bounds (ui/QtLayoutBound.h):
    // left out as one beyond the nesting bound is; a table or row leaves a
    // line break.
    bool leftOutOfTables(const StartTag& tag, const Placing& where)
    {
        const bool table = tag.name == QLatin1String("table");
        if (!table && where.added == 0 && !TableBound::isTablePart(tag.name))
            return false;
        int around = 0;
        int part = -1;  // the innermost table part open around it
        for (int k = 0; k <= where.parent; ++k) {
            around += open_[k].id == QLatin1String("table") ? 1 : 0;
            part = TableBound::isTablePart(open_[k].id) ? k : part;
        }
        const bool outsideCells = table && where.added == 0 && part >= 0 &&
                                  !isOneOf(open_[part].id, {"td", "th", "caption"});
        around += tables_.stackedIn(part, static_cast<int>(open_.size()), outsideCells);
        const int made = (table ? 1 : 0) + (where.added > 0 ? 1 : 0);
        if (!tables_.leavesOut(tag.name, made, around, tag.closed))
            return false;
        if (tag.name == QLatin1String("td") || tag.name == QLatin1String("th")) {
            out_ += QLatin1Char(' ');
        } else if (textSinceBreak_) {
            out_ += QStringLiteral("<br />");
            textSinceBreak_ = false;
            runs_.lineStarts();
        }
        return true;
    }

    void writeAttribute(const Attribute& attribute)
    {
        const int from = out_.size();
        if (attribute.key.compare(QLatin1String("style"), Qt::CaseInsensitive) == 0)
            styleAt_ = from;
        out_ += QLatin1Char(' ');
        out_ += attribute.key;
        if (attribute.token.isEmpty()) {
            styleLength_ = out_.size() - from;
            return;
        }
        out_ += QLatin1Char('=');
        out_ += attribute.token;
        // A quote the page never closed: Qt read the value to the end.
        const QChar quote = attribute.token.at(0);
        if ((quote == QLatin1Char('"') || quote == QLatin1Char('\'')) &&
            (attribute.token.size() == 1 || !attribute.token.endsWith(quote)))
            out_ += quote;
        if (styleAt_ == from)
            styleLength_ = out_.size() - from;
    }

    void write(const StartTag& tag, bool slash)
    {
        styleAt_ = -1;
        styleLength_ = 0;
        out_ += QLatin1Char('<');
        out_ += tag.written;
        if (edits_.startTag) {
            for (const Attribute& attribute : tag.attributes)
                writeAttribute(attribute);
        } else if (attributesFrom_ < attributesTo_) {
            int index = 0;
            attributes(attributesFrom_, [this, &index](const Attribute& attribute) {
                if (index++ >= skipped_)
                    writeAttribute(attribute);
            });
        }
        tagEnd_ = out_.size();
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
        if (inStyle)
            runs_.noteStyle(part);
        runs_.setBreaking(!inStyle && (open_.empty() || !open_.back().qtNone));
        if (inStyle && !styleSheetMarksLists_)
            styleSheetMarksLists_ = part.contains(QLatin1String("list-style"), Qt::CaseInsensitive) ||
                                    part.contains(QLatin1String("-qt-list"), Qt::CaseInsensitive);
        QStringRef written = part;
        if (edits_.text && edited) {
            scratch_.clear();
            edits_.text(part, inStyle, scratch_);
            written = QStringRef(&scratch_);
        }
        if (pendingItem_ >= 0 && !open_.back().qtNone && showsText(written))
            itemShows();
        escaped(written);
    }

    // Every '<' of text is text for Qt too.
    void escaped(const QStringRef& written)
    {
        for (const QChar c : written) {
            runs_.before(c, out_);
            if (c == QLatin1Char('<')) {
                out_ += QLatin1String("&lt;");
                continue;
            }
            out_ += c;
            if (!textSinceBreak_ && !c.isSpace())
                textSinceBreak_ = true;
            runs_.after(c, out_);
        }
    }

    // The item that has shown nothing yet shows something: Qt makes it an
    // item of its list; written as a <div>, its marker goes first.
    void itemShows()
    {
        Open& item = open_[pendingItem_];
        pendingItem_ = -1;
        Open& list = open_[item.list];
        ++list.items;
        if (!item.asDiv || list.marker.style == ListMarker::None)
            return;
        QString marker = list.marker.of(list.items) + QLatin1Char(' ');
        marker.replace(QLatin1Char('&'), QLatin1String("&amp;"));
        escaped(QStringRef(&marker));
    }

    // The written page with the patches put in.
    QString patched()
    {
        if (patches_.empty())
            return out_;
        std::stable_sort(patches_.begin(), patches_.end(), [](const Patch& a, const Patch& b) { return a.at < b.at; });
        QString whole;
        int from = 0;
        for (const Patch& patch : patches_) {
            whole += out_.midRef(from, patch.at - from);
            whole += patch.text;
            from = patch.at + patch.length;
        }
        whole += out_.midRef(from);
        return whole;
    }

    // `length` characters of the written page at `at` replaced by `text`.
    struct Patch {
        int at;
        int length;
        QString text;
    };

    static const QString kDiv;
    const QString& html_;
    const int n_;
    const int maxDepth_;
    const Edits& edits_;
    QString out_;
    QString scratch_;
    std::vector<Open> open_;
    QHash<QString, int> droppedOpen_;
    bool textSinceBreak_ = false;
    // The tag being placed: where its attributes are, the two the walk reads
    // (without an edit), where its attributes end in the written page.
    int attributesFrom_ = 0;
    int attributesTo_ = 0;
    int skipped_ = 0;  // its first attributes, beyond the bound: left out
    Attribute style_;
    Attribute type_;
    int tagEnd_ = 0;
    int styleAt_ = -1;
    int styleLength_ = 0;
    // The item (its index among the open elements) that has shown nothing
    // yet: Qt counts it in its list once something shows.
    int pendingItem_ = -1;
    int divsWritten_ = 0;  // items written as a <div> open
    bool styleSheetMarksLists_ = false;
    std::vector<Patch> patches_;
    RunBreaker runs_;
    TableBound tables_;
};

const QString Walk::kDiv = QStringLiteral("div");

}  // namespace

QStringRef Attribute::value() const
{
    if (token.isEmpty())
        return token;
    const QChar quote = token.at(0);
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

void StartTag::setToken(Attribute& attribute, const QString& token)
{
    tokens_.push_back(token);
    attribute.token = QStringRef(&tokens_.back());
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
