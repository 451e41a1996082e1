// HTML pasted into the answer editor may bring any number of distinct data:
// pictures, each a 100-megapixel PNG of a few hundred bytes that a web page
// shows 2x2. Each is stored in the question's folder at most 1024 pixels
// wide (read row by row, never whole) and the editor keeps each at the size
// it is drawn, so the whole paste fits in an address space where two whole
// pictures would not. Run in a child under a lowered address-space limit.

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include <gtest/gtest.h>

#include "capture/question/AnswerTextArea.h"
#include "capture/question/TextEdit.h"
#include "core/AppContext.h"
#include "platform/PictureDocument.h"
#include "support/AnswerPictures.h"
#include "support/ChildRun.h"
#include "support/HostilePictures.h"
#include "support/TestEnv.h"

namespace {

constexpr int kPictures = 12;
constexpr int kSide = 10000;  // 400 MB a picture decoded whole

// The same PNG under a name of its own for each picture, as a web page's
// HTML brings them.
QStringList dataNames(const QByteArray& png)
{
    const QString base64 = QString::fromLatin1(png.toBase64());
    QStringList names;
    for (int i = 0; i < kPictures; ++i)
        names << QStringLiteral("data:image/png;name=p%1;base64,%2").arg(i).arg(base64);
    return names;
}

}  // namespace

TEST(AnswerPaste, ManyLargeDataPicturesAreKeptAtTheirDrawnSize)
{
    if (childrun::ranInChild(240000))
        return;
    testenv::prepareDataFolder();
    const QStringList names = dataNames(hostile::plainPng(kSide, kSide));
    QString html = QStringLiteral("<p>答案");
    for (const QString& name : names)
        html += QStringLiteral("<img src=\"%1\" width=\"2\" height=\"2\"/>").arg(name);
    html += QStringLiteral("</p><p><img src=\"%1\" width=\"120\"/></p>").arg(names.first());

    AppContext::instance()->user_folder = "u";
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("item/u/q")));  // a store makes no folder
    TextEdit edit(nullptr);
    edit.setPath(QStringLiteral("q"));
    edit.resize(600, 400);
    edit.show();
    auto* mime = new QMimeData;
    mime->setHtml(html);
    QApplication::clipboard()->setMimeData(mime);
    if (!childrun::sanitized()) {
        childrun::startPoolThreads();
        ASSERT_TRUE(childrun::limitAddressSpace(640LL << 20));
    }
    edit.textEdit()->paste();
    ASSERT_TRUE(answerpictures::stored(edit));  // stores, lays out and paints every picture

    QTextDocument* document = edit.textEdit()->document();
    EXPECT_TRUE(document->toPlainText().startsWith(QStringLiteral("答案")));
    const auto shown = [document](const QString& name) {
        return qvariant_cast<QImage>(document->resource(QTextDocument::ImageResource, QUrl(name)));
    };
    // One file for each distinct picture, in the question's folder.
    QStringList stored;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat() && !stored.contains(format.toImageFormat().name()))
                stored << format.toImageFormat().name();
        }
    }
    ASSERT_EQ(stored.size(), kPictures);
    for (const QString& name : stored) {
        EXPECT_TRUE(name.startsWith(QStringLiteral("item/u/q/"))) << name.toStdString();
        EXPECT_EQ(QImageReader(name).size(), QSize(1024, 1024)) << name.toStdString();
    }
    // The first one is also drawn 120 wide: it is kept at the larger size.
    EXPECT_EQ(shown(stored.first()).size(), QSize(120, 120));
    for (int i = 1; i < kPictures; ++i) {
        const QImage picture = shown(stored[i]);
        EXPECT_EQ(picture.size(), QSize(2, 2)) << i;
        EXPECT_NEAR(qGray(picture.pixel(0, 0)), 0xC0, 4) << i;
    }
    const auto* area = qobject_cast<AnswerTextArea*>(edit.textEdit());
    ASSERT_NE(area, nullptr);
    EXPECT_LT(area->pictureDocument()->keptBytes(), 1 << 20);
}
