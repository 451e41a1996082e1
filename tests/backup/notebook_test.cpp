// The backup program speaks Chinese in Qt's own texts too, and gives the
// pupil the notebook back when it ends.

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include "BackupFixture.h"
#include "tools/backup/BackupTool.h"
#include "ui/ModalRecorder.h"
#include "ui/QMessageBoxBase.h"

namespace {

using namespace backuptest;

// A button's text without its shortcut mark ("保存(&S)" -> "保存").
QString plain(const QAbstractButton* button)
{
    if (!button)
        return QStringLiteral("<none>");
    QString text = button->text();
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    text.remove(QLatin1Char('&'));
    return text;
}

// "APPDATA<TAB>argument count<TAB>working directory" of the notebook's start:
// the data folder's parent, no arguments.
void expectStartedOnTheDataFolder(const QString& start, const QString& root)
{
    const QStringList fields = start.split(QLatin1Char('\t'));
    ASSERT_EQ(fields.size(), 3) << start.toStdString();
    EXPECT_EQ(QFileInfo(fields[0]).canonicalFilePath(), QFileInfo(root).canonicalFilePath()) << start.toStdString();
    EXPECT_EQ(fields[1], QStringLiteral("0"));
    EXPECT_EQ(QFileInfo(fields[2]).canonicalFilePath(), QFileInfo(root).canonicalFilePath()) << start.toStdString();
}

// In this process, through the modal seam: the file dialog carries Qt's
// Chinese button texts, the result is the program's information box, and
// every ending starts the notebook.
TEST_F(BackupProgram, DialogsSpeakChineseAndEveryEndingStartsTheNotebook)
{
    writeFile(data + "/inside.zip", "an archive where none may be");
    struct Case {
        const char* mode;
        QString chosen;  // empty: the dialog is cancelled
        const char* accept;
        QString box;  // empty: no box
        int exitCode;
    };
    const Case cases[] = {
        {"0", data + "/inside.zip", "保存",
         QStringLiteral("备份失败：备份文件不能保存在数据文件夹中，请选择数据文件夹以外的位置。"), backuptool::Failure},
        {"1", data + "/inside.zip", "打开",
         QStringLiteral("还原失败：备份文件不能位于数据文件夹中，请先把它移到数据文件夹以外。当前错题本没有改变。"),
         backuptool::Failure},
        {"1", QString(), "打开", QString(), backuptool::Cancelled},
        {"0", backups + "/saved.zip", "保存", QStringLiteral("备份成功"), backuptool::Success},
    };
    int starts = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.chosen.toStdString());
        QStringList dialogButtons;
        QStringList boxes;
        ModalRecorder modals;
        modals.onDialog([&](QDialog& shown) {
            if (auto* chooser = qobject_cast<QFileDialog*>(&shown)) {
                // Qt's own dialog, as where the desktop offers none.
                chooser->setOption(QFileDialog::DontUseNativeDialog);
                const auto* buttons = chooser->findChild<QDialogButtonBox*>();
                EXPECT_NE(buttons, nullptr);
                if (buttons) {
                    for (QAbstractButton* button : buttons->buttons())
                        dialogButtons << plain(button);
                }
                if (c.chosen.isEmpty())
                    return int(QDialog::Rejected);
                chooser->selectFile(c.chosen);
                return int(QDialog::Accepted);
            }
            return int(QDialog::Accepted);
        });

        const int code = backuptool::run({QStringLiteral("backup"), QString::fromLatin1(c.mode), data},
                                         programs.path());
        // The result is the program's own information box (确定 only).
        for (const modal::Request& box : modals.boxes()) {
            EXPECT_EQ(box.messageKind, 0);
            EXPECT_EQ(box.title, QStringLiteral("提示"));
            boxes << QString(box.text).remove(QLatin1Char('\n'));  // long texts come in lines
        }
        EXPECT_EQ(code, c.exitCode);
        EXPECT_TRUE(dialogButtons.contains(QString::fromUtf8(c.accept))) << dialogButtons.join(' ').toStdString();
        EXPECT_TRUE(dialogButtons.contains(QStringLiteral("取消"))) << dialogButtons.join(' ').toStdString();
        EXPECT_EQ(boxes.join('|').toStdString(), c.box.toStdString());

