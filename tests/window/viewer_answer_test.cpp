// Answer files the viewer opens that the program did not write as it
// writes them: too large to read, too many pictures, from another tool.

#include <QRegularExpression>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextLayout>

#include "ViewerFixture.h"
#include "capture/question/AnswerTextArea.h"
#include "platform/PictureDocument.h"
#include "ui/PageHeight.h"

// An answer file larger than any the program writes is shown as damaged,
// not read, and never written over.
TEST_F(Viewer, AnAnswerFileBeyondTheBoundIsNotReadNorReplaced)
{
    QFile big(file(details[1], questionfolder::kAnswer));
    ASSERT_TRUE(big.resize(questionfolder::kMaxAnswerBytes + 1));  // sparse
    open(1);
    EXPECT_TRUE(answer().isEmpty());
    EXPECT_TRUE(status().contains(questionfolder::answerTooLargeText())) << status().toStdString();

    // The attributes alone save; the answer file stays.
    viewer->form()->scoreBox()->setValue(3);
    viewer->buttonClicked(2);
    EXPECT_EQ(changed->count(), 1);
    EXPECT_EQ(QFileInfo(big.fileName()).size(), questionfolder::kMaxAnswerBytes + 1);

    // A typed answer would replace it: refused with the message.
    modals.clear();
    viewer->answerEditor()->textEdit()->textCursor().insertText(QStringLiteral("新答案"));
    viewer->buttonClicked(2);
    EXPECT_EQ(changed->count(), 1);
    EXPECT_EQ(modals.last().text, questionfolder::answerTooLargeText());
    EXPECT_EQ(QFileInfo(big.fileName()).size(), questionfolder::kMaxAnswerBytes + 1);
}

// An answer Qt's layout could not finish (its height beyond what Qt's
// positions hold), as markup or as plain text, is not shown and never
// written over; the words say why.
TEST_F(Viewer, AnAnswerTooTallToLayOutIsNotShownNorReplaced)
{
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        // 130,000 lines of about 70 px in one block: past 2^23 px, Qt's
        // layout of it does not end.
        {"markup",
         "<html><body><pre style=\"font-size:60px\">" + QByteArray("x\n").repeated(130000) + "</pre></body></html>"},
        // A million lines of about 17 px.
        {"plain text", QByteArray("x\n").repeated(1000000)},
    };
    int score = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString answerFile = file(details[1], questionfolder::kAnswer);
        writeBytes(answerFile, c.bytes);
        open(1);
        EXPECT_TRUE(answer().isEmpty()) << answer().left(100).toStdString();
        EXPECT_TRUE(status().contains(pageheight::tooTallText())) << status().toStdString();

        viewer->form()->scoreBox()->setValue(++score);
        viewer->buttonClicked(2);
        EXPECT_EQ(changed->count(), 1);
        modals.clear();
        viewer->answerEditor()->textEdit()->textCursor().insertText(QStringLiteral("新答案"));
        viewer->buttonClicked(2);
        EXPECT_EQ(changed->count(), 1);
        ASSERT_GT(modals.count(), 0);
        EXPECT_EQ(modals.last().text, pageheight::tooTallText());
        EXPECT_EQ(fileBytes(answerFile), c.bytes);
        viewer.reset();
    }
}

