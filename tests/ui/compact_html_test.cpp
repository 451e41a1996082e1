// Qt's HTML of an answer written compactly: smaller, and read by Qt as the
// same document, for the shapes Qt writes back at many times their size.

#include <QTextDocument>

#include <gtest/gtest.h>

#include "ui/CompactHtml.h"

namespace {

// What Qt writes of the document it reads from `html`.
QString qtHtml(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toHtml(QByteArrayLiteral("utf-8"));
}

QString repeated(const QString& unit, int times)
{
    QString body;
    for (int i = 0; i < times; ++i)
        body += unit;
    return QStringLiteral("<html><body>") + body + QStringLiteral("</body></html>");
}

}  // namespace

// Each shape from another tool, read by Qt and written by it: the compact
// form is at most a third of Qt's HTML (a little over 1 for text of quotes
// and '>', which Qt writes 4 to 6 times over), and Qt reads it as the same
// document (it writes the same HTML of it).
TEST(CompactHtml, ShapesQtWritesLargeComeBackTheSameAndSmaller)
{
    const struct {
        const char* name;
        QString unit;
        double most;  // compact size / Qt's size
    } cases[] = {
        {"paragraphs", QStringLiteral("<p>a</p>"), 0.34},
        {"open paragraphs", QStringLiteral("<p>a"), 0.34},
        {"list items", QStringLiteral("<li>a"), 0.34},
        {"table cells", QStringLiteral("<td>a"), 0.34},
        {"header cells", QStringLiteral("<th>a"), 0.34},
        {"headings", QStringLiteral("<h1>a</h1>"), 0.34},
        {"spans", QStringLiteral("<b>a</b><i>b</i>"), 0.9},
        {"quotes", QStringLiteral("\"a\" &gt; "), 0.4},
        {"nested lists", QStringLiteral("<ul><li>a<ol><li>b</ol></ul>"), 0.34},
        {"a styled page",
         QStringLiteral("<p style=\"color:#333; font-size:14px\">Some <b>bold</b>, \"quoted\" text "
                        "<span style=\"font-family:'Sim Sun'\">中文</span><br>and more</p>"
                        "<table border=1><tr><td>x<td style=\"background:#eee\">y</table><pre>a  b</pre>"),
         0.6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString written = qtHtml(repeated(c.unit, 300));
        const QByteArray bytes = written.toUtf8();
        const QByteArray compact = compacthtml::compact(bytes);
        EXPECT_LE(compact.size(), bytes.size() * c.most) << compact.size() << " of " << bytes.size();
        EXPECT_EQ(qtHtml(QString::fromUtf8(compact)), qtHtml(written));
    }
}

// Pictures keep their tags as written, and a page with nothing to gain or
// no style sheet to hold classes comes back as it was.
TEST(CompactHtml, PicturesStayAndNothingToGainStaysAsItIs)
{
    const QString written = qtHtml(repeated(QStringLiteral("<p>a<img src=\"x.png\" width=\"3\"></p>"), 50));
    const QByteArray compact = compacthtml::compact(written.toUtf8());
    EXPECT_EQ(compact.count("<img src=\"x.png\" width=\"3\" />"), 50);
    EXPECT_EQ(qtHtml(QString::fromUtf8(compact)), qtHtml(written));

    for (const QByteArray& as :
         {QByteArray("<html><body>a</body></html>"), QByteArray("plain text"), qtHtml(QStringLiteral("a")).toUtf8()})
        EXPECT_EQ(compacthtml::compact(as), as);
}
