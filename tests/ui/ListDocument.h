#pragma once

#include <QSet>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <string>
#include <utility>

// What Qt's HTML import makes of a page's lists, read from its document.
namespace listdoc {

// What Qt shows of each block of `html`: its indent, the number or bullet
// of its list item, its text.
inline QStringList shown(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    QStringList blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString marker;
        int indent = block.blockFormat().indent();
        if (QTextList* list = block.textList()) {
            indent += list->format().indent();
            switch (list->format().style()) {
            case QTextListFormat::ListDisc: marker = QStringLiteral("\u2022"); break;
            case QTextListFormat::ListCircle: marker = QStringLiteral("\u25E6"); break;
            case QTextListFormat::ListSquare: marker = QStringLiteral("\u25AA"); break;
            default: marker = list->itemText(block);
            }
            marker += QLatin1Char(' ');
        }
        blocks << QStringLiteral("%1|%2%3").arg(indent).arg(marker, block.text());
    }
    return blocks;
}

// The most blocks any list of `document` holds, and how many lists it has.
inline std::pair<int, int> listsOf(const QTextDocument& document)
{
    QSet<QTextList*> lists;
    int most = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (QTextList* list = block.textList()) {
            lists.insert(list);
            most = std::max(most, list->count());
        }
    }
    return {most, lists.size()};
}

// The QTextList objects Qt made for `document`, whether or not a block is
// in one.
inline int listObjects(const QTextDocument& document)
{
    return document.findChildren<QTextList*>().size();
}

inline std::pair<int, int> listsOf(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    return listsOf(document);
}

// Where two readings of shown() first differ ("" where they do not).
inline std::string firstDifference(const QStringList& expected, const QStringList& actual)
{
    for (int i = 0; i < std::max(expected.size(), actual.size()); ++i) {
        if (expected.value(i) != actual.value(i))
            return QStringLiteral("block %1: \"%2\" against \"%3\" (%4 and %5 blocks)")
                .arg(i)
                .arg(expected.value(i), actual.value(i))
                .arg(expected.size())
                .arg(actual.size())
                .toStdString();
    }
    return std::string();
}

}  // namespace listdoc