// Answer files the program did not write as it writes them: a save of the
// score alone writes none of them back, whatever Qt's reading or a bound of
// the load made of what is shown (the file stays byte for byte, to show
// and export as it is).
TEST_F(Viewer, ASaveOfTheScoreLeavesTheAnswerFileByteForByte)
{
    const QString folder = questionfolder::folder(ctx()->user_folder, details[1].detail_path).value();
    const QString picture = folder + QStringLiteral("/1.png");
    ASSERT_TRUE(numberedPicture(40, 30, 1).save(picture));
    QString deep;
    for (int i = 0; i < 300; ++i)
        deep += QStringLiteral("<div>");
    deep += QStringLiteral("最深处");
    for (int i = 0; i < 300; ++i)
        deep += QStringLiteral("</div>");
    QString list;
    for (int i = 1; i <= 1500; ++i)
        list += QStringLiteral("<li>第%1项</li>").arg(i);
    const QString page = QStringLiteral("<html><body>%1</body></html>");
    const struct {
        const char* name;
        QByteArray bytes;
        QString shows;  // a text the viewer shows
    } cases[] = {
        {"no charset line", page.arg(QStringLiteral("<p>解：对称轴 x = 1</p>")).toUtf8(),
         QStringLiteral("解：对称轴 x = 1")},
        {"nested beyond the bound", page.arg(deep).toUtf8(), QStringLiteral("最深处")},
        {"a long list", page.arg(QStringLiteral("<ol>") + list + QStringLiteral("</ol>")).toUtf8(),
         QStringLiteral("第1500项")},
        {"pictures beyond the bound", answerOfPictures(picture, 2500), QStringLiteral("答案")},
    };
    int score = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(file(details[1], questionfolder::kAnswer), c.bytes);
        open(1);
        EXPECT_TRUE(answer().contains(c.shows)) << answer().left(200).toStdString();
        viewer->form()->scoreBox()->setValue(++score);
        modals.clear();
        modals.setAnswer(1);
        viewer->buttonClicked(2);  // 保存修改
        EXPECT_EQ(modals.count(), 1) << modals.last().text.toStdString();
        EXPECT_EQ(changed->count(), 1);
        EXPECT_EQ(storedScore(details[1].id), score);
        EXPECT_EQ(fileBytes(file(details[1], questionfolder::kAnswer)), c.bytes);
        viewer.reset();
    }
}

namespace {

// An answer of `count` pictures, each of its own name ("p<n>.png" in the
// question's folder, no file: a missing picture), `perParagraph` to a
// paragraph; `between` goes after the first 2000.
QByteArray answerOfNamedPictures(const QString& folder, int count, int perParagraph, const QString& between = {})
{
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><p>答案");
    for (int i = 0; i < count; ++i) {
        if (i == picturebound::kMaxPictures)
            html += between;
        if (i > 0 && i % perParagraph == 0)
            html += QStringLiteral("</p><p>");
        html += QStringLiteral("<img src=\"%1/p%2.png\">").arg(folder).arg(i);
    }
    return (html + QStringLiteral("</p></body></html>")).toUtf8();
}

std::map<QString, int> counted(const QStringList& names)
{
    std::map<QString, int> counts;
    for (const QString& name : names)
        ++counts[name];
    return counts;
}

}  // namespace

// An answer file of more pictures than a paste keeps (one an older version
// or a restored archive holds): the first 2000 show, each one beyond shows
// the grey mark, and the words about them stand above the answer on its
// page; an edit saves every picture the file named, the marks' own too.
TEST_F(Viewer, AnAnswerOfTooManyPicturesShowsMarksBeyondTheBound)
{
    const QString folder = questionfolder::folder(ctx()->user_folder, details[1].detail_path).value();
    const QString picture = folder + QStringLiteral("/1.png");
    ASSERT_TRUE(numberedPicture(40, 30, 1).save(picture));
    const QString answerFile = file(details[1], questionfolder::kAnswer);
    writeBytes(answerFile, answerOfPictures(picture, 2500));
    open(1);
    QTextDocument* document = viewer->answerEditor()->textEdit()->document();
    EXPECT_EQ(picturesShown(*document),
              (std::map<QString, int>{{picture, 2000}, {platform::refusedPictureName(), 500}}));
    EXPECT_EQ(status(), QStringLiteral("<font size=\"4\">%1</font>").arg(picturebound::answerBeyondText(500)));
    EXPECT_EQ(picturebound::answerBeyondText(500),
              QStringLiteral("这道题的答案与解析中有 500 张图片超出了最多 2000 张的限制，已用灰色方块标出。"));
    EXPECT_FALSE(viewer->answerEditor()->isModified());
    EXPECT_FALSE(document->isUndoAvailable()) << "the marks are no edit to undo";

    // The words stand with the answer: on its page, not on the others.
    QLabel* notice = viewer->answerEditor()->notice();
    EXPECT_EQ(notice->text(), picturebound::answerBeyondText(500));
    EXPECT_FALSE(notice->isVisible()) << "shown on the page 原题";
    viewer->tabGroup()->button(2)->click();  // 答案与解析
    ASSERT_EQ(viewer->pages()->currentWidget(), viewer->answerEditor());
    EXPECT_TRUE(notice->isVisible());
    EXPECT_GT(notice->height(), 0);

    addToTheAnswer();
    modals.clear();
    modals.setAnswer(1);
    viewer->buttonClicked(2);
    ASSERT_EQ(changed->count(), 1);
    EXPECT_EQ(counted(savefaults::picturesNamed(answerFile)), (std::map<QString, int>{{picture, 2500}}));

    // Opened again, the same: the same marks, the same words.
    viewer.reset();
    open(1);
    EXPECT_EQ(picturesShown(*viewer->answerEditor()->textEdit()->document()),
              (std::map<QString, int>{{picture, 2000}, {platform::refusedPictureName(), 500}}));
    EXPECT_EQ(viewer->answerEditor()->notice()->text(), picturebound::answerBeyondText(500));
    EXPECT_TRUE(viewer->answerEditor()->answerBytes().contains("补充"));

    // The next question, without marks, shows no words.
    next();
    EXPECT_TRUE(viewer->answerEditor()->notice()->isHidden());
}

