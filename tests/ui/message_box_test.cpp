#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextImageFormat>

#include <algorithm>
#include <cstdlib>

#include "UiTestUtil.h"
#include "platform/DocumentPicture.h"
#include "platform/ProgramDocument.h"
#include "sources/FifoWatchdog.h"
#include "support/ChildRun.h"
#include "ui/BoxText.h"
#include "ui/LiteralText.h"
#include "ui/ModalRecorder.h"
#include "ui/QMessageBoxBase.h"

namespace {

struct SeenBox {
    bool topLevel = false;
    QString title;
    QStringList buttons;
    int buttonsMask = -1;
};

// Shows a real box; `press` is the object name or text of the button to
// click, or "Escape" or "Return" for that key.
int answerBox(int kind, const QString& press, SeenBox* seen, QWidget* parent = nullptr,
              QMessageBoxBase::Default byDefault = QMessageBoxBase::Default::Yes)
{
    uitest::onModal([press, seen](QWidget* modal) {
        if (seen) {
            seen->topLevel = modal->isWindow() && modal->parentWidget() == nullptr;
            seen->title = modal->windowTitle();
            seen->buttonsMask = static_cast<QDialogBase*>(modal)->buttons();
            for (QPushButton* b : modal->findChildren<QPushButton*>())
                if (!b->isHidden() && !b->text().isEmpty())
                    seen->buttons << b->text();
        }
        if (press == QLatin1String("Escape"))
            QTest::keyClick(modal, Qt::Key_Escape);
        else if (press == QLatin1String("Return"))
            QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal, Qt::Key_Return);
        else
            uitest::button(modal, press)->click();
    });
    return kind == 0
               ? QMessageBoxBase::information(parent, QStringLiteral("提示"), QStringLiteral("正文"))
               : QMessageBoxBase::question(parent, QStringLiteral("删除"), QStringLiteral("是否要删除?"), byDefault);
}

}  // namespace

TEST(MessageBox, AnswersByButton)
{
    struct Case {
        int kind;
        const char* press;
        int expected;
    };
    const Case cases[] = {
        {0, "确定", 1},
        {0, "closeButton", 0},
        {0, "Escape", 0},
        {1, "是", 1},
        {1, "否", 0},
        // Closing a question answers neither 是 nor 否.
        {1, "closeButton", QMessageBoxBase::Closed},
        {1, "Escape", QMessageBoxBase::Closed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.press) + " kind " + std::to_string(c.kind));
        SeenBox seen;
        EXPECT_EQ(answerBox(c.kind, QString::fromUtf8(c.press), &seen), c.expected);
        EXPECT_EQ(seen.buttonsMask, 1);
        const QStringList expected = c.kind == 0 ? QStringList{QStringLiteral("确定")}
                                                 : QStringList{QStringLiteral("是"), QStringLiteral("否")};
        EXPECT_EQ(seen.buttons, expected);
    }
}

// Enter presses the question's default button: 是 unless the question asks
// with 否 as its default (one whose 是 throws work away); Escape still
// closes it without an answer.
TEST(MessageBox, EnterPressesTheDefaultButton)
{
    using Default = QMessageBoxBase::Default;
    struct Case {
        Default byDefault;
        const char* press;
        int expected;
    };
    const Case cases[] = {
        {Default::Yes, "Return", 1},
        {Default::No, "Return", 0},
        {Default::No, "Escape", QMessageBoxBase::Closed},
        {Default::No, "是", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.press) + (c.byDefault == Default::No ? ", 否 by default" : ", 是 by default"));
        EXPECT_EQ(answerBox(1, QString::fromUtf8(c.press), nullptr, nullptr, c.byDefault), c.expected);
    }
}

TEST(MessageBox, OpensAsItsOwnWindowEvenWithAParent)
{
    QWidget parent;
    parent.show();
    SeenBox seen;
    EXPECT_EQ(answerBox(0, QStringLiteral("确定"), &seen, &parent), 1);
    EXPECT_TRUE(seen.topLevel);
    EXPECT_EQ(seen.title, QStringLiteral("提示"));
}

