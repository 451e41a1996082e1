/*
 * Gives a height that Qt's layout of a document cannot exceed, read only from the imported formats
 * and without laying the document out, along with the messages shown when a page is refused.
 * heightBound adds twice the document margin, what framesBound finds in the frame tree (margins,
 * padding, borders, fixed heights, table spacing and cells) and, for each block, what BlockBound
 * finds. BlockBound caches the tallest line of each character format. Any length beyond
 * kMostLength turns the sum into kUnsure. Laid out in pages, the sum is doubled and a page height
 * is added for each page break.
 */
#include "ui/PageHeight.h"

#include <QHash>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <cmath>
#include <limits>

#include "platform/DocumentPicture.h"
#include "platform/PictureDocument.h"
#include "ui/QMessageBoxBase.h"

namespace pageheight {
namespace {

// Infinity, so any sum it enters stays infinite and compares above kMostHeight, which sends the
// page to the child.
constexpr qreal kUnsure = std::numeric_limits<qreal>::infinity();
// A picture the door shows as a mark, laid out at the mark's size.
constexpr qreal kMarkSide = 64;

// NaN and infinities count as beyond, and so does a hugely negative length, since the magnitude is
// compared.
bool beyond(qreal length)
{
    return !std::isfinite(length) || std::abs(length) > kMostLength;
}

// The tallest line a character of `font` can make: three times its size
// (a fallback font for another script stands taller than the font itself),
// the size in points taken at 144 dots an inch.
qreal lineOf(const QFont& font)
{
    // A pixel size wins; otherwise points are doubled, which is points × 144 / 72. For example, 12
    // pt gives 24 px and a line of 3 × 24 + 8 = 80.
    const qreal size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 2;
    return 3 * size + 8;
}

// What one block adds, with the tallest line of its characters cached by
// character format.
class BlockBound {
public:
    // Keeps references to the document and the picture callback, so it must not outlive either.
    BlockBound(const QTextDocument& document, const PictureHeight& picture) : document_(document), picture_(picture) {}

    // block.length() counts the block separator too, so a block of 3 characters with an 80 px line
    // and no margins or spacing bounds at 4 × 80 = 320. An empty block still counts one line of
    // the default font.
    qreal operator()(const QTextBlock& block)
    {
        const QTextBlockFormat format = block.blockFormat();
        const qreal indent = format.indent() * document_.indentWidth();
        if (beyond(format.topMargin()) || beyond(format.bottomMargin()) || beyond(format.leftMargin()) ||
            beyond(format.rightMargin()) || beyond(format.textIndent()) || beyond(indent) ||
            beyond(format.lineHeight()))
            return kUnsure;
        qreal line = lineOf(document_.defaultFont());
        qreal pictures = 0;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat chars = fragment.charFormat();
            if (chars.isImageFormat()) {
                const QTextImageFormat image = chars.toImageFormat();
                const qreal height = picture_(image);
                if (beyond(height) || beyond(image.width()))
                    return kUnsure;
                // One fragment can hold several picture characters that share a format, so the
                // height is counted once per character.
                pictures += height * fragment.length();
            }
            const qreal tallest = lineOfFormat(fragment.charFormatIndex(), chars);
            if (beyond(tallest))
                return kUnsure;
            line = std::max(line, tallest);
        }
        return format.topMargin() + format.bottomMargin() + block.length() * lineWithSpacing(format, line) + pictures;
    }

private:
    // Keyed by the document's format index, so fragments that share a format are resolved once;
    // kUnsure is cached as well.
    qreal lineOfFormat(int index, const QTextCharFormat& chars)
    {
        const auto found = lines_.constFind(index);
        if (found != lines_.constEnd())
            return *found;
        // resolve fills the properties the format leaves unset from the default font, so a format
        // that only sets bold still gets the default size.
        qreal line = lineOf(chars.font().resolve(document_.defaultFont()));
        if (beyond(chars.fontLetterSpacing()) || beyond(chars.fontWordSpacing()))
            line = kUnsure;
        lines_.insert(index, line);
        return line;
    }

    // A proportional height below 100% is taken as 100%, so spacing never lowers the bound; at 150
    // the line becomes line × 1.5.
    static qreal lineWithSpacing(const QTextBlockFormat& format, qreal line)
    {
        switch (format.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight: return line * std::max<qreal>(1, format.lineHeight() / 100);
        case QTextBlockFormat::FixedHeight:
        case QTextBlockFormat::MinimumHeight: return std::max(line, format.lineHeight());
        case QTextBlockFormat::LineDistanceHeight: return line + std::max<qreal>(0, format.lineHeight());
        default: return line;
        }
    }