// An edit of answers of many pictures, each named once: every picture the
// file named is named by the saved file (as many times), and the marks
// the pupil deleted are the only pictures gone.
TEST_F(Viewer, AnEditSavesEveryPictureTheFileNamed)
{
    const QString folder = questionfolder::folder(ctx()->user_folder, details[1].detail_path).value();
    const struct {
        const char* name;
        int count;
        int perParagraph;
    } cases[] = {{"2010 pictures", 2010, 7}, {"100000 pictures", 100000, 100000}};
    const QString answerFile = file(details[1], questionfolder::kAnswer);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = answerOfNamedPictures(folder, c.count, c.perParagraph);
        writeBytes(answerFile, bytes);
        const QStringList named = savefaults::picturesNamed(answerFile);
        ASSERT_EQ(named.size(), c.count);
        open(1);
        EXPECT_EQ(viewer->answerEditor()->picturesBeyond(), c.count - 2000);
        EXPECT_EQ(viewer->answerEditor()->notice()->text(), picturebound::answerBeyondText(c.count - 2000));
        addToTheAnswer();
        modals.clear();
        modals.setAnswer(1);
        viewer->buttonClicked(2);
        ASSERT_EQ(changed->count(), 1) << (modals.count() ? modals.last().text.toStdString() : "");
        EXPECT_EQ(modals.count(), 1) << "no question of pictures replaced";
        EXPECT_EQ(counted(savefaults::picturesNamed(answerFile)), counted(named));
        EXPECT_TRUE(fileBytes(answerFile).contains("补充"));

        // The last mark deleted: its picture is the one gone.
        viewer.reset();
        open(1);
        QTextEdit* text = viewer->answerEditor()->textEdit();
        QTextCursor cursor = text->textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::MoveAnchor, 2);  // 补充
        cursor.deletePreviousChar();
        viewer->buttonClicked(2);
        ASSERT_EQ(changed->count(), 1);
        QStringList kept = named;
        kept.removeOne(QStringLiteral("%1/p%2.png").arg(folder).arg(c.count - 1));
        EXPECT_EQ(counted(savefaults::picturesNamed(answerFile)), counted(kept));
        viewer.reset();
    }
}

