#include "ui/PictureBound.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

#include <utility>
#include <vector>

#include "platform/DocumentPicture.h"

namespace picturebound {

namespace {

const QChar kBeyond = QChar::ObjectReplacementCharacter;

// Where a numeric entity at `at` naming U+FFFC ends ("&#65532;", "&#xfffc;"),
// read as Qt's import reads one (at most nine characters up to its ';', no
// blank); `at` where there is none.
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

}  // namespace

Counter::Counter(int bound, QString mark) : bound_(bound), mark_(std::move(mark)) {}

void Counter::startTag(qthtml::StartTag& tag)
{
    if (tag.name != QLatin1String("img") || tag.leftOut || tag.hidden)
        return;
    if (counted_ < bound_) {
        ++counted_;
        return;
    }
    tag.leftOut = true;
    tag.instead = kBeyond;
    ++marks_;
    const qthtml::Attribute* source = tag.attribute(QStringLiteral("src"));
    if (const qthtml::Attribute* other = tag.attribute(QStringLiteral("source"))) {
        // Qt takes the last of src and source.
        if (!source || other > source)
            source = other;
    }
    if (!source || source->value().trimmed() != mark_)
        ++beyond_;
}

void Counter::text(QStringRef text, QString& out)
{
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
}

Bounded bounded(const QString& html, int maxDepth, int bound)
{
    Counter pictures(bound, platform::refusedPictureName());
    qthtml::Edits edits;
    edits.startTag = [&pictures](qthtml::StartTag& tag) { pictures.startTag(tag); };
    edits.text = [](QStringRef text, bool inStyle, QString& out) {
        if (inStyle)
            out += text;
        else
            Counter::text(text, out);
    };
    Bounded result;
    result.html = qthtml::rewritten(html, maxDepth, edits);
    result.beyond = pictures.beyond();
    result.marks = pictures.marks();
    return result;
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

void markBeyond(QTextDocument& document, int most)
{
    markBeyond(document, platform::refusedPictureName(), most);
}

QString answerBeyondText(int count)
{
    return QStringLiteral("这道题的答案与解析中有 %1 张图片超出了最多 %2 张的限制，已用灰色方块标出。")
        .arg(count)
        .arg(kMaxPictures);
}

}  // namespace picturebound
