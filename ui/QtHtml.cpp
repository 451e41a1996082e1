#include "ui/QtHtml.h"
#include "ui/QtElements.h"
#include "ui/QtListMarker.h"
#include "ui/QtListText.h"
#include "ui/QtTagReader.h"

#include <QHash>

#include "ui/QtClassRules.h"
#include "ui/QtLayoutBound.h"
#include "ui/QtSheetBound.h"

#include <algorithm>
#include <deque>

namespace qthtml {

namespace {

// One element Qt keeps open.
struct Open {
    QString name;  // lower case: what an end tag names
    QString id;
    bool block = false;
    bool qtNone = false;  // Qt shows nothing of it
    bool hidden = false;
    int list = -1;             // the innermost list open at or below it (its index); -1: none
    int item = -1;             // the innermost item of that list open at or below it; -1: none
    bool pre = false;          // its text may keep newlines (white-space, <pre>, a style sheet naming white-space)
    bool joinsBlanks = false;  // Qt may not break a line at the blanks of its text (joinsBlanks())
    // A list: the items Qt numbers in it so far; the blocks Qt may put into
    // it (every <li>, every break of text in it: never fewer than Qt's); how
    // it marks them, where its start tag's attributes end and its style
    // attribute is in the written page, that attribute's value.
    int items = 0;
    int blocks = 0;
    int indent = 1;    // a list: Qt's indent of it
    bool rtl = false;  // laid out right to left (dir)
    // A list: the number of its last item as the page numbers it (start,
    // value), and whether its items are written as the bound writes those
    // beyond it from here on (numbered otherwise than Qt numbers them, or
    // beyond the lists of a page). An item: its value; -1: none.
    int number = 0;
    bool itemsAsDivs = false;
    int value = -1;
    ListMarker marker;
    int tagEnd = -1;
    int styleAt = -1;  // its (last) style attribute in the written page, -1: none
    int styleLength = 0;
    QString style;
    bool forced = false;    // a list: its style is written (an item of it was written as a <div>)
    bool asDiv = false;     // an item beyond the bound, written as a <div>
    bool asScript = false;  // a <style> beyond the sheets' bound, written as a <script>
    // An item written as a <div> that Qt puts into the block of the item
    // before it, which showed nothing and which it closes: Qt numbers it.
    bool inEmptyItem = false;
    // A list: an item of it ended having shown nothing and nothing has shown
    // since; Qt puts the text of a <div> that follows into that item's block.
    bool emptyBlock = false;
    bool writtenDiv() const { return asDiv || name == QLatin1String("div"); }
};

// What a tag does to the open elements, worked out before it is applied.
struct Placing {
    int parent = -1;  // the index of its parent among the open elements (-1: the page)
    int added = 0;    // the table (and row) Qt adds for a row (a cell) outside one
    bool pushed = false;
    int depth() const { return parent + 1 + added + (pushed ? 1 : 0); }
};

class Walk : private TagReader {
public:
    Walk(const QString& html, int maxDepth, const Edits& edits)
        : TagReader(html, edits), maxDepth_(maxDepth), classBudget_(html.size())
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
        while (k >= 0 && open_[k].name != name && !(open_[k].asScript && name == QLatin1String("script")))
            --k;
        if (k >= 0 && open_[k].asScript && name == QLatin1String("script"))
            return end;  // closes nothing for Qt in the page: not the sheet written as a <script> either
        const bool asScript = k >= 0 && open_[k].asScript;
        if (k < 0 && name == QLatin1String("div") && divsWritten_ > 0)
            return end;  // closes nothing for Qt: not an item written as a <div> either
        if (pendingItem_ >= 0 && k == pendingItem_) {
            emptyItemList_ = open_[k].list;  // an element placed next in the list gives it its block
            emptyItemAsDiv_ = open_[k].asDiv;
            endsEmpty(open_[k]);
        }
        if (pendingItem_ >= 0 && k >= pendingItem_ && (k == pendingItem_ || (open_[k].block && open_[k].id != kDiv)))
            pendingItem_ = -1;  // its first block ends empty: Qt makes no item of it
        if (isBlockElement(name)) {
            textSinceBreak_ = false;
            firstBlockItem_ = -1;
        }
        afterDivItem_ = false;
        if (k >= 0 && open_[k].asDiv) {
            closeTo(k);
            return end;
        }
        if (k >= 0) {
            closeTo(k + 1);
            open_.resize(k);
        }
        out_ += QStringLiteral("</") + (asScript ? QStringRef(&kScript) : written) + QLatin1Char('>');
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
                if (holdsAttributes())
                    tag.attributes.push_back(attribute);
                else
                    keep(attribute);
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
        for (Attribute& kept : kept_)
            kept = Attribute();
        skipped_ = 0;
        return end;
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

