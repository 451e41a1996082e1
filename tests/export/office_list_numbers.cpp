// An answer whose lists the page numbers otherwise than Qt would (a list
// starting at 5, items given a value, a list beyond the list bound),
// exported as .docx and printed by LibreOffice: the page's numbers are in
// the .docx and on paper, items beyond the bound set as the items before
// them (the same indent in the .docx, the same x of number and text in
// print).

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

#include "DocxInspect.h"
#include "ExportFixture.h"
#include "PastedAnswer.h"
#include "export/office/Soffice.h"
#include "ui/QtHtml.h"

namespace {

// The left x of the first word `word` in pdftotext's boxes of `pdf`; -1:
// none.
double printedX(const QString& boxes, const QString& word)
{
    const QRegularExpression box(QStringLiteral("<word xMin=\"([0-9.]+)\"[^>]*>") +
                                 QRegularExpression::escape(word) + QStringLiteral("</word>"));
    const QRegularExpressionMatch found = box.match(boxes);
    return found.hasMatch() ? found.captured(1).toDouble() : -1;
}

// The w:ind of the paragraph of the main part whose text ends with `text`.
QString indentOf(const inspect::Docx& written, const QString& text)
{
    const QString main = QString::fromStdString(written.part("word/document.xml"));
    const int at = main.indexOf(text + QStringLiteral("</w:t>"));
    const int paragraph = main.lastIndexOf(QStringLiteral("<w:p>"), at);
    const QRegularExpression ind(QStringLiteral("<w:ind [^>]*>"));
    const QRegularExpressionMatch found = ind.match(main, std::max(paragraph, 0));
    return at >= 0 && found.hasMatch() && found.capturedStart() < at ? found.captured() : QString();
}

}  // namespace

TEST(OfficeListNumbers, ThePagesNumbersArePrinted)
{
    ASSERT_FALSE(office::findSoffice().isEmpty()) << "LibreOffice (soffice) is needed";
    exportfixture::openDatabase();
    QString html = QStringLiteral("<html><body><ol start=5><li>甲项<li>乙项</ol><ol type=i><li>丙项<li value=9>丁项<li>戊项</ol><ol>");
    for (int i = 1; i <= qthtml::kMaxListItems + 2; ++i)
        html += QStringLiteral("<li>长%1</li>").arg(i);
    html += QStringLiteral("</ol></body></html>");
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString docx = out.filePath(QStringLiteral("answers.docx"));
    int leftOut = -1;
    std::string err;
    ASSERT_TRUE(pasted::exportAnswer(html, docx, leftOut, err)) << err;

    const QStringList numbered = {QStringLiteral("5. 甲项"), QStringLiteral("6. 乙项"), QStringLiteral("i. 丙项"),
                                  QStringLiteral("ix. 丁项"), QStringLiteral("x. 戊项"),
                                  QStringLiteral("%1. 长%1").arg(qthtml::kMaxListItems + 2)};
    inspect::Docx written;
    ASSERT_TRUE(written.open(docx)) << written.error;
    const QString paragraphs = written.paragraphs().join(QLatin1Char('\n'));
    for (const QString& item : numbered)
        EXPECT_TRUE(paragraphs.contains(item)) << item.toStdString();

    const QString lastInList = QStringLiteral("长%1").arg(qthtml::kMaxListItems);
    const QString firstBeyond = QStringLiteral("长%1").arg(qthtml::kMaxListItems + 1);
    EXPECT_FALSE(indentOf(written, lastInList).isEmpty());
    EXPECT_EQ(indentOf(written, firstBeyond), indentOf(written, lastInList));

    QString why;
    ASSERT_TRUE(office::convert({docx}, QStringLiteral("pdf"), out.path(), why)) << why.toStdString();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {office::convertedPath(docx, QStringLiteral("pdf"), out.path()),
                                             QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    // pdftotext may set blanks between the runs of a line.
    for (const QString& item : numbered) {
        QStringList characters;
        for (const QChar c : item)
            if (!c.isSpace())
                characters << QRegularExpression::escape(QString(c));
        EXPECT_TRUE(printed.contains(QRegularExpression(characters.join(QStringLiteral("\\s*"))))) << item.toStdString();
    }
    QProcess boxes;
    boxes.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"),
                                              office::convertedPath(docx, QStringLiteral("pdf"), out.path()),
                                              QStringLiteral("-")});
    ASSERT_TRUE(boxes.waitForFinished(60000));
    const QString placed = QString::fromUtf8(boxes.readAllStandardOutput());
    // pdftotext sets the digits of an item's text apart from its letter.
    const double textX = printedX(placed, QString::number(qthtml::kMaxListItems));
    ASSERT_GT(textX, 0);
    EXPECT_NEAR(printedX(placed, QString::number(qthtml::kMaxListItems + 1)), textX, 1);
    const double number = printedX(placed, QStringLiteral("%1.").arg(qthtml::kMaxListItems));
    ASSERT_GT(number, 0);
    EXPECT_NEAR(printedX(placed, QStringLiteral("%1.").arg(qthtml::kMaxListItems + 1)), number, 1);
}
