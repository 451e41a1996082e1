/*
 * Makes a paste's HTML ready for Qt's import and cleans the document Qt makes of it. prepare()
 * rewrites the page through qthtml::rewritten with two edits: each start tag loses its background
 * attribute, has its style attributes cleaned and their border widths put in pixels, is left out
 * when it is a picture nobody sees, and then passes through a picturebound::Counter; style sheet
 * text is cleaned the same way, other text goes to the counter. After the import,
 * dropBackgroundPictures() walks blocks, fragments, frames and cells, clearing any background
 * picture that is left.
 */
#include "capture/question/PastedHtml.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextTable>

#include <functional>

#include "capture/question/PastedBorders.h"
#include "ui/ClearBackground.h"
#include "ui/PictureBound.h"
#include "ui/QtHtml.h"

namespace pastedhtml {

namespace {

// A declaration names a file when it holds "url(" in any case; one holding a backslash also
// counts, but only when the part before its colon (the whole declaration where there is none) says
// background, so an escape in a content value stays.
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
    // Without "url" or a backslash, namesOutside can match no declaration, so the text comes back
    // as it is and the walk is skipped.
    if (!css.contains(QLatin1String("url"), Qt::CaseInsensitive) && !css.contains(QLatin1Char('\\')))
        return css;
    return clearbackground::withoutDeclarations(css, namesOutside);
}

QString cleanedCss(const QString& css)
{
    // Backgrounds of no colour go first, then every declaration that names a file.
    return withoutOutside(clearbackground::withoutInCss(css));
}

// The tag's style attributes cleaned and their border widths written in
// pixels; a background attribute goes.
void clean(qthtml::StartTag& tag)
{
    tag.removeAttributes(QStringLiteral("background"));
    for (auto it = tag.attributes.begin(); it != tag.attributes.end();) {
        // Only a style attribute with a written value is rewritten; any other attribute, or one
        // with an empty token, is stepped over.
        if (it->key.compare(QLatin1String("style"), Qt::CaseInsensitive) != 0 || it->token.isEmpty()) {
            ++it;
            continue;
        }
        const QString value = it->value().toString();
        const QString cleaned = pastedborders::styleInPixels(cleanedCss(value));
        // An unchanged value keeps its token as written, quoting included.
        if (cleaned == value) {
            ++it;
        } else if (cleaned.trimmed().isEmpty()) {
            it = tag.attributes.erase(it);
        } else {
            // The new value gets the old quote character around it again; an unquoted value stays
            // unquoted.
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

// A picture no one sees at the size the page gives it.
bool tooSmallToSee(const qthtml::StartTag& tag)
{
    double width = 0;
    double height = 0;
    const bool hasWidth = givenSide(tag, "width", &width);
    const bool hasHeight = givenSide(tag, "height", &height);
    // One side at zero or below is enough: width="0" alone hides the picture.
    if ((hasWidth && width <= 0) || (hasHeight && height <= 0))
        return true;
    // Both sides must be given: width="1" with no height is kept, while 1×1 or 0.5×1 goes.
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
    // editing() runs before each change, so the edit block is already open when the first change
    // is made.
    if (namesPicture(frame->frameFormat())) {
        editing();
        frame->setFrameFormat(withoutPicture(frame->frameFormat()));
    }
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                QTextTableCell cell = table->cellAt(row, column);
                // cellAt returns a spanned cell at every position it covers; only its own top-left
                // position passes, so each cell is edited once.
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
    picturebound::Counter pictures(bound, mark);
    qthtml::Edits edits;
    edits.startTag = [&pictures](qthtml::StartTag& tag) {
        // The tag is cleaned and marked first, so the counter sees it as Qt will read it and never
        // counts a left-out picture.
        clean(tag);
        // A picture nobody sees is not stored: left out, uncounted.
        if (tag.name == QLatin1String("img") && (tag.hidden || tooSmallToSee(tag)))
            tag.leftOut = true;
        pictures.startTag(tag);
    };
    edits.text = [](QStringRef text, bool inStyle, QString& out) {
        if (inStyle)
            out += cleanedCss(text.toString());
        else
            picturebound::Counter::text(text, out);
    };
    Prepared prepared;
    prepared.html = qthtml::rewritten(html, qthtml::kMaxDepth, edits);
    prepared.beyond = pictures.beyond();
    prepared.marks = pictures.marks();
    return prepared;
}

void dropBackgroundPictures(QTextDocument& document)
{
    QTextCursor cursor(&document);
    bool begun = false;
    // The edit block opens only at the first change, so a document without background pictures
    // gets no empty undo step.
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
            // The fragment is selected whole, so its character format is replaced over exactly its
            // characters.
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(withoutPicture(fragment.charFormat()));
        }
    }
    dropInFrames(document.rootFrame(), editing);
    // The block is closed only when a change opened it.
    if (begun)
        cursor.endEditBlock();
}

}  // namespace pastedhtml