    // How Qt marks the items of a list of this start tag: its kind, the
    // sheets' rules for it, its type and style attributes in order.
    ListMarker markerOf(const StartTag& tag) const
    {
        ListMarker marker = listMarker(tag.name);
        const QString sheet = sheets_.declarations.value(tag.name);
        marker.readStyle(QStringRef(&sheet));
        eachAttribute(tag, [&marker](const Attribute& attribute) {
            if (attribute.key.compare(QLatin1String("type"), Qt::CaseInsensitive) == 0)
                marker.readType(attribute.value());
            else if (attribute.key.compare(QLatin1String("style"), Qt::CaseInsensitive) == 0)
                marker.readStyle(attribute.value());
        });
        return marker;
    }

    void place(StartTag& tag, bool slash)
    {
        const QString id = idOf(tag.name);
        const Placing where = placing(id, !tag.closed);
        const Open* parent = where.parent >= 0 ? &open_[where.parent] : nullptr;
        const bool parentHidden = parent && parent->hidden;
        // The rows and tables Qt adds are shown (Qt gives them no display).
        const bool parentQtNone = where.added == 0 && parent && parent->qtNone;
        styleLeftOutClasses(tag);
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
        if (tag.name == QLatin1String("style"))
            leftOutDepth_ = 0;
        if (tag.name == QLatin1String("style") && !sheetBound_.keepsSheet()) {
            tag.written = QStringRef(&kScript);
            entry.asScript = true;
        }
        closeTo(where.parent + 1);
        if (afterDivItem_ && !entry.block && !entry.qtNone && where.added == 0)
            out_ += QStringLiteral("<div></div>");
        afterDivItem_ = false;
        const int inList = open_.empty() ? -1 : open_.back().list;
        const int inItem = open_.empty() ? -1 : open_.back().item;
        const bool inPre = !open_.empty() && open_.back().pre;
        const bool inJoins = !open_.empty() && open_.back().joinsBlanks;
        const bool inRtl = !open_.empty() && open_.back().rtl;
        if (where.added == 2)
            open_.push_back(synthetic(QStringLiteral("table"), parentHidden, inList));
        if (where.added >= 1)
            open_.push_back(
                synthetic(where.added == 2 ? QStringLiteral("tr") : QStringLiteral("table"), parentHidden, inList));
        for (int k = static_cast<int>(open_.size()) - where.added; k < static_cast<int>(open_.size()); ++k) {
            open_[k].item = inItem;
            open_[k].pre = inPre;
            open_[k].joinsBlanks = inJoins;
            open_[k].rtl = inRtl;
        }
        if (entry.block || tag.name == QLatin1String("br")) {
            textSinceBreak_ = false;
            runs_.lineStarts();
        }
        if (entry.block)
            firstBlockItem_ = -1;
        if (pendingItem_ >= 0 && !entry.qtNone) {
            if (tag.name == QLatin1String("ol") || tag.name == QLatin1String("ul") || tag.name == QLatin1String("li"))
                pendingItem_ = -1;  // the item holds a list first: Qt makes no item of it
            else if (where.added > 0 || showsInItem(tag.name))
                itemShows();
        }
        if (emptyItemList_ >= 0 && !entry.qtNone) {
            // Qt gives an empty item its block when an inline element is
            // placed next in its list.
            if (!entry.block && where.added == 0 && where.parent == emptyItemList_) {
                Open& list = open_[emptyItemList_];
                countItem(list, -1);
                if (emptyItemAsDiv_ && !list.emptyBlock) {
                    // Qt puts a picture into the item's block, another
                    // element into a block of its own.
                    const QString hanging = hangingIndent(list, list.number);
                    out_ += QStringLiteral("<div") + (hanging.isEmpty() ? hanging : styleAttribute(hanging)) +
                            QLatin1Char('>');
                    writeMarker(list, list.rtl);
                    if (tag.name == QLatin1String("img")) {
                        write(tag, slash);
                        out_ += QStringLiteral("</div>");
                        afterDivItem_ = true;
                        return;
                    }
                    out_ += QStringLiteral("</div><div></div>");
                }
            }
            emptyItemList_ = -1;
        }
        if (inList >= 0 && !entry.qtNone && (!entry.block || showsInItem(tag.name)))
            open_[inList].emptyBlock = false;  // Qt gives the empty item's block to it
        entry.list = inList;
        entry.item = inItem;
        const Attribute* css = attributeOf(tag, "style");
        const auto sheetSays = sheets_.keepsNewlines.constFind(tag.name);
        const bool givenPre = sheetSays != sheets_.keepsNewlines.constEnd() ? *sheetSays
                                                                            : inPre || tag.name == QLatin1String("pre");
        entry.pre = keepsNewlines(css ? css->value() : QStringRef(), givenPre) || sheets_.keepsEverywhere;
        entry.joinsBlanks = joinsBlanks(tag.name, css ? css->value() : QStringRef(), entry.block, inJoins);
        const Attribute* dir = attributeOf(tag, "dir");
        entry.rtl = dir ? dir->value().trimmed().compare(QLatin1String("rtl"), Qt::CaseInsensitive) == 0 ||
                              (inRtl && dir->value().trimmed().compare(QLatin1String("ltr"), Qt::CaseInsensitive) != 0)
                        : inRtl;
        if ((tag.name == QLatin1String("ol") || tag.name == QLatin1String("ul")) && !entry.qtNone) {
            // As the edit left them: what is written.
            const Attribute* style = attributeOf(tag, "style");
            entry.list = static_cast<int>(open_.size());
            entry.item = -1;
            entry.marker = markerOf(tag);
            entry.number = integerOf(tag, "start", 1) - 1;
            entry.itemsAsDivs = (entry.marker.numbered() && entry.number != 0) || lists_ >= kMaxLists;
            ++lists_;
            entry.style = style ? style->value().toString() : QString();
            entry.indent = entry.marker.indent >= 0 ? entry.marker.indent : inList >= 0 ? open_[inList].indent + 1 : 1;
        }
        const bool item = tag.name == QLatin1String("li") && !entry.qtNone && entry.list >= 0;
        if (item) {
            // Qt numbers items from 1 whatever the page says: from an item
            // numbered otherwise on, its list's items are written as the
            // bound writes those beyond it.
            entry.value = integerOf(tag, "value", -1);
            Open& list = open_[entry.list];
            list.itemsAsDivs = list.itemsAsDivs || (list.marker.numbered() && entry.value >= 0);
        }
        if (item && (open_[entry.list].blocks >= kMaxListItems || open_[entry.list].itemsAsDivs)) {
            entry.inEmptyItem = open_[entry.list].emptyBlock;
            writeItemAsDiv(tag, entry, where.pushed);
            return;
        }
        if (item) {
            ++open_[entry.list].blocks;
            entry.item = static_cast<int>(open_.size());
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
        if (!list.forced && sheets_.marksOtherwise && list.tagEnd >= 0)
            forceListStyle(list);
        list.forced = true;
        tag.written = QStringRef(&kDiv);
        write(tag, false);
        // Qt indents the <div> by the lists it is in, or by its own
        // -qt-block-indent: that of a list of its own indent, or of an item
        // of its own block indent, is written.
        const Attribute* css = attributeOf(tag, "style");
        const QStringRef own = css ? css->value() : QStringRef();
        const int blockIndent = cssInteger(own, "-qt-block-indent", -1);
        const QString hanging = entry.inEmptyItem ? QString() : hangingIndent(list, entry.value);
        if (list.marker.indent >= 0 || blockIndent >= 0 || !hanging.isEmpty()) {
            QString declarations = own.isEmpty() ? QString() : own + QLatin1Char(';');
            if (list.marker.indent >= 0 || blockIndent >= 0)
                declarations += QStringLiteral("-qt-block-indent:%1;").arg(list.indent + std::max(blockIndent, 0));
            const QString attribute = styleAttribute(declarations + hanging);
            if (!attribute.isEmpty() && styleAt_ >= 0)
                out_.replace(styleAt_, styleLength_, attribute);
            else if (!attribute.isEmpty())
                out_.insert(tagEnd_, attribute);
        }
        if (!pushed) {
            out_ += QStringLiteral("</div>");  // Qt shows nothing of an empty item
            return;
        }
        entry.asDiv = true;
        entry.item = static_cast<int>(open_.size());
        open_.push_back(entry);
        ++divsWritten_;
        pendingItem_ = static_cast<int>(open_.size()) - 1;
    }

    // The declaration that hangs the marker of the list's next item (of
    // `value`, -1: none) before its text, as Qt hangs its own (Qt indents a
    // list by 40 pixels a level): empty where it shows none.
    static QString hangingIndent(const Open& list, int value)
    {
        if (list.marker.style == ListMarker::None)
            return QString();
        const QString marker = list.marker.of(value >= 0 ? value : list.number + 1) + QLatin1Char(' ');
        // A marker wider than the indent starts at the indent's edge.
        return QStringLiteral("text-indent:-%1px").arg(std::min(markerWidth(marker), 40 * list.indent));
    }

    // The list's (last) style attribute written again, the style the walk
    // read added.
    void forceListStyle(const Open& list)
    {
        const QString attribute = styleAttribute((list.style.isEmpty() ? QString() : list.style + QLatin1Char(';')) +
                                                 QStringLiteral("list-style-type:") +
                                                 QLatin1String(listStyleName(list.marker.style)));
        if (attribute.isEmpty())
            return;  // no quote writes it: its items keep their own marks
        if (list.styleAt >= 0)
            patches_.push_back({list.styleAt, list.styleLength, attribute});
        else
            patches_.push_back({list.tagEnd, 0, attribute});
    }

    // A style attribute of these declarations (" style=..."); empty where
    // no quote can write it.
    static QString styleAttribute(const QString& declarations)
    {
        QChar quote = QLatin1Char('"');
        if (declarations.contains(quote))
            quote = QLatin1Char('\'');
        if (declarations.contains(quote))
            return QString();
        return QStringLiteral(" style=") + quote + declarations + quote;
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
        if (pendingItem_ >= size) {
            endsEmpty(open_[pendingItem_]);
            pendingItem_ = -1;  // the item ends having shown nothing
        }
        if (firstBlockItem_ >= size)
            firstBlockItem_ = -1;
        if (emptyItemList_ >= size)
            emptyItemList_ = -1;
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
            if (open_[k].asDiv) {
                out_ += QStringLiteral("</div>");
                afterDivItem_ = true;
                --divsWritten_;
            } else if (open_[k].writtenDiv()) {
                out_ += QStringLiteral("</div>");
            }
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
        if (holdsAttributes()) {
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

    void readLeftOutClasses(const QStringRef& css, int depth)
    {
        leftOutDepth_ = leftOutClasses_.read(css, depth);
        allAttributes_ = !leftOutClasses_.empty();
    }

    // The declarations of the left-out rules of the classes `tag` names,
    // before what its first style attribute says (Qt applies a sheet's
    // rules before an element's style), or as a style of their own first.
    void styleLeftOutClasses(StartTag& tag)
    {
        if (leftOutClasses_.empty())
            return;
        const Attribute* classes = tag.attribute(QStringLiteral("class"));
        if (!classes)
            return;
        // Once a style does not fit, none is written: no element costs a
        // look at more than what is left.
        bool tooLong = false;
        const QString declarations = leftOutClasses_.declarationsFor(classes->value(), classBudget_ - 12, &tooLong);
        if (tooLong)
            classBudget_ = 0;
        if (declarations.isEmpty())
            return;
        classBudget_ -= declarations.size() + 12;
        for (Attribute& attribute : tag.attributes) {
            if (attribute.key.compare(QLatin1String("style"), Qt::CaseInsensitive) != 0)
                continue;
            const QStringRef own = attribute.value();
            if (own.contains(QLatin1Char('"')))
                break;
            tag.setToken(attribute, QLatin1Char('"') + declarations + QLatin1Char(';') + own + QLatin1Char('"'));
            return;
        }
        static const QString kStyle = QStringLiteral("style");
        Attribute style;
        style.key = QStringRef(&kStyle);
        tag.attributes.insert(tag.attributes.begin(), style);
        tag.setToken(tag.attributes.front(), QLatin1Char('"') + declarations + QLatin1Char('"'));
    }

    // `edited`: through the text edit (the page's own text).
    void writeText(QStringRef part, bool edited = true)
    {
        if (part.isEmpty())
            return;
        const bool inStyle = !open_.empty() && open_.back().name == QLatin1String("style");
        if (inStyle && open_.back().asScript) {
            readLeftOutClasses(part, leftOutDepth_);
            return;  // a sheet left out: Qt shows nothing of its text
        }
        if (inStyle) {
            QStringRef leftOut;
            int depth = 0;
            part = sheetBound_.kept(part, &leftOut, &depth);
            if (!leftOut.isNull())
                readLeftOutClasses(leftOut, depth < 0 ? leftOutDepth_ : depth);
            sheets_.read(part);
            runs_.noteStyle(part);
        }
        runs_.setBreaking(!inStyle && (open_.empty() || !open_.back().qtNone),
                          !sheets_.joinsBlanks && (open_.empty() || !open_.back().joinsBlanks));
        QStringRef written = part;
        if (edits_.text && edited) {
            scratch_.clear();
            edits_.text(part, inStyle, scratch_);
            written = QStringRef(&scratch_);
        }
        const Open* top = open_.empty() ? nullptr : &open_.back();
        const bool shows = top && !top->qtNone && showsText(written, top->pre);
        const bool shownBefore = top && top->item >= 0 && firstBlockItem_ == top->item;
        if (shows && top->list >= 0)
            open_[top->list].emptyBlock = false;
        if (afterDivItem_ && shows) {
            out_ += QStringLiteral("<div></div>");
            afterDivItem_ = false;
        }
        if (pendingItem_ >= 0 && shows)
            itemShows();
        if (shows)
            emptyItemList_ = -1;
        if (top && !top->qtNone && top->item >= 0 && (!open_[top->item].asDiv || open_[top->item].inEmptyItem))
            listText(written, shownBefore);
        else
            escaped(written);
    }

    // Text Qt may break into blocks of the list it is in: each break is
    // counted against the list's bound, and one beyond it is written as a
    // line break. Qt numbers a break within an item's first block, between
    // shown text, as an item.
    void listText(const QStringRef& text, bool shownBefore)
    {
        const Open& top = open_.back();
        Open& list = open_[top.list];
        bool shown = shownBefore;
        int from = 0;
        for (Break at = nextBreak(text, 0, top.pre); at.length > 0; at = nextBreak(text, from, top.pre)) {
            const QStringRef before = text.mid(from, at.at - from);
            escaped(before);
            shown = shown || showsText(before, top.pre);
            from = at.at + at.length;
            if (list.blocks >= kMaxListItems) {
                out_ += QStringLiteral("<br />");
                textSinceBreak_ = false;
                continue;
            }
            ++list.blocks;
            if (shown && top.item >= 0 && firstBlockItem_ == top.item && from < text.size())
                countItem(list, -1);
            escaped(text.mid(at.at, at.length));
        }
        escaped(text.mid(from));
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
        firstBlockItem_ = item.asDiv ? -1 : pendingItem_;
        pendingItem_ = -1;
        Open& list = open_[item.list];
        list.emptyBlock = false;
        countItem(list, item.value);
        if (item.asDiv && !item.inEmptyItem)
            writeMarker(list, item.rtl);
    }

    // An item ends having shown nothing: one in its list leaves its block
    // empty.
    void endsEmpty(const Open& item)
    {
        if ((!item.asDiv || item.inEmptyItem) && item.list >= 0 && item.list < static_cast<int>(open_.size()))
            open_[item.list].emptyBlock = true;
    }

    // Qt counts an item of the list (given `value`: numbered so by the page).
    static void countItem(Open& list, int value)
    {
        ++list.items;
        list.number = value >= 0 ? value : list.number + 1;
    }

    // The marker of the list's last item as text, in a block of that
    // direction.
    void writeMarker(const Open& list, bool rightToLeft)
    {
        if (list.marker.style == ListMarker::None)
            return;
        QString marker = list.marker.of(list.number, rightToLeft) + QLatin1Char(' ');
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
    static const QString kScript;
    const int maxDepth_;
    QString out_;
    QString scratch_;
    std::vector<Open> open_;
    QHash<QString, int> droppedOpen_;
    bool textSinceBreak_ = false;
    // Where the tag being placed has its attributes end in the written page.
    int tagEnd_ = 0;
    int styleAt_ = -1;
    int styleLength_ = 0;
    // The item (its index among the open elements) that has shown nothing
    // yet: Qt counts it in its list once something shows.
    int pendingItem_ = -1;
    int divsWritten_ = 0;  // items written as a <div> open
    int lists_ = 0;        // the lists placed so far, each one Qt may make
    // The item whose first block (the one Qt puts into its list) is the one
    // being written; the list in which an item ended having shown nothing
    // and nothing has been placed since.
    int firstBlockItem_ = -1;
    int emptyItemList_ = -1;
    bool emptyItemAsDiv_ = false;
    // An item written as a <div> has just ended: Qt would put what shows
    // next inline into its block, not into one after an empty <div>.
    bool afterDivItem_ = false;
    SheetRules sheets_;  // what the style sheets read so far say of lists
    SheetBound sheetBound_;
    // The class rules of the sheets' text left out, written into the
    // styles of the elements naming them while the page grows by no more
    // than its own size (what lies beyond keeps its text, without them).
    ClassRules leftOutClasses_;
    int leftOutDepth_ = 0;  // blocks open at the end of the sheet text left out so far
    int classBudget_ = 0;
    std::vector<Patch> patches_;
    RunBreaker runs_;
    TableBound tables_;
};

const QString Walk::kDiv = QStringLiteral("div");
const QString Walk::kScript = QStringLiteral("script");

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
