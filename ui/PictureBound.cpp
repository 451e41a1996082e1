/*
 * Caps how many pictures an HTML page brings into Qt and keeps the surplus as grey marks.
 * bounded() runs the HTML through qthtml::rewritten with a Counter: the first `bound` visible
 * pictures stay, and each later one becomes a U+FFFC (its tag kept when carrying tags). Every
 * U+FFFC already in the text, as a character or numeric entity, is dropped, so after import each
 * U+FFFC stands for one left-out picture. markBeyond then formats those characters as refused
 * pictures, optionally carrying their tags. placeHeld, takeBack and carriedHtml carry those tags
 * across an HTML round trip.
 */
#include "ui/PictureBound.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUuid>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "platform/DocumentPicture.h"

namespace picturebound {

namespace {

// The character Qt's document uses for each image, and here for each left-out picture.
const QChar kBeyond = QChar::ObjectReplacementCharacter;

// Where a numeric entity at `at` naming U+FFFC ends ("&#65532;", "&#xfffc;"),
// read as Qt's import reads one (at most nine characters up to its ';', no
// blank); `at` where there is none.
int replacementEntityEnd(const QStringRef& text, int at)
{
    // "&#65532;" at 0 has its ';' at 7, 7 − 1 = 6 ≤ 9, and decimal 65532 is U+FFFC, so it returns
    // 8. "&#xfffc;" reads the same in base 16.
    if (at + 2 >= text.size() || text.at(at) != QLatin1Char('&') || text.at(at + 1) != QLatin1Char('#'))
        return at;
    const int semicolon = text.indexOf(QLatin1Char(';'), at + 2);
    if (semicolon < 0 || semicolon - (at + 1) > 9)
        return at;
    QStringRef number = text.mid(at + 2, semicolon - at - 2);
    if (number.isEmpty() || number.contains(QLatin1Char(' ')))
        return at;
    int base = 10;
    if (number.at(0) == QLatin1Char('x') || number.at(0) == QLatin1Char('X')) {
        base = 16;
        number = number.mid(1);
    }
    bool ok = false;
    // "&#x;" leaves an empty number, toUInt fails, and `at` comes back.
    const uint value = number.toUInt(&ok, base);
    return ok && value == kBeyond.unicode() ? semicolon + 1 : at;
}

// An attribute's value (entities as written) between double quotes, as Qt
// reads it and well-formed for an XML reader: a quotation mark, '<' and '>'
// as entities, and an '&' that begins no entity as "&amp;" (Qt reads each of
// them as the character).
QString quoted(const QStringRef& value)
{
    // An '&' counts as beginning an entity when the next 16 characters start like "&lt;" or
    // "&#60;". So "a&b" becomes "a&amp;b" while "&lt;" is left as is.
    static const QRegularExpression entity(QStringLiteral("^&#?[A-Za-z0-9]+;"));
    QString out = QStringLiteral("\"");
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('"'))
            out += QLatin1String("&quot;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else if (c == QLatin1Char('&') && !entity.match(value.mid(i, 16)).hasMatch())
            out += QLatin1String("&amp;");
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

// A picture's start tag as Qt reads it: its attributes (the last of each
// name, which Qt takes) with their values as written, each quoted.
QString writtenTag(const qthtml::StartTag& tag)
{
    QString out = QStringLiteral("<img");
    const std::vector<qthtml::Attribute>& attributes = tag.attributes;
    for (size_t i = 0; i < attributes.size(); ++i) {
        // Names are lowered. An empty name, or one holding '/', is dropped. Only the last of each
        // name (compared case-insensitively) is written, so <img SRC=a src=b> gives <img src="b"
        // />.
        const QString key = attributes[i].key.toString().toLower();
        if (key.isEmpty() || key.contains(QLatin1Char('/')))
            continue;
        const bool later = std::any_of(
            attributes.begin() + static_cast<std::ptrdiff_t>(i) + 1, attributes.end(),
            [&key](const qthtml::Attribute& other) { return other.key.compare(key, Qt::CaseInsensitive) == 0; });
        if (!later)
            out += QLatin1Char(' ') + key + QLatin1Char('=') + quoted(attributes[i].value());
    }
    return out + QStringLiteral(" />");
}

// The U+FFFC of `document` that are no picture yet, at most `most`.
std::vector<int> beyondPositions(const QTextDocument& document, int most)
{
    // Fragments already formatted as images are skipped, so a U+FFFC that is a picture is never
    // counted. Positions are document positions, at most `most` of them.
    std::vector<int> positions;
    for (QTextBlock block = document.begin(); block.isValid() && static_cast<int>(positions.size()) < most;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd() && static_cast<int>(positions.size()) < most; ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat())
                continue;
            const QString text = fragment.text();
            for (int i = text.indexOf(kBeyond); i >= 0 && static_cast<int>(positions.size()) < most;
                 i = text.indexOf(kBeyond, i + 1))
                positions.push_back(fragment.position() + i);
        }
    }
    return positions;
}

// Each character of `document` that is a mark carrying a picture: its
// position and format, in order.
template <typename Visit>
void forEachCarrying(const QTextDocument& document, Visit visit)
{
    // A single fragment may hold several picture characters, so each character is visited at its
    // own position.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isImageFormat() || !format.hasProperty(kCarriedPicture))
                continue;
            for (int i = 0; i < fragment.length(); ++i)
                visit(fragment.position() + i, format.toImageFormat());
        }
    }
}