TEST(MessageBox, ShowsTextAndIcon)
{
    QMessageBoxBase box(nullptr, QStringLiteral("提示"), QStringLiteral("数据版本不匹配 version = 3"), 1);
    bool textFound = false;
    bool iconFound = false;
    for (QLabel* label : box.findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("数据版本不匹配 version = 3"))
            textFound = true;
        if (label->size() == QSize(60, 60) && !label->pixmap(Qt::ReturnByValue).isNull())
            iconFound = true;
    }
    EXPECT_TRUE(textFound);
    EXPECT_TRUE(iconFound);
    EXPECT_EQ(box.sizeHint(), QSize(100, 50));
}

TEST(MessageBox, TestHookAnswersWithoutShowing)
{
    {
        ModalRecorder boxes(1);
        EXPECT_EQ(QMessageBoxBase::question(nullptr, QStringLiteral("删除"), QStringLiteral("是否要全部删除?")), 1);
        boxes.setAnswer(0);
        EXPECT_EQ(QMessageBoxBase::information(nullptr, QStringLiteral("提示"), QStringLiteral("失败")), 0);
        ASSERT_EQ(boxes.count(), 2);
        EXPECT_EQ(boxes.boxes()[0].messageKind, 1);
        EXPECT_EQ(boxes.boxes()[0].title, QStringLiteral("删除"));
        EXPECT_EQ(boxes.last().messageKind, 0);
        EXPECT_EQ(boxes.last().text, QStringLiteral("失败"));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    // Gone with the recorder: a real box shows again.
    EXPECT_EQ(answerBox(0, QStringLiteral("确定"), nullptr), 1);
}

TEST(MessageBox, EnvironmentLogAnswersZeroAndAppends)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("boxes.log"));
    setenv("LORVANE_MESSAGE_LOG", path.toLocal8Bit().constData(), 1);
    const int first = QMessageBoxBase::information(nullptr, QStringLiteral("提示"),
                                                   QStringLiteral("软件已启动，请勿重复开启"));
    const int second = QMessageBoxBase::question(nullptr, QStringLiteral("删除"), QStringLiteral("是否?"));
    unsetenv("LORVANE_MESSAGE_LOG");
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    QFile log(path);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()), QStringLiteral("提示\t软件已启动，请勿重复开启\n删除\t是否?\n"));
}

// ------------------------------------------------------- long texts