    const QTextDocument& document_;
    const PictureHeight& picture_;
    QHash<int, qreal> lines_;
};

// A variable length adds 0. Widths are read with a whole of 0, so only a fixed width is checked
// against kMostLength.
qreal lengthOf(const QTextLength& length, qreal whole)
{
    switch (length.type()) {
    case QTextLength::FixedLength: return length.rawValue();
    case QTextLength::PercentageLength: return length.rawValue() / 100 * whole;
    default: return 0;
    }
}

// What a frame itself adds (its blocks are counted on their own): margins,
// padding, borders, a fixed height; for a table, its spacing and every
// cell's padding and borders, as if each stood on a row of its own.
qreal frameBound(const QTextFrame& frame, qreal pageHeight)
{
    const QTextFrameFormat format = frame.frameFormat();
    const qreal height = lengthOf(format.height(), pageHeight);
    const qreal width = lengthOf(format.width(), 0);
    if (beyond(format.topMargin()) || beyond(format.bottomMargin()) || beyond(format.leftMargin()) ||
        beyond(format.rightMargin()) || beyond(format.padding()) || beyond(format.border()) || beyond(height) ||
        beyond(width))
        return kUnsure;
    qreal sum = format.topMargin() + format.bottomMargin() + 2 * (format.padding() + format.border()) + height;
    const auto* table = qobject_cast<const QTextTable*>(&frame);
    if (!table)
        return sum;
    const QTextTableFormat tableFormat = table->format();
    if (beyond(tableFormat.cellSpacing()) || beyond(tableFormat.cellPadding()))
        return kUnsure;
    const int rows = table->rows();
    const int columns = table->columns();
    // One spacing above each row and one below the last: 3 rows with spacing 2 add 8.
    sum += (rows + 1) * tableFormat.cellSpacing();
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // Every grid position is visited, so a cell spanning several positions is counted once
            // for each, which only raises the bound.
            const QTextTableCellFormat cell = table->cellAt(row, column).format().toTableCellFormat();
            const qreal sides[] = {cell.topPadding(), cell.bottomPadding(), cell.leftPadding(), cell.rightPadding(),
                                   cell.topBorder(),  cell.bottomBorder(),  cell.leftBorder(),  cell.rightBorder()};
            for (const qreal side : sides) {
                if (beyond(side))
                    return kUnsure;
            }
            // Left and right sides are only checked against kMostLength above; each cell adds its
            // own top and bottom and the table's padding and border twice, as if it stood alone on
            // a row.
            sum += cell.topPadding() + cell.bottomPadding() + cell.topBorder() + cell.bottomBorder() +
                   2 * (tableFormat.cellPadding() + tableFormat.border());
        }
    }
    return sum;
}

qreal framesBound(const QTextFrame& frame, qreal pageHeight)
{
    qreal sum = frameBound(frame, pageHeight);
    const QList<QTextFrame*> children = frame.childFrames();
    for (const QTextFrame* child : children) {
        sum += framesBound(*child, pageHeight);
        // Stops walking the tree as soon as the sum is infinite.
        if (!std::isfinite(sum))
            return kUnsure;
    }
    return sum;
}

bool breaksPage(const QTextFormat& format)
{
    // Any nonzero policy, whether a break before or after, counts as one page break.
    return format.intProperty(QTextFormat::PageBreakPolicy) != 0;
}

}  // namespace

qreal pictureHeight(const QTextImageFormat& format)
{
    // A height the format gives wins. With no declared size, the picture is taken as square on its
    // given width, or as a 64 px mark.
    const QSizeF given = platform::givenSize(format);
    if (given.height() >= 0)
        return given.height();
    const QSize declared = platform::documentPictureSize(QUrl(format.name()));
    if (declared.isEmpty())
        return given.width() >= 0 ? given.width() : kMarkSide;
    return platform::laidOutSize(given, declared).height();
}

qreal heightBound(const QTextDocument& document, qreal pageHeight, const PictureHeight& picture)
{
    // An unreadable document margin or page height makes the whole bound kUnsure.
    if (beyond(document.documentMargin()) || beyond(pageHeight))
        return kUnsure;
    qreal sum = 2 * document.documentMargin() + framesBound(*document.rootFrame(), pageHeight);
    int breaks = 0;
    BlockBound block(document, picture);
    // Once the sum is infinite, the loop stops early.
    for (QTextBlock it = document.begin(); it.isValid() && std::isfinite(sum); it = it.next()) {
        sum += block(it);
        breaks += breaksPage(it.blockFormat()) ? 1 : 0;
    }
    if (pageHeight <= 0 || !std::isfinite(sum))
        return sum;
    // In pages: a line that does not fit the rest of a page goes to the next
    // one (at most its own height lost), and each break starts a page.
    const QList<QTextFrame*> frames = document.rootFrame()->childFrames();
    for (const QTextFrame* frame : frames)
        breaks += breaksPage(frame->frameFormat()) ? 1 : 0;
    // For example, a sum of 1000, pages 500 high and 2 breaks give 2 × 1000 + 2 × 500 = 3000.
    // Frame breaks are read only from the root frame's direct children.
    return 2 * sum + breaks * pageHeight;
}

bool fitsSurely(const QTextDocument& document, qreal pageHeight)
{
    return heightBound(document, pageHeight) <= kMostHeight;
}

qreal picturesHeight(const QTextDocument& document, const PictureHeight& picture)
{
    // The callback decides each picture's share. The child passes one that gives 0 for a picture
    // whose format already has a height.
    qreal sum = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat chars = it.fragment().charFormat();
            if (chars.isImageFormat())
                sum += picture(chars.toImageFormat()) * it.fragment().length();
        }
    }
    return sum;
}

QString tooTallText()
{
    return QStringLiteral("这道题目的答案排版后过长，无法显示，未打开");
}

QString pasteTooTallText()
{
    return QStringLiteral("粘贴的内容排版后过长，未粘贴");
}

QString unmeasuredText()
{
    return QStringLiteral("无法检查答案的排版，未打开");
}

QString pasteUncheckedText()
{
    return QStringLiteral("无法检查粘贴内容的排版，未粘贴");
}

QString printTooTallText()
{
    return QStringLiteral("答案排版后过长，无法打印");
}

QString printUncheckedText()
{
    return QStringLiteral("无法检查答案的排版，未打印");
}

QString zoomTooTallText()
{
    return QStringLiteral("图片放大后答案排版过长，未放大");
}

bool pasteFits(QWidget* parent, Verdict verdict)
{
    // TooTall and Unmeasured both refuse the paste; only the message differs.
    if (verdict == Verdict::Fits)
        return true;
    QMessageBoxBase::information(parent, QStringLiteral("提示"),
                                 verdict == Verdict::TooTall ? pasteTooTallText() : pasteUncheckedText());
    return false;
}

}  // namespace pageheight