// Gives the characters at `positions` the formats `formats`, in one edit.
void setFormats(QTextDocument& document, const std::vector<int>& positions,
                const std::vector<QTextImageFormat>& formats)
{
    // positions[i] selects one character and gets formats[i]. formats must be at least as long as
    // positions. One edit block makes the whole change a single undo step.
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (size_t i = 0; i < positions.size(); ++i) {
        cursor.setPosition(positions[i]);
        cursor.setPosition(positions[i] + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(formats[i]);
    }
    cursor.endEditBlock();
}

}  // namespace

Counter::Counter(int bound, QString mark) : bound_(bound), mark_(std::move(mark)) {}

void Counter::startTag(qthtml::StartTag& tag)
{
    // Tags already left out or hidden take no place in the count.
    if (tag.name != QLatin1String("img") || tag.leftOut || tag.hidden)
        return;
    // The first `bound` pictures pass unchanged; every one after them is left out and written as
    // U+FFFC.
    if (counted_ < bound_) {
        ++counted_;
        return;
    }
    if (keepTags_)
        tags_.push_back(writtenTag(tag));
    tag.leftOut = true;
    tag.instead = kBeyond;
    ++marks_;
    const qthtml::Attribute* source = tag.attribute(QStringLiteral("src"));
    if (const qthtml::Attribute* other = tag.attribute(QStringLiteral("source"))) {
        // Qt takes the last of src and source.
        if (!source || other > source)
            source = other;
    }
    // A left-out picture whose source is already the mark is counted in marks but not in beyond.
    // For example, with bound 2 and five pictures, one of them already the mark, marks is 3 and
    // beyond is 2.
    if (!source || source->value().trimmed() != mark_)
        ++beyond_;
}

void Counter::text(QStringRef text, QString& out)
{
    // Text with neither U+FFFC nor "&#" is copied unchanged.
    if (!text.contains(kBeyond) && !text.contains(QLatin1String("&#"))) {
        out += text;
        return;
    }
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == kBeyond)
            continue;
        const int end = replacementEntityEnd(text, i);
        // Skips the entity: setting i to end − 1 lets ++i land just past its ';'.
        if (end > i)
            i = end - 1;
        else
            out += text.at(i);
    }
}

Bounded bounded(const QString& html, int maxDepth, int bound, Carry carry)
{
    Counter pictures(bound, platform::refusedPictureName());
    if (carry == Carry::Tags)
        pictures.keepTags();
    qthtml::Edits edits;
    edits.startTag = [&pictures](qthtml::StartTag& tag) { pictures.startTag(tag); };
    // Style sheet text passes unchanged; only page text is cleared of U+FFFC.
    edits.text = [](QStringRef text, bool inStyle, QString& out) {
        if (inStyle)
            out += text;
        else
            Counter::text(text, out);
    };
    Bounded result;
    // result.tags is filled only under Carry::Tags.
    result.html = qthtml::rewritten(html, maxDepth, edits);
    result.beyond = pictures.beyond();
    result.marks = pictures.marks();
    result.tags = pictures.takeTags();
    return result;
}

void markBeyond(QTextDocument& document, const QString& name, int most)
{
    const std::vector<int> positions = beyondPositions(document, most);
    if (positions.empty())
        return;
    QTextImageFormat picture;
    picture.setName(name);
    setFormats(document, positions, std::vector<QTextImageFormat>(positions.size(), picture));
}

void markBeyond(QTextDocument& document, int most)
{
    markBeyond(document, platform::refusedPictureName(), most);
}

int markBeyond(QTextDocument& document, const std::vector<QString>& tags)
{
    // Looks for one U+FFFC more than there are tags, so a surplus shows up as a size mismatch.
    const std::vector<int> positions = beyondPositions(document, static_cast<int>(tags.size()) + 1);
    if (positions.size() != tags.size()) {
        // When the counts differ, the marks cannot be paired with the tags in order, so up to
        // tags.size() of them become plain marks and nothing is carried.
        markBeyond(document, static_cast<int>(tags.size()));
        return 0;
    }
    std::vector<QTextImageFormat> formats(tags.size());
    for (size_t i = 0; i < tags.size(); ++i) {
        // The i-th U+FFFC carries the i-th kept tag, so order in the document matches order in the
        // HTML.
        formats[i].setName(platform::refusedPictureName());
        formats[i].setProperty(kCarriedPicture, tags[i]);
    }
    setFormats(document, positions, formats);
    return static_cast<int>(tags.size());
}