namespace {

// 300 characters without a space: a phrase the phrase import refuses.
QString longPhrase()
{
    QString phrase;
    for (int i = 0; phrase.size() < 300; ++i)
        phrase += i % 3 == 0 ? QStringLiteral("ABCDEFGHIJ") : QStringLiteral("二次函数的图像与性质");
    return phrase.left(300);
}

QString nameList(int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << QStringLiteral("第%1个短语名称").arg(i);
    return names.join(QLatin1Char('\n'));
}

int widestLine(const QString& text, const QFont& font)
{
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

}  // namespace

TEST(BoxText, BreaksLongLinesAndCountsWhatIsLeftOut)
{
    const QFont font = QApplication::font();
    const int lineHeight = QFontMetrics(font).lineSpacing();
    const QString header = QStringLiteral("以下短语没有导入，原因：长度超过20个字符");
    const QString phrase = longPhrase();
    struct Case {
        const char* name;
        QString text;
        int lines;     // the room's height in lines
        QString kept;  // the text shown, breaks taken out; empty: the whole text
        int leftOut;   // the count shown (0: none)
    };
    const Case cases[] = {
        {"short text as it is", QStringLiteral("已保存"), 10, QString(), 0},
        {"a long line broken", header + QLatin1Char('\n') + phrase, 30, QString(), 0},
        {"a long list cut after whole lines", header + QLatin1Char('\n') + nameList(50), 11,
         header + nameList(50).section(QLatin1Char('\n'), 0, 8).remove(QLatin1Char('\n')), 41},
        {"one line higher than the room", phrase, 3, QString(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Room for c.lines lines, whatever the font's leading.
        const QSize room(400, c.lines * lineHeight + std::max(0, QFontMetrics(font).height() - lineHeight));
        const QString shown = boxtext::fitted(c.text, font, room);
        EXPECT_LE(widestLine(shown, font), room.width()) << shown.toStdString();
        EXPECT_LE(shown.count(QLatin1Char('\n')) + 1, c.lines) << shown.toStdString();
        QString body = shown;
        if (c.leftOut > 0) {
            ASSERT_TRUE(shown.endsWith(QLatin1Char('\n') + boxtext::leftOutLine(c.leftOut))) << shown.toStdString();
            body.chop(boxtext::leftOutLine(c.leftOut).size() + 1);
        } else {
            EXPECT_FALSE(shown.contains(QStringLiteral("未显示"))) << shown.toStdString();
        }
        body.remove(QLatin1Char('\n'));
        if (QString(c.name) == QLatin1String("one line higher than the room")) {
            ASSERT_TRUE(body.endsWith(QChar(0x2026))) << body.toStdString();
            body.chop(1);
            EXPECT_TRUE(phrase.startsWith(body)) << body.toStdString();
            EXPECT_GT(body.size(), 20);
        } else {
            EXPECT_EQ(body, c.kept.isEmpty() ? QString(c.text).remove(QLatin1Char('\n')) : c.kept);
        }
    }
    EXPECT_EQ(boxtext::leftOutLine(41), QStringLiteral("……（另有41行未显示）"));
}

// A refused phrase of 300 characters followed by a list of 50 names: the box
// lies within the screen's free area, its buttons whole inside it.
TEST(MessageBox, LongTextStaysOnTheScreenWithItsButtons)
{
    const QString plain = QStringLiteral("以下短语没有导入，原因：长度超过20个字符\n") + longPhrase() +
                          QLatin1Char('\n') + nameList(50);
    // The export's overwrite question, bold, naming a long file.
    const QString rich = QStringLiteral("文件 <b>\"%1\"</b> 已存在，是否覆盖?").arg(longPhrase());
    for (const QString& text : {plain, rich}) {
        for (int kind : {0, 1}) {
            SCOPED_TRACE(text.left(8).toStdString() + " kind " + std::to_string(kind));
            QMessageBoxBase box(nullptr, QStringLiteral("提示"), text, kind,
                                text == rich ? Qt::RichText : Qt::PlainText);
            box.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, 10000));
            const QRect area = box.screen()->availableGeometry();
            EXPECT_TRUE(area.contains(box.frameGeometry()))
                << box.frameGeometry().width() << "x" << box.frameGeometry().height() << " on " << area.width() << "x"
                << area.height();
            int buttons = 0;
            for (QPushButton* b : box.findChildren<QPushButton*>()) {
                if (!b->isVisible() || b->text().isEmpty())
                    continue;
                ++buttons;
                EXPECT_TRUE(area.contains(QRect(b->mapToGlobal(QPoint(0, 0)), b->size()))) << b->text().toStdString();
            }
            EXPECT_EQ(buttons, kind == 0 ? 1 : 2);
            const QLabel* shown = nullptr;
            for (QLabel* label : box.findChildren<QLabel*>())
                if (label->text().startsWith(text.left(4)))
                    shown = label;
            ASSERT_NE(shown, nullptr);
            EXPECT_TRUE(
                QRect(QPoint(0, 0), box.size()).contains(QRect(shown->mapTo(&box, QPoint(0, 0)), shown->size())));
            if (text == plain) {
                EXPECT_TRUE(shown->text().contains(QStringLiteral("行未显示")))
                    << "fifty names do not fit an offscreen screen";
            }
        }
    }
}

// ------------------------------------------------------- hostile texts

namespace {

// The text label of a box: the one label without a picture.
const QLabel* textLabelOf(const QMessageBoxBase& box)
{
    for (const QLabel* label : box.findChildren<QLabel*>()) {
        const QString name = label->objectName();
        if (name != QLatin1String("titleLabel") && name != QLatin1String("IconLabel") &&
            label->pixmap(Qt::ReturnByValue).isNull())
            return label;
    }
    return nullptr;
}

}  // namespace

// Texts from outside (an archive's entry name, a file or folder name, a
// database value, a line of the web service) shown in the box: each shows
// as the characters typed, the box lies within the screen, and nothing the
// text names is opened. Run in a child with a bound, so that a box that
// opens the FIFO or reads /dev/zero fails the test instead of hanging it.
TEST(MessageBox, HostileTextsShowAsTypedWithinTheScreenAndReadNothing)
{
    if (childrun::ranInChild(120000))
        return;
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.png"));
    FifoWatchdog watchdog(fifo, std::chrono::seconds(0));
    ASSERT_TRUE(watchdog.made());
    const QString huge(3 << 20, QLatin1Char('x'));
    const QString hugeWords = QStringLiteral("还原失败：无法读取 ").repeated(400000);  // 4 M characters with spaces
    struct Case {
        const char* name;
        QString text;
        QString shownStart;  // what the label's text starts with; the whole text when empty
    };
    const Case cases[] = {
        {"a device", QStringLiteral("<img src=/dev/zero>"), QString()},
        {"a device in entities", QStringLiteral("还原失败：无法读取 <img src=&#47;dev&#47;zero>：CRC error"),
         QString()},
        {"a FIFO", QStringLiteral("<img src=\"%1\">").arg(fifo), QString()},
        {"a FIFO as a file URL, in a table",
         QStringLiteral("<table background=\"file://%1\"><tr><td>x</td></tr></table>").arg(fifo), QString()},
        {"looks like markup", QStringLiteral("a<b>c"), QString()},
        {"an entity", QStringLiteral("A&amp;B"), QString()},
        {"a first line of 3 M characters", huge + QStringLiteral("\n第二行"), QStringLiteral("xxxxxxxxxx")},
        {"a first line of 4 M characters with spaces", QStringLiteral("<b>") + hugeWords,
         QStringLiteral("<b>还原失败")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int kind : {0, 1}) {
            QMessageBoxBase box(nullptr, QStringLiteral("提示"), c.text, kind);
            box.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, 10000));
            const QLabel* label = textLabelOf(box);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            if (c.shownStart.isEmpty()) {
                // Broken where wider than the box, the text itself whole.
                EXPECT_EQ(QString(label->text()).remove(QLatin1Char('\n')), c.text);
            } else {
                EXPECT_TRUE(label->text().startsWith(c.shownStart)) << label->text().left(40).toStdString();
                EXPECT_LT(label->text().size(), 100000);
            }
            const QRect area = box.screen()->availableGeometry();
            EXPECT_TRUE(area.contains(box.frameGeometry()))
                << box.frameGeometry().width() << "x" << box.frameGeometry().height();
        }
    }
    EXPECT_FALSE(watchdog.fired()) << "the FIFO was opened";
}