// Where the marks cannot carry their pictures (the file holds a picture
// Qt's reading drops among those beyond the bound, so marks and pictures no
// longer pair up in order), the save asks first, saying how many pictures
// the marks replace, 否 the default: 否 keeps the file byte for byte.
TEST_F(Viewer, ASaveThatWouldReplacePicturesAsksFirst)
{
    const QString folder = questionfolder::folder(ctx()->user_folder, details[1].detail_path).value();
    const QString answerFile = file(details[1], questionfolder::kAnswer);
    const QByteArray bytes = answerOfNamedPictures(
        folder, 2010, 10, QStringLiteral("</p><table><tr><img src=\"dropped.png\"><td>表</td></tr></table><p>"));
    writeBytes(answerFile, bytes);
    open(1);
    ASSERT_EQ(viewer->answerEditor()->picturesReplaced(), 11);
    addToTheAnswer();
    // 是 to saving, the answer `replace` to the question of the pictures.
    std::vector<modal::Request> asked;
    int replace = 0;
    const modal::Handler before = modal::setHandler([&](const modal::Request& request) {
        asked.push_back(request);
        modal::Answer answer;
        answer.result = request.text.contains(QStringLiteral("替换")) ? replace : 1;
        return answer;
    });
    const auto restore = qScopeGuard([&before] { modal::setHandler(before); });
    viewer->buttonClicked(2);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked.back().text, picturebound::replaceQuestionText(11));
    EXPECT_EQ(asked.back().text,
              QStringLiteral("这道题的答案与解析中有 11 张图片超出了最多 2000 张的限制，显示为灰色方块；"
                             "保存会用灰色方块替换这 11 张图片。是否仍然保存？"));
    EXPECT_EQ(asked.back().defaultAnswer, 0);
    EXPECT_EQ(changed->count(), 0);
    EXPECT_EQ(fileBytes(answerFile), bytes);
    EXPECT_TRUE(viewer->answerEditor()->isModified());

    replace = 1;
    viewer->buttonClicked(2);
    ASSERT_EQ(changed->count(), 1);
    const std::map<QString, int> saved = counted(savefaults::picturesNamed(answerFile));
    EXPECT_EQ(saved.at(platform::refusedPictureName()), 10);
}

// An answer from another tool of 9.6 MB, within the bound the program
// reads, that Qt writes back at over 4 times its size (each quotation mark
// and '>' as an entity, each paragraph with its whole style): an edit saves
// it, within the bound, and it reads back as it was edited.
TEST_F(Viewer, AnAnswerFromAnotherToolWithinTheBoundTakesAnEdit)
{
    QByteArray bytes = "<html><head><meta charset=\"utf-8\"></head><body>\n";
    const QByteArray paragraph = "<p>" + QByteArray("\"a\">").repeated(150) + "</p>\n";
    while (bytes.size() < 9600 * 1000)
        bytes += paragraph;
    bytes += "</body></html>";
    const QString answerFile = file(details[1], questionfolder::kAnswer);
    writeBytes(answerFile, bytes);
    open(1);
    const qint64 qtSize = viewer->answerEditor()->toHtml().toUtf8().size();
    EXPECT_GT(qtSize, questionfolder::kMaxAnswerBytes) << "Qt's HTML of it is " << qtSize;
    addToTheAnswer();
    const QString edited = viewer->answerEditor()->textEdit()->toPlainText();
    modals.clear();
    modals.setAnswer(1);
    viewer->buttonClicked(2);
    ASSERT_EQ(changed->count(), 1) << (modals.count() ? modals.last().text.toStdString() : "");
    const qint64 saved = QFileInfo(answerFile).size();
    EXPECT_LE(saved, questionfolder::kMaxAnswerBytes);

    viewer.reset();
    open(1);
    EXPECT_EQ(viewer->answerEditor()->textEdit()->toPlainText(), edited);
    EXPECT_TRUE(viewer->answerEditor()->notice()->isHidden());
}