        const QStringList started = programs.waitForNotebookStarts(++starts);
        ASSERT_EQ(started.size(), starts);
        expectStartedOnTheDataFolder(started.last(), root);
    }
    EXPECT_GT(QFileInfo(backups + "/saved.zip").size(), 0);
}

// The result box is the program's own box, of a size that reads as a window:
// title bar with its close button, the whole text clear of the edges, whole
// on the screen. Shown for real here and answered with 确定.
TEST_F(BackupProgram, TheResultBoxIsReadable)
{
    struct Case {
        const char* mode;
        QString archive;
        int exitCode;
        QString text;
    };
    const QString missing = backups + QStringLiteral("/一个不存在的备份文件-20261211-204512.zip");
    const Case cases[] = {
        {"0", backups + "/shown.zip", backuptool::Success, QStringLiteral("备份成功")},
        {"1", missing, backuptool::Failure,
         QStringLiteral("还原失败：找不到备份文件 ") + missing +
             QStringLiteral("。请重新选择备份文件。当前错题本没有改变。")},
    };
    const auto unset = qScopeGuard([] { qunsetenv("LORVANE_BACKUP_ARCHIVE"); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        qputenv("LORVANE_BACKUP_ARCHIVE", QFile::encodeName(c.archive));
        QString text;
        QTimer probe;
        probe.setInterval(5);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBoxBase*>(QApplication::activeModalWidget());
            if (!box || !text.isEmpty())
                return;
            EXPECT_GE(box->width(), 300);
            EXPECT_GE(box->height(), 150);
            EXPECT_TRUE(box->screen()->availableGeometry().contains(box->frameGeometry()));
            const auto* close = box->findChild<QPushButton*>(QStringLiteral("closeButton"));
            EXPECT_TRUE(close && close->isVisible());
            for (const QLabel* label : box->findChildren<QLabel*>()) {
                if (label->text().isEmpty() || qobject_cast<QTitleBar*>(label->parentWidget()))
                    continue;
                text = label->text();
                const QRect shown(label->mapTo(box, QPoint(0, 0)), label->size());
                EXPECT_GE(label->width(), label->sizeHint().width()) << "the text is cut";
                EXPECT_GE(shown.left(), 12);
                EXPECT_GE(box->width() - shown.right(), 12) << "the text touches the edge";
            }
            for (QPushButton* button : box->findChildren<QPushButton*>()) {
                if (button->text() == QStringLiteral("确定"))
                    button->click();
            }
        });
        probe.start();
        EXPECT_EQ(backuptool::run({QStringLiteral("backup"), QString::fromLatin1(c.mode), data}, programs.path()),
                  c.exitCode);
        EXPECT_EQ(text.remove(QLatin1Char('\n')), c.text);
    }
}

// The real program, run from beside the stand-in notebook: done or failed,
// the notebook starts again on the same data folder, whatever form APPDATA
// has in the helper's environment.
TEST_F(BackupProgram, TheNotebookStartsAgainOnTheSameDataFolder)
{
    struct Case {
        const char* what;
        const char* mode;
        QString archive;
        std::vector<std::pair<QString, QString>> env;
        int exitCode;
    };
    const Case cases[] = {
        {"backup done", "0", backups + "/a.zip", {}, 0},
        {"restore failed", "1", backups + "/missing.zip", {}, 1},
        {"restore done", "1", backups + "/a.zip", {}, 0},
        {"relative APPDATA", "0", backups + "/b.zip", {{"APPDATA", "relative/elsewhere"}}, 0},
        {"no APPDATA", "0", backups + "/c.zip", {{"APPDATA", ""}}, 0},
    };
    int starts = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setArchive(c.archive);
        const Outcome run = runProgram(c.mode, c.env);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output.toStdString();
        const QStringList started = programs.waitForNotebookStarts(++starts);
        ASSERT_EQ(started.size(), starts);
        expectStartedOnTheDataFolder(started.last(), root);
    }
}

}  // namespace