int carriedPictures(const QTextDocument& document)
{
    int count = 0;
    // Counts characters, so a fragment of three carried pictures counts 3.
    forEachCarrying(document, [&count](int, const QTextImageFormat&) { ++count; });
    return count;
}

PlaceHeld placeHeld(const QTextDocument& document)
{
    PlaceHeld held;
    // With nothing carried, placeHolder and tags stay empty and the HTML is written as is.
    if (carriedPictures(document) == 0) {
        held.html = document.toHtml(QByteArrayLiteral("utf-8"));
        return held;
    }
    // A name of a scheme nothing is read for, that no page can know.
    held.placeHolder = QStringLiteral("lorvane-mark:") + QUuid::createUuid().toString(QUuid::Id128) + QLatin1Char('/');
    // Works on a clone, with undo off, so the caller's document is never changed.
    const std::unique_ptr<QTextDocument> copy(document.clone());
    copy->setUndoRedoEnabled(false);
    std::vector<int> positions;
    std::vector<QTextImageFormat> formats;
    forEachCarrying(*copy, [&](int position, QTextImageFormat format) {
        held.tags.push_back(format.property(kCarriedPicture).toString());
        format.clearProperty(kCarriedPicture);
        // Index i names the i-th carried picture: the third becomes placeHolder + "2", and
        // held.tags[2] is its tag.
        format.setName(held.placeHolder + QString::number(held.tags.size() - 1));
        positions.push_back(position);
        formats.push_back(format);
    });
    setFormats(*copy, positions, formats);
    held.html = copy->toHtml(QByteArrayLiteral("utf-8"));
    return held;
}

void takeBack(QTextDocument& document, const PlaceHeld& held)
{
    // With no tags, the placeholder is empty and would match every name, so nothing is done.
    if (held.tags.empty())
        return;
    platform::reformatPictures(document, [&held](QTextImageFormat& format) {
        if (!format.name().startsWith(held.placeHolder))
            return false;
        bool ok = false;
        // Names that are not a placeholder, or whose index is out of range, are left untouched.
        const size_t index = format.name().midRef(held.placeHolder.size()).toULong(&ok);
        if (!ok || index >= held.tags.size())
            return false;
        format.setName(platform::refusedPictureName());
        format.setProperty(kCarriedPicture, held.tags[index]);
        return true;
    });
}

QString carriedHtml(const QTextDocument& document)
{
    const PlaceHeld held = placeHeld(document);
    // With no carried pictures, held.html is returned unchanged.
    if (held.tags.empty())
        return held.html;
    // Qt writes each picture as <img src="name" ... />, its name first.
    const QString named = QStringLiteral("<img src=\"") + held.placeHolder;
    QString out;
    out.reserve(held.html.size());
    int from = 0;
    // Each `<img src="placeholder N" … />`, up to its first "/>", is replaced by tags[N] as
    // written. Text between matches is copied through.
    for (int at = held.html.indexOf(named); at >= 0; at = held.html.indexOf(named, from)) {
        const int number = at + named.size();
        const int quote = held.html.indexOf(QLatin1Char('"'), number);
        const int end = held.html.indexOf(QLatin1String("/>"), number);
        bool ok = false;
        const size_t index = held.html.midRef(number, quote - number).toULong(&ok);
        // A malformed match ends the splicing, and the rest from `from` on is copied as Qt wrote
        // it.
        if (quote < 0 || end < 0 || !ok || index >= held.tags.size())
            break;
        out += held.html.midRef(from, at - from);
        out += held.tags[index];
        from = end + 2;
    }
    out += held.html.midRef(from);
    return out;
}

QString answerBeyondText(int count)
{
    // %1 is the count of left-out pictures and %2 is kMaxPictures.
    return QStringLiteral("这道题的答案与解析中有 %1 张图片超出了最多 %2 张的限制，已用灰色方块标出。")
        .arg(count)
        .arg(kMaxPictures);
}

QString replaceQuestionText(int count)
{
    // %1 appears twice and .arg fills both with the count.
    return QStringLiteral("这道题的答案与解析中有 %1 张图片超出了最多 %2 张的限制，显示为灰色方块；"
                          "保存会用灰色方块替换这 %1 张图片。是否仍然保存？")
        .arg(count)
        .arg(kMaxPictures);
}

}  // namespace picturebound
