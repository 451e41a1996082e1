// An answer completed by pastes, exported as .docx and opened by
// LibreOffice: every picture it shows is in the printed document, the phone
// photo upright.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QUrl>

#include "ExportFixture.h"
#include "PastedAnswer.h"
#include "capture/question/TextEdit.h"
#include "core/AppContext.h"
#include "export/office/Soffice.h"
#include "support/AnswerPictures.h"
#include "ui/ModalRecorder.h"

namespace {

// Runs pdfimages -list on the PDF and returns each image's pixel size as "WxH", taken from the
// fourth and fifth columns. It returns an empty list on timeout.
QStringList pdfImageSizes(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    if (!p.waitForFinished(60000))
        return {};
    QStringList sizes;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Lines with five or fewer fields are skipped so a short line cannot index past its end.
    for (int i = 2; i < lines.size(); ++i) {  // two header lines
        const QStringList fields = lines[i].simplified().split(QLatin1Char(' '));
        if (fields.size() > 4)
            sizes << fields[3] + QLatin1Char('x') + fields[4];
    }
    return sizes;
}

TEST(OfficePastedAnswer, EveryShownPictureIsPrinted)
{
    ASSERT_FALSE(office::findSoffice().isEmpty()) << "LibreOffice (soffice) is needed";
    exportfixture::openDatabase();
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString file = out.filePath(QStringLiteral("local.png"));
    const QString phone = out.filePath(QStringLiteral("phone.jpg"));
    ASSERT_TRUE(pasted::picture(800, 600, QColor(200, 60, 60)).save(file, "PNG"));
    ASSERT_TRUE(testpages::writeFile(phone, pasted::sidewaysPhoto(1200, 800)));
    const QByteArray jpeg = testpages::encoded(pasted::picture(1500, 900, QColor(90, 40, 160)), "JPEG", 90);

    ModalRecorder modals;
    // A store makes no folder: the question's is there.
    ASSERT_TRUE(QDir().mkpath(
        QStringLiteral("item/%1/pasted").arg(QString::fromStdString(AppContext::instance()->user_folder))));
    TextEdit edit(nullptr);
    edit.setPath(QStringLiteral("pasted"));
    edit.resize(800, 600);
    edit.show();
    auto* mime = new QMimeData;
    // The four images are a local file, an inline percent-encoded JPEG, the sideways phone photo
    // and an unreachable address on port 1.
    mime->setHtml(QStringLiteral("<p>解：<img src=\"%1\"/></p><p><img src=\"%2\"/><img src=\"%3\"/></p>"
                                 "<p><img src=\"https://127.0.0.1:1/x.png\"/></p>")
                      .arg(QUrl::fromLocalFile(file).toString(), pasted::percentUrl(jpeg),
                           QUrl::fromLocalFile(phone).toString()));
    // The clipboard takes ownership of mime, so it is not deleted here.
    QApplication::clipboard()->setMimeData(mime);
    edit.textEdit()->paste();
    ASSERT_TRUE(answerpictures::stored(edit));

    const QString docx = out.filePath(QStringLiteral("answers.docx"));
    int leftOut = -1;
    std::string err;
    ASSERT_TRUE(pasted::exportAnswer(edit.toHtml(), docx, leftOut, err)) << err;
    EXPECT_EQ(leftOut, 0);
    QString why;
    ASSERT_TRUE(office::convert({docx}, QStringLiteral("pdf"), out.path(), why)) << why.toStdString();
    QStringList sizes = pdfImageSizes(out.filePath(QStringLiteral("answers.pdf")));
    // Sorting makes the check independent of the order in which the PDF lists its images.
    sizes.sort();
    // The three pictures as stored (the photo upright) and the grey mark.
    EXPECT_EQ(sizes, (QStringList{QStringLiteral("1024x614"), QStringLiteral("16x16"), QStringLiteral("800x1200"),
                                  QStringLiteral("800x600")}))
        << sizes.join(QLatin1Char(' ')).toStdString();
}

}  // namespace
