#include "ui/CompactHtml.h"

#include <QHash>
#include <QString>
#include <QTextDocument>

#include <algorithm>
#include <utility>
#include <vector>

#include "ui/PictureBound.h"
#include "ui/QtSheetBound.h"

namespace compacthtml {

namespace {

const QString kStyle = QStringLiteral(" style=\"");

// Where the body's content starts: after the body's start tag; -1 without.
int contentStart(const QString& html)
{
    const int body = html.indexOf(QLatin1String("<body"));
    if (body < 0)
        return -1;
    const int end = html.indexOf(QLatin1Char('>'), body);
    return end < 0 ? -1 : end + 1;
}

// The style a start tag of Qt's names, when it may stand in a style sheet
// as it is; null for a picture (kept as written) and for a style holding
// what a sheet would read otherwise than an attribute.
QStringRef styleOf(const QStringRef& tag)
{
    if (tag.startsWith(QLatin1String("<img")) || tag.startsWith(QLatin1String("</")))
        return QStringRef();
    const int at = tag.indexOf(kStyle);
    if (at < 0)
        return QStringRef();
    const int from = at + kStyle.size();
    const int quote = tag.indexOf(QLatin1Char('"'), from);
    if (quote < 0)
        return QStringRef();
    const QStringRef style = tag.mid(from, quote - from);
    for (const char* unsafe : {"&", "{", "}", "<", "/*", "\\"})
        if (style.contains(QLatin1String(unsafe)))
            return QStringRef();
    return style;
}

// Short class names: a..z, then two letters, ...
QString className(int index)
{
    QString name;
    do {
        name.prepend(QChar(QLatin1Char('a').unicode() + index % 26));
        index = index / 26 - 1;
    } while (index >= 0);
    return name;
}

// Calls tag(ref) for each tag and text(ref) for each run of text after
// `from`.
template <typename Tag, typename Text>
void walk(const QString& html, int from, Tag tag, Text text)
{
    int at = from;
    while (at < html.size()) {
        const int open = html.indexOf(QLatin1Char('<'), at);
        if (open < 0) {
            text(html.midRef(at));
            return;
        }
        if (open > at)
            text(html.midRef(at, open - at));
        const int close = html.indexOf(QLatin1Char('>'), open);
        if (close < 0) {
            text(html.midRef(open));
            return;
        }
        tag(html.midRef(open, close + 1 - open));
        at = close + 1;
    }
}

QString written(const QString& html)
{
    const int start = contentStart(html);
    if (start < 0)
        return QString();
    QHash<QStringRef, int> uses;
    walk(
        html, start,
        [&uses](const QStringRef& tag) {
            const QStringRef style = styleOf(tag);
            if (!style.isNull())
                ++uses[style];
        },
        [](const QStringRef&) {});
    std::vector<std::pair<int, QStringRef>> shared;
    for (auto it = uses.constBegin(); it != uses.constEnd(); ++it)
        if (it.value() > 1)
            shared.emplace_back(it.value(), it.key());
    std::sort(shared.begin(), shared.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    const int sheetEnd = html.indexOf(QLatin1String("</style>"));
    const int sheetStart = html.lastIndexOf(QLatin1Char('>'), sheetEnd) + 1;
    if (sheetEnd < 0 || sheetEnd > start)
        return QString();
    // The most used first, as many as the walk lets Qt read with Qt's own
    // rules (the rest stay styles of their elements); without the blanks Qt
    // writes between declarations, which the walk counts.
    int parts = qthtml::sheetParts(html.midRef(sheetStart, sheetEnd - sheetStart));
    QHash<QStringRef, QString> classes;
    QString sheet;
    for (size_t i = 0; i < shared.size() && classes.size() < kMaxClasses; ++i) {
        const QString name = className(classes.size());
        const QString declarations = shared[i].second.trimmed().toString().replace(QLatin1String("; "),
                                                                                   QLatin1String(";"));
        const QString rule = QLatin1Char('.') + name + QLatin1Char('{') + declarations + QLatin1Char('}');
        const int more = qthtml::sheetParts(QStringRef(&rule));
        if (parts + more > qthtml::kMaxSheetParts)
            continue;
        parts += more;
        classes.insert(shared[i].second, name);
        sheet += rule;
    }

    QString out;
    out.reserve(html.size());
    out += html.midRef(0, sheetEnd);
    out += sheet;
    out += html.midRef(sheetEnd, start - sheetEnd);
    walk(
        html, start,
        [&](const QStringRef& tag) {
            const QStringRef style = styleOf(tag);
            const auto found = style.isNull() ? classes.constEnd() : classes.constFind(style);
            if (found == classes.constEnd()) {
                out += tag;
                return;
            }
            const int at = style.position() - tag.position() - kStyle.size();
            out += tag.left(at);
            out += QStringLiteral(" class=\"") + found.value() + QLatin1Char('"');
            out += tag.mid(at + kStyle.size() + style.size() + 1);
        },
        [&out](const QStringRef& text) {
            if (!text.contains(QLatin1Char('&'))) {
                out += text;
                return;
            }
            QString plain = text.toString();
            plain.replace(QLatin1String("&quot;"), QLatin1String("\""));
            plain.replace(QLatin1String("&gt;"), QLatin1String(">"));
            out += plain;
        });
    return out;
}

// What Qt writes of the document it reads from `html`, its pictures bounded
// as every reader of an answer bounds them.
QString rewritten(const QString& html)
{
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    document.setHtml(picturebound::bounded(html).html);
    return document.toHtml(QByteArrayLiteral("utf-8"));
}

}  // namespace

QByteArray compact(const QByteArray& html)
{
    const QString text = QString::fromUtf8(html);
    const QString smaller = written(text);
    if (smaller.isEmpty())
        return html;
    const QByteArray bytes = smaller.toUtf8();
    if (bytes.size() >= html.size())
        return html;
    // Qt's HTML of a document it read is mostly what it writes of it again:
    // then one look suffices.
    const QString back = rewritten(smaller);
    if (back != text && back != rewritten(text))
        return html;
    return bytes;
}

}  // namespace compacthtml