// An edit that takes an answer beyond the bound is refused in words that
// give the size and the bound; the file stays as it was.
TEST_F(Viewer, AnAnswerEditedBeyondTheBoundIsRefusedWithItsSize)
{
    const QString answerFile = file(details[0], questionfolder::kAnswer);
    const QByteArray before = fileBytes(answerFile);
    open(0);
    // Six million characters (18 MB of UTF-8).
    QTextEdit* text = viewer->answerEditor()->textEdit();
    text->moveCursor(QTextCursor::End);
    const QString line = QString(999, QChar(0x6587)) + QLatin1Char('\n');
    text->textCursor().insertText(line.repeated(6000));
    modals.clear();
    modals.setAnswer(1);
    viewer->buttonClicked(2);
    ASSERT_EQ(modals.count(), 2);
    const QRegularExpression words(QStringLiteral("^答案内容有 (\\d+\\.\\d) MB，超过了最多 16 MB 的限制，未能保存。"
                                                  "请删去一部分后再保存。$"));
    const QRegularExpressionMatch told = words.match(modals.last().text);
    ASSERT_TRUE(told.hasMatch()) << modals.last().text.toStdString();
    EXPECT_GE(told.captured(1).toDouble(), 17.2);
    EXPECT_EQ(changed->count(), 0);
    EXPECT_EQ(fileBytes(answerFile), before);
}

// A large answer, imported by Qt on a worker, is shown in a document of the
// window's thread that the editor works with as with its own: every
// paragraph there, laid out at the editor's width once shown, an edit marks
// it changed, a pasted picture is stored, the save reads back as edited;
// opened with the answer page hidden (a new viewer) or shown (the next
// question).
TEST_F(Viewer, ALargeAnswerImportedOnAWorkerTakesEdits)
{
    QByteArray bytes = "<html><body>";
    for (int k = 0; k < 5000; ++k)
        bytes += "<p>\xe7\xac\xac " + QByteArray::number(k) + " \xe6\xae\xb5 some words of the answer</p>";
    bytes += "<p>\xe6\x9c\xab\xe5\xb0\xbe</p></body></html>";
    ASSERT_GT(QString::fromUtf8(bytes).size(), pageheight::kMostEstimatedChars);
    const QString answerFile = file(details[1], questionfolder::kAnswer);
    const auto showAnswerPage = [this] {
        QStackedWidget* pages = viewer->pages();
        for (int k = 0; k < pages->count(); ++k) {
            if (pages->widget(k)->isAncestorOf(viewer->answerEditor()))
                pages->setCurrentIndex(k);
        }
        QApplication::processEvents();
    };

    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        writeBytes(answerFile, bytes);
        QTextDocument* before = nullptr;
        if (shown) {
            open(0);
            showAnswerPage();
            before = viewer->answerEditor()->textEdit()->document();
            ASSERT_TRUE(viewer->answerEditor()->textEdit()->isVisible());
            next();
        } else {
            open(1);
        }
        auto* area = qobject_cast<AnswerTextArea*>(viewer->answerEditor()->textEdit());
        ASSERT_NE(area, nullptr);
        QTextDocument* document = area->document();
        EXPECT_NE(document, before);
        EXPECT_EQ(document, area->pictureDocument());
        EXPECT_EQ(document->thread(), area->thread());
        EXPECT_EQ(document->parent(), area);
        EXPECT_EQ(document->blockCount(), 5001);
        // The editor lays the whole page out in slices as the event loop
        // turns (Qt's own timed steps hold the window on a tall page).
        for (int turn = 0; turn < 1000 && document->lastBlock().layout()->lineCount() == 0; ++turn)
            QCoreApplication::sendPostedEvents();
        EXPECT_GT(document->lastBlock().layout()->lineCount(), 0);
        EXPECT_TRUE(answer().endsWith(QStringLiteral("末尾")));
        EXPECT_FALSE(document->isModified());
        EXPECT_FALSE(viewer->answerEditor()->isWindowModified());
        showAnswerPage();
        EXPECT_EQ(document->textWidth(), area->viewport()->width());

        ASSERT_TRUE(addToTheAnswerWithAPicture());
        EXPECT_TRUE(viewer->answerEditor()->isWindowModified());
        const QString edited = area->toPlainText();
        modals.clear();
        viewer->buttonClicked(2);
        ASSERT_EQ(changed->count(), 1) << (modals.count() ? modals.last().text.toStdString() : "");
        viewer.reset();
        open(1);
        EXPECT_EQ(viewer->answerEditor()->textEdit()->toPlainText(), edited);
        EXPECT_EQ(savefaults::picturesNamed(answerFile).size(), 1);
        viewer.reset();
    }
}
