#include "capture/question/PastedHtml.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextTable>

#include <functional>
#include <vector>

#include "capture/question/PastedBorders.h"
#include "ui/ClearBackground.h"
#include "ui/QtHtml.h"

namespace pastedhtml {

namespace {

const QChar kBeyond = QChar::ObjectReplacementCharacter;

bool namesOutside(const QStringRef& declaration)
{
    if (declaration.contains(QLatin1String("url("), Qt::CaseInsensitive))
        return true;
    // An escape could spell one: not in a background.
    const int colon = declaration.indexOf(QLatin1Char(':'));
    return declaration.contains(QLatin1Char('\\')) && declaration.left(colon < 0 ? declaration.size() : colon)
                                                          .contains(QLatin1String("background"), Qt::CaseInsensitive);
}

// `css` without declarations that name a file (a background picture, an
// imported style sheet). Declarations end at ';', '{' or '}'.
QString withoutOutside(const QString& css)
{
    if (!css.contains(QLatin1String("url"), Qt::CaseInsensitive) && !css.contains(QLatin1Char('\\')))
        return css;
    return clearbackground::withoutDeclarations(css, namesOutside);
}

QString cleanedCss(const QString& css)
{
    return withoutOutside(clearbackground::withoutInCss(css));
}

// The tag's style attributes cleaned and their border widths written in
// pixels; a background attribute goes.
void clean(qthtml::StartTag& tag)
{
    tag.removeAttributes(QStringLiteral("background"));
    for (auto it = tag.attributes.begin(); it != tag.attributes.end();) {
        if (it->key.compare(QLatin1String("style"), Qt::CaseInsensitive) != 0 || it->token.isEmpty()) {
            ++it;
            continue;
        }
        const QString value = it->value().toString();
        const QString cleaned = pastedborders::styleInPixels(cleanedCss(value));
        if (cleaned == value) {
            ++it;
        } else if (cleaned.trimmed().isEmpty()) {
            it = tag.attributes.erase(it);
        } else {
            const QChar quote = it->token.at(0);
            tag.setToken(*it,
                         quote == QLatin1Char('"') || quote == QLatin1Char('\'') ? quote + cleaned + quote : cleaned);
            ++it;
        }
    }
}

// Qt's reading of a picture's width or height attribute (the last one).
bool givenSide(const qthtml::StartTag& tag, const char* side, double* value)
{
    const qthtml::Attribute* given = tag.attribute(QLatin1String(side));
    if (!given)
        return false;
    bool ok = false;
    *value = given->value().toDouble(&ok);
    return ok;
}

// Where a numeric entity at `at` naming U+FFFC ends ("&#65532;", "&#xfffc;"),
// read as Qt's import reads one (at most nine characters up to its ';', no
// blank); `at` where there is none. Qt would make such an entity the
// character that marks a picture left out.
int replacementEntityEnd(const QStringRef& text, int at)
{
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
    const uint value = number.toUInt(&ok, base);
    return ok && value == kBeyond.unicode() ? semicolon + 1 : at;
}

// A picture no one sees at the size the page gives it.
bool tooSmallToSee(const qthtml::StartTag& tag)
{
    double width = 0;
    double height = 0;
    const bool hasWidth = givenSide(tag, "width", &width);
    const bool hasHeight = givenSide(tag, "height", &height);
    if ((hasWidth && width <= 0) || (hasHeight && height <= 0))
        return true;
    return hasWidth && hasHeight && width <= 1 && height <= 1;
}

bool namesPicture(const QTextFormat& format)
{
    return format.hasProperty(QTextFormat::BackgroundImageUrl) || format.background().style() == Qt::TexturePattern;
}

template <class Format>
Format withoutPicture(Format format)
{
    format.clearProperty(QTextFormat::BackgroundImageUrl);
    if (format.background().style() == Qt::TexturePattern)
        format.clearBackground();
    return format;
}

void dropInFrames(QTextFrame* frame, const std::function<void()>& editing)
{
    if (namesPicture(frame->frameFormat())) {
        editing();
        frame->setFrameFormat(withoutPicture(frame->frameFormat()));
    }
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                QTextTableCell cell = table->cellAt(row, column);
                if (cell.row() == row && cell.column() == column && namesPicture(cell.format())) {
                    editing();
                    cell.setFormat(withoutPicture(cell.format()));
                }
            }
        }
    }
    for (QTextFrame* child : frame->childFrames())
        dropInFrames(child, editing);
}

}  // namespace

Prepared prepare(const QString& html, int bound, const QString& mark)
{
    Prepared prepared;
    int counted = 0;
    qthtml::Edits edits;
    edits.startTag = [&](qthtml::StartTag& tag) {
        clean(tag);
        if (tag.name != QLatin1String("img"))
            return;
        if (tag.hidden || tooSmallToSee(tag)) {
            tag.leftOut = true;
            return;
        }
        if (counted < bound) {
            ++counted;
            return;
        }
        tag.leftOut = true;
        tag.instead = kBeyond;
        ++prepared.marks;
        const qthtml::Attribute* source = tag.attribute(QStringLiteral("src"));
        if (const qthtml::Attribute* other = tag.attribute(QStringLiteral("source"))) {
            // Qt takes the last of src and source.
            if (!source || other > source)
                source = other;
        }
        if (!source || source->value().trimmed() != mark)
            ++prepared.beyond;
    };
    edits.text = [](QStringRef text, bool inStyle, QString& out) {
        if (inStyle) {
            out += cleanedCss(text.toString());
            return;
        }
        if (!text.contains(kBeyond) && !text.contains(QLatin1String("&#"))) {
            out += text;
            return;
        }
        for (int i = 0; i < text.size(); ++i) {
            if (text.at(i) == kBeyond)
                continue;
            const int end = replacementEntityEnd(text, i);
            if (end > i)
                i = end - 1;
            else
                out += text.at(i);
        }
    };
    prepared.html = qthtml::rewritten(html, qthtml::kMaxDepth, edits);
    return prepared;
}

void markBeyond(QTextDocument& document, const QString& name, int most)
{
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
    if (positions.empty())
        return;
    QTextImageFormat picture;
    picture.setName(name);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (int position : positions) {
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(picture);
    }
    cursor.endEditBlock();
}

void dropBackgroundPictures(QTextDocument& document)
{
    QTextCursor cursor(&document);
    bool begun = false;
    const std::function<void()> editing = [&] {
        if (!begun)
            cursor.beginEditBlock();
        begun = true;
    };
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (namesPicture(block.blockFormat()) || namesPicture(block.charFormat())) {
            editing();
            cursor.setPosition(block.position());
            cursor.setBlockFormat(withoutPicture(block.blockFormat()));
            cursor.setBlockCharFormat(withoutPicture(block.charFormat()));
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!namesPicture(fragment.charFormat()))
                continue;
            editing();
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(withoutPicture(fragment.charFormat()));
        }
    }
    dropInFrames(document.rootFrame(), editing);
    if (begun)
        cursor.endEditBlock();
}

}  // namespace pastedhtml