// The program's own rich text (the export's bold name) keeps its markup;
// the name inside it, escaped, shows as typed.
TEST(MessageBox, TheProgramsRichTextKeepsItsBold)
{
    const QString name = QStringLiteral("期中<img src=/dev/zero>&复习");
    const QString text = QStringLiteral("文件 <b>\"%1\"</b> 已存在，是否覆盖?").arg(name.toHtmlEscaped());
    {
        ModalRecorder modals(1);
        EXPECT_EQ(QMessageBoxBase::informationRich(nullptr, QStringLiteral("提示"), text), 1);
        ASSERT_EQ(modals.count(), 1);
        EXPECT_TRUE(modals.last().richText);
        EXPECT_EQ(modals.last().text, text);
        QMessageBoxBase::information(nullptr, QStringLiteral("提示"), text);
        EXPECT_FALSE(modals.last().richText);
    }
    QMessageBoxBase box(nullptr, QStringLiteral("提示"), text, QMessageBoxBase::Information, Qt::RichText);
    const QLabel* label = textLabelOf(box);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::RichText);
    QTextDocument shown;
    shown.setHtml(label->text());
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("文件 \"%1\" 已存在，是否覆盖?").arg(name));
}

// A child of a test logs its boxes (LORVANE_MESSAGE_LOG) after building
// them as shown: a hostile text is laid out there too, and nothing it names
// is opened.
TEST(MessageBox, LoggedBoxesAreLaidOutAndReadNothing)
{
    if (childrun::ranInChild(60000))
        return;
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    FifoWatchdog watchdog(fifo, std::chrono::seconds(0));
    ASSERT_TRUE(watchdog.made());
    const QString path = dir.filePath(QStringLiteral("boxes.log"));
    setenv("LORVANE_MESSAGE_LOG", path.toLocal8Bit().constData(), 1);
    const QString text = QStringLiteral("<img src=\"%1\">").arg(fifo);
    EXPECT_EQ(QMessageBoxBase::information(nullptr, QStringLiteral("提示"), text), 0);
    unsetenv("LORVANE_MESSAGE_LOG");
    QFile log(path);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()), QStringLiteral("提示\t") + text + QLatin1Char('\n'));
    EXPECT_FALSE(watchdog.fired()) << "the FIFO was opened";
}

