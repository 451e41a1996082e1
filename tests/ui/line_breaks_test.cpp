// Where the message box breaks its lines: at the places Chinese and Latin
// text may be broken, keeping numbers with their units, short bracketed
// phrases and paths on one line.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>

#include <cmath>
#include <set>

#include "ui/BoxText.h"
#include "ui/LineBreaks.h"

namespace {

// The box's font and the same at 150 %, as on a screen scaled so.
std::vector<QFont> fonts()
{
    QFont scaled = QApplication::font();
    scaled.setPointSizeF(scaled.pointSizeF() * 1.5);
    return {QApplication::font(), scaled};
}

// `marked` without its '|', and the places where a '|' stood.
QString unmarked(const QString& marked, std::set<int>* starts)
{
    QString text;
    for (QChar c : marked) {
        if (c == QLatin1Char('|'))
            starts->insert(text.size());
        else
            text += c;
    }
    return text;
}

qreal em(const QFont& font)
{
    return QFontMetricsF(font).horizontalAdvance(QStringLiteral("错"));
}

// Each bracketed phrase of `text` (brackets inside it included) that fits
// the width, with the closing punctuation after it, lies on one line of
// `lines`, unless the words before it on its first line fill less than a
// third of the width.
void expectFittingPhrasesWhole(const QString& text, const QStringList& lines, const QFont& font, int width)
{
    const QFontMetricsF metrics(font);
    std::vector<int> lineOf;
    std::vector<int> lineStart;
    for (int i = 0, at = 0; i < lines.size(); at += lines[i].size(), ++i) {
        for (int k = 0; k < lines[i].size(); ++k) {
            lineOf.push_back(i);
            lineStart.push_back(at);
        }
    }
    std::vector<int> open;
    for (int p = 0; p < text.size(); ++p) {
        const QChar::Category category = text.at(p).category();
        if (category == QChar::Punctuation_Open) {
            open.push_back(p);
            continue;
        }
        if (category != QChar::Punctuation_Close || open.empty())
            continue;
        const int from = open.back();
        open.pop_back();
        int end = p + 1;
        while (end < text.size() && QStringLiteral("）。，；：").contains(text.at(end)))
            ++end;
        const int line = lineOf[static_cast<size_t>(from)];
        const QString head = text.mid(lineStart[static_cast<size_t>(from)],
                                      from - lineStart[static_cast<size_t>(from)]);
        if (lineOf[static_cast<size_t>(end - 1)] == line ||
            metrics.horizontalAdvance(text.mid(from, end - from)) > width ||
            3 * metrics.horizontalAdvance(head) < width)
            continue;
        ADD_FAILURE() << "at " << width << " px \"" << text.mid(from, end - from).toStdString()
                      << "\" is broken after \"" << lines[line].toStdString() << "\"";
    }
}

}  // namespace

// The box's texts (as boxtext::fitted lays them out) at widths of 20 to 40 Chinese characters, in the box's
// font and at 150 %: each line starts only where a '|' stands and fits the
// width. No line starts with closing punctuation, none breaks "WAL", "4 MB"
// or a path that fits a line; no line but the last is less than a third
// full, and a bracketed phrase that fits a line is not broken after words
// that fill a third of one.
TEST(LineBreaks, LinesStartOnlyWhereChineseAndLatinTextMayBreak)
{
    const char* const marked[] = {
        // Closing punctuation stays with the word before it.
        "还|原|失|败：|错|题|的|文|件|夹|名|不|是|一|个|普|通|的|文|件|夹|名）。|当|前|错|题|本|没|有|改|变。|"
        "请|换|一|个|备|份|再|试|一|次。",
        // A Latin word in a bracketed phrase.
        "还|原|失|败：|数|据|库|文|件|的|格|式|与|本|错|题|本|的|不|同|（WAL 日志方式）。|当|前|错|题|本|没|有|"
        "改|变。",
        // A number and its unit.
        "图|片|过|大：|每|张|图|片|不|能|超|过 |4 MB，|这|张|图|片|有 |12 MB。|请|换|一|张|较|小|的|图|片|再|试|"
        "一|次。",
        "还|原|失|败：|账|户|的|联|系|方|式|过|长|（超过 4 MB）。|当|前|错|题|本|没|有|改|变。",
        // A path that fits a line.
        "还|原|失|败：|备|份|中|的 |database/Lorvane.db |不|是|本|错|题|本|的|数|据|库|文|件。|当|前|错|题|本|"
        "没|有|改|变。",
        // The restore's question: counts in brackets.
        "还|原|将|用|备|份 |错|题|本|备|份-20261211.zip|（241 道题）|替|换|当|前|的|全|部|错|题|（12 道题），|是|"
        "否|继|续？",
        // Brackets inside brackets, a number and its unit inside them.
        "还|原|失|败：|备|份|文|件|不|是|本|错|题|本|的|备|份|（错题的知识点过长（超过 64 KB））。|当|前|错|题|本|"
        "没|有|改|变。",
        // A refused file of an import: its reason in nested brackets.
        "/|home/|pupil/|图|片/|拍|得|太|大|的|照|片.jpg|（图片尺寸过大（11000×10000 像素））",
        // A head before a path longer than a line.
        "还|原|失|败：|找|不|到|备|份|文|件 |/home/|pupil/|Documents/|Lorvane/|backups/|2026/|12/|"
        "错|题|本|备|份-20261211-083000.zip",
    };
    for (const QFont& font : fonts()) {
        for (const char* m : marked) {
            std::set<int> starts;
            const QString text = unmarked(QString::fromUtf8(m), &starts);
            SCOPED_TRACE(text.toStdString() + " at " + std::to_string(font.pointSizeF()) + " pt");
            // The box's own width on a screen of 1280 x 720 (at 150 % the
            // same in its larger pixels) among them.
            const qreal scale = font.pointSizeF() / QApplication::font().pointSizeF();
            std::vector<int> widths{int(std::lround(560 * scale))};
            for (int width = int(20 * em(font)); width <= int(40 * em(font)); width += 3)
                widths.push_back(width);
            for (int width : widths) {
                const QStringList lines = boxtext::fitted(text, font, QSize(width, 10000)).split(QLatin1Char('\n'));
                ASSERT_EQ(lines.join(QString()), text);
                int at = 0;
                for (int i = 0; i < lines.size(); ++i) {
                    const QString& line = lines[i];
                    if (at > 0) {
                        EXPECT_EQ(starts.count(at), 1u)
                            << "at " << width << " px a line starts with \"" << line.toStdString() << "\"";
                    }
                    EXPECT_LE(std::ceil(QFontMetricsF(font).horizontalAdvance(line)), width) << line.toStdString();
                    // No short head ("还原失败：") alone on a line.
                    if (i + 1 < lines.size()) {
                        EXPECT_GE(3 * QFontMetricsF(font).horizontalAdvance(line), width)
                            << "at " << width << " px a short line \"" << line.toStdString() << "\"";
                    }
                    at += line.size();
                }
                expectFittingPhrasesWhole(text, lines, font, width);
            }
        }
    }
}