// The document the program lays its own rich text out in loads its own
// resources and nothing else: no device, no FIFO, no local file, no address;
// a picture it refuses shows the refusal mark.
TEST(ProgramDocument, LoadsOnlyTheProgramsOwnResources)
{
    if (childrun::ranInChild(60000))
        return;
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.css"));
    FifoWatchdog watchdog(fifo, std::chrono::seconds(0));
    ASSERT_TRUE(watchdog.made());
    const QString picture = dir.filePath(QStringLiteral("real.png"));
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(picture));
    const QString html =
        QStringLiteral("<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"%1\"></head>"
                       "<body><p>甲<img src=/dev/zero>乙<img src=\"%1\">丙<img src=\"%2\">丁"
                       "<img src=\"http://127.0.0.1:9/x.png\">戊<img src=\":/Lorvane/Resources/information.png\"></p>"
                       "<table background=\"%1\"><tr><td>己</td></tr></table></body></html>")
            .arg(fifo, picture);
    platform::ProgramDocument document;
    document.setHtml(html);
    document.setTextWidth(400);
    (void)document.size();  // lays it out: every picture is asked for
    QImage page(400, 200, QImage::Format_RGB32);
    QPainter painter(&page);
    document.drawContents(&painter);
    painter.end();
    EXPECT_TRUE(document.toPlainText().contains(QStringLiteral("己")));
    EXPECT_FALSE(watchdog.fired()) << "the FIFO was opened";

    const QImage mark = platform::refusedPictureMark();
    for (const QString& name :
         {QStringLiteral("/dev/zero"), fifo, picture, QStringLiteral("http://127.0.0.1:9/x.png")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(document.resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>(), mark);
    }
    // The program's own picture comes from its resources.
    const QVariant own = document.resource(QTextDocument::ImageResource,
                                           QUrl(QStringLiteral(":/Lorvane/Resources/information.png")));
    QImage ownPicture = own.value<QImage>();  // as the layout keeps it
    if (ownPicture.isNull())
        ownPicture.loadFromData(own.toByteArray());
    EXPECT_EQ(ownPicture.size(), QImage(QStringLiteral(":/Lorvane/Resources/information.png")).size());
}

// A tool tip of a name or a database value shows it as typed, and a long
// one is cut.
TEST(LiteralText, PlainToolTipShowsTheTextAsTyped)
{
    for (const QString& text : {QStringLiteral("<img src=/dev/zero>"), QStringLiteral("a<b>c & &amp; 二次函数")}) {
        QTextDocument tip;
        tip.setHtml(plainToolTip(text));
        EXPECT_EQ(tip.toPlainText(), text);
    }
    const QString longText(100000, QLatin1Char('x'));
    QTextDocument tip;
    tip.setHtml(plainToolTip(longText));
    EXPECT_EQ(tip.toPlainText(), longText.left(kToolTipChars) + QChar(0x2026));
}