// A word wider than the line is still broken, between its characters, and
// closing punctuation after it does not start a line.
TEST(LineBreaks, AWordWiderThanTheLineIsBrokenAnywhere)
{
    const QFont font = QApplication::font();
    const QFontMetricsF metrics(font);
    struct Case {
        QString text;
        int width;
    };
    const QString word = QStringLiteral("Lorvane-20261211-backup-of-the-whole-notebook.zip");
    const QString bracketed = QStringLiteral("（") + word + QStringLiteral("）。");
    const QString oneWord = QStringLiteral("LorvaneBackupOfTheWholeNotebook");
    const Case cases[] = {
        {QStringLiteral("WAL"), int(std::ceil(metrics.horizontalAdvance(QStringLiteral("WA"))))},
        {word, int(metrics.horizontalAdvance(word) / 3)},
        {bracketed, int(metrics.horizontalAdvance(word) / 2)},
        // "（" and the word fit, "）" would come next.
        {QStringLiteral("（%1）。后面").arg(oneWord),
         int(std::ceil(metrics.horizontalAdvance(QStringLiteral("（") + oneWord))) + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QStringList lines = boxtext::breakLine(c.text, font, c.width);
        EXPECT_GT(lines.size(), 1);
        EXPECT_EQ(lines.join(QString()), c.text);
        for (const QString& line : lines) {
            EXPECT_LE(std::ceil(metrics.horizontalAdvance(line)), c.width) << line.toStdString();
            EXPECT_FALSE(line.startsWith(QStringLiteral("）")) || line.startsWith(QStringLiteral("。")))
                << line.toStdString();
        }
    }
    // Even a width of one pixel shows every character, one line each.
    EXPECT_EQ(boxtext::breakLine(QStringLiteral("错题"), font, 1), (QStringList{"错", "题"}));
}

// "还原失败：" before a path wider than the line is not left alone on its
// line: the path is broken after a '/' to fill it, a name wider than the
// line between its characters. A path that fits the
// next line whole, after a line at least a third full, goes there whole; a
// Latin name gives up a bracketed count to the next line.
TEST(LineBreaks, APathFillsTheLineItFollowsOrMovesWhole)
{
    const QFont font = QApplication::font();
    const QFontMetricsF metrics(font);
    const QString path = QStringLiteral("/home/pupil/Documents/Lorvane/database/Lorvane.db-journal");
    const int narrow = int(metrics.horizontalAdvance(path) * 0.8);
    const QStringList lines = boxtext::breakLine(QStringLiteral("还原失败：") + path, font, narrow);
    ASSERT_GT(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("还原失败：/home/"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QLatin1Char('/'))) << lines[0].toStdString();

    const QString before = QStringLiteral("还原失败：备份中的数据库文件 ");
    const QString name = QStringLiteral("database/Lorvane.db");
    const int width = int(std::ceil(std::max(metrics.horizontalAdvance(before), metrics.horizontalAdvance(name)) +
                                    metrics.horizontalAdvance(QStringLiteral("data"))));
    EXPECT_EQ(boxtext::breakLine(before + name, font, width), (QStringList{before, name}));

    // Nor before a name wider than the line, which is broken wherever it
    // starts: it fills the head's line.
    const QString wide = QStringLiteral("Lorvane_backup_of_the_whole_notebook_20261211.zip");
    const QStringList headed = boxtext::breakLine(QStringLiteral("还原失败：") + wide, font,
                                                  int(metrics.horizontalAdvance(wide) * 0.7));
    ASSERT_GT(headed.size(), 1);
    EXPECT_TRUE(headed[0].startsWith(QStringLiteral("还原失败：Lorvane_"))) << headed[0].toStdString();

    // A wide bracket may start a line after a Latin name.
    const QString archive = QStringLiteral("备份-20261211.zip");
    const int archiveWidth = int(std::ceil(metrics.horizontalAdvance(archive + QStringLiteral("（2"))));
    EXPECT_EQ(boxtext::breakLine(archive + QStringLiteral("（241 道题）"), font, archiveWidth),
              (QStringList{archive, QStringLiteral("（241 道题）")}));
}
