// The window the backup program shows while it packs and unpacks, and its
// 取消. Run in this process with the archive named by LORVANE_BACKUP_ARCHIVE;
// the worker is held at a stage (the program's stage hook) while the test
// looks at the window and, where it says so, clicks 取消.

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "BackupFixture.h"
#include "support/FolderHash.h"
#include "support/WaitFor.h"
#include "tools/backup/BackupTool.h"
#include "ui/ModalRecorder.h"
#include "ui/QMessageBoxBase.h"

namespace {

using namespace backuptest;
using backuptool::Stage;

QWidget* progressWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("backupProgress") && widget->isVisible())
            return widget;
    }
    return nullptr;
}

QStringList labelTexts(const QWidget& window)
{
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

QPushButton* cancelButton(const QWidget& window)
{
    return window.findChild<QPushButton*>(QStringLiteral("cancelButton"));
}

class ProgressWindowRun : public BackupProgram {
protected:
    void TearDown() override
    {
        backuptool::setStageHook(nullptr);
        qunsetenv("LORVANE_BACKUP_ARCHIVE");
        BackupProgram::TearDown();
    }

    // Runs the program in this process (mode "0" backup, "1" restore of
    // `archive`, the question answered 是). When the worker reaches `stage`
    // it waits until `look` has run on this thread with the window shown.
    // Returns the exit code; `looked` tells whether look ran. atRestart, when
    // given, runs on this thread right before the notebook is started again.
    int runHeld(const char* mode, Stage stage, const std::function<void(QWidget&)>& look,
                const std::function<void()>& atRestart = {})
    {
        std::atomic<bool> held{false};
        std::atomic<bool> released{false};
        backuptool::setStageHook([&](Stage reached) {
            if (reached == Stage::StartingNotebook && atRestart)
                atRestart();
            if (reached != stage)
                return;
            held = true;
            const QDeadlineTimer bound(60000);
            while (!released && !bound.hasExpired())
                QThread::msleep(2);
        });
        QTimer probe;
        probe.setInterval(5);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (!held || looked)
                return;
            looked = true;
            QWidget* window = progressWindow();
            EXPECT_NE(window, nullptr) << "no progress window while the work runs";
            if (window)
                look(*window);
            released = true;
        });
        probe.start();
        qputenv("LORVANE_BACKUP_ARCHIVE", QFile::encodeName(archive));
        const int code = backuptool::run({QStringLiteral("backup"), QString::fromLatin1(mode), data}, programs.path());
        backuptool::setStageHook(nullptr);
        results.clear();
        questions.clear();
        for (const modal::Request& box : modals.boxes()) {
            if (box.messageKind == 0)
                results << QString(box.text).remove(QLatin1Char('\n'));
            else if (box.messageKind == 1)
                questions << box.text;
        }
        EXPECT_FALSE(progressWindow()) << "the progress window stays after the run";
        return code;
    }

    // An archive of the program's database and a picture larger than one
    // piece of the extraction, so that the first piece is part of the bytes.
    void makeRestorable()
    {
        setArchive(backups + QStringLiteral("/错题本备份-20261211-204512.zip"));
        archivedDatabase = databaseBytes(4, root + "/archived.db");
        makeZip(archive, {{"database/Lorvane.db", archivedDatabase},
                          {"item/10000/big/original.jpg", randomBytes(600 * 1024, 9)}});
    }

    ModalRecorder modals{1};
    QByteArray archivedDatabase;
    QStringList results;
    QStringList questions;  // the boxes with 是 and 否
    bool looked = false;
};

// The window names the work and the archive, shows a bar and 取消, and lies
// whole on the screen; the bar follows the bytes unpacked.
TEST_F(ProgressWindowRun, ShowsWhatItDoesWhilePackingAndUnpacking)
{
    struct Case {
        const char* mode;
        Stage stage;
        QString title;
        QString doing;
    };
    const Case cases[] = {
        {"0", Stage::Packing, QStringLiteral("备份"), QStringLiteral("正在备份…")},
        {"1", Stage::Unpacking, QStringLiteral("还原"), QStringLiteral("正在还原…")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        if (c.stage == Stage::Packing)
            setArchive(backups + QStringLiteral("/错题本备份-20261211-204512.zip"));
        else
            makeRestorable();
        looked = false;
        const int code = runHeld(c.mode, c.stage, [&](QWidget& window) {
            EXPECT_EQ(window.windowTitle(), c.title);
            const QStringList texts = labelTexts(window);
            EXPECT_TRUE(texts.contains(c.doing)) << texts.join('|').toStdString();
            EXPECT_TRUE(texts.contains(QStringLiteral("错题本备份-20261211-204512.zip")))
                << texts.join('|').toStdString();
            QPushButton* cancel = cancelButton(window);
            ASSERT_NE(cancel, nullptr);
            EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
            EXPECT_TRUE(cancel->isEnabled());
            EXPECT_TRUE(window.screen()->availableGeometry().contains(window.frameGeometry()));
            auto* bar = window.findChild<QProgressBar*>();
            ASSERT_NE(bar, nullptr);
            if (c.stage == Stage::Unpacking) {
                // Held after the first piece: part of the bytes, not all.
                EXPECT_TRUE(waitFor([bar] { return bar->value() > 0; }));
                EXPECT_LT(bar->value(), bar->maximum());
            }
        });
        EXPECT_TRUE(looked);
        EXPECT_EQ(code, backuptool::Success);
        EXPECT_EQ(results, QStringList{c.mode[0] == '0' ? QStringLiteral("备份成功") : QStringLiteral("还原成功")});
        modals.clear();
    }
}

// 取消 while the archive is written: no archive, no partial folder, the data
// folder as it was, no result box, the notebook back.
TEST_F(ProgressWindowRun, CancelDuringABackupLeavesNoArchive)
{
    setArchive(backups + "/cancelled.zip");
    const testenv::FolderHashes before = testenv::folderHashes(data);
    const int code = runHeld("0", Stage::Packing, [](QWidget& window) { cancelButton(window)->click(); });
    EXPECT_TRUE(looked);
    EXPECT_EQ(code, backuptool::Cancelled);
    EXPECT_TRUE(results.isEmpty()) << results.join('|').toStdString();
    EXPECT_FALSE(QFileInfo::exists(archive));
    const QStringList partial = QDir(backups).entryList({QStringLiteral(".cancelled.zip.partial-*")},
                                                        QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_TRUE(partial.isEmpty()) << partial.join(' ').toStdString();
    EXPECT_TRUE(testenv::hashDifference(before, testenv::folderHashes(data)).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(root + "/.Lorvane.backup-partial")) << "the journal must be cleared";
    EXPECT_EQ(programs.waitForNotebookStarts(1).size(), 1);
}

// 取消 while the archive is unpacked, the worker held within a piece (the
// title bar's close button counts as 取消 too): the extraction stops at that
// piece, before anything is asked; the data folder byte for byte, no restore
// folder left.
TEST_F(ProgressWindowRun, CancelDuringARestoreBeforeTheSwapLeavesTheNotebook)
{
    const std::function<void(QWidget&)> ways[] = {
        [](QWidget& window) { cancelButton(window)->click(); },
        [](QWidget& window) { window.findChild<QPushButton*>(QStringLiteral("closeButton"))->click(); },
    };
    makeRestorable();
    const testenv::FolderHashes before = testenv::folderHashes(data);
    int starts = 0;
    for (const auto& way : ways) {
        SCOPED_TRACE(starts);
        looked = false;
        const int code = runHeld("1", Stage::Unpacking, way);
        EXPECT_TRUE(looked);
        EXPECT_EQ(code, backuptool::Cancelled);
        EXPECT_TRUE(results.isEmpty()) << results.join('|').toStdString();
        EXPECT_TRUE(questions.isEmpty()) << questions.join('|').toStdString();
        const QString changed = testenv::hashDifference(before, testenv::folderHashes(data));
        EXPECT_TRUE(changed.isEmpty()) << "the data folder changed:\n" << changed.toStdString();
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
        EXPECT_EQ(programs.waitForNotebookStarts(++starts).size(), starts);
        modals.clear();
    }
}

// 否 on the restore's question (the title bar's × and Esc answer the same):
// while the unpacked copy goes (seconds for a large archive) and until the
// notebook is started again, the window says that the notebook comes back;
// then it is gone, and the data folder is as it was.
TEST_F(ProgressWindowRun, AfterNoAWindowSaysWhatHappensUntilTheNotebookIsBack)
{
    makeRestorable();
    const testenv::FolderHashes before = testenv::folderHashes(data);
    modals.setAnswer(0);
    const QString returning = QStringLiteral("正在返回错题本…");
    QStringList atRestart{QStringLiteral("no window")};
    const int code = runHeld(
        "1", Stage::RemovingUnpacked,
        [&](QWidget& window) {
            EXPECT_TRUE(labelTexts(window).contains(returning)) << labelTexts(window).join('|').toStdString();
            EXPECT_FALSE(cancelButton(window)->isEnabled());
        },
        [&] {
            if (QWidget* window = progressWindow())
                atRestart = labelTexts(*window);
        });
    EXPECT_TRUE(looked);
    EXPECT_EQ(code, backuptool::Cancelled);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(results.isEmpty()) << results.join('|').toStdString();
    EXPECT_TRUE(atRestart.contains(returning))
        << "when the notebook was started: " << atRestart.join('|').toStdString();
    const QString changed = testenv::hashDifference(before, testenv::folderHashes(data));
    EXPECT_TRUE(changed.isEmpty()) << "the data folder changed:\n" << changed.toStdString();
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
    EXPECT_EQ(programs.waitForNotebookStarts(1).size(), 1);
}

// From the swap on, 取消 is disabled and neither it nor the close button
// stops the restore.
TEST_F(ProgressWindowRun, AfterTheSwapCancelIsNoLongerOffered)
{
    makeRestorable();
    const int code = runHeld("1", Stage::RemovingFormer, [](QWidget& window) {
        QPushButton* cancel = cancelButton(window);
        EXPECT_FALSE(cancel->isEnabled());
        cancel->click();
        window.findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
        EXPECT_TRUE(window.isVisible());
    });
    EXPECT_TRUE(looked);
    EXPECT_EQ(code, backuptool::Success);
    EXPECT_EQ(results, QStringList{QStringLiteral("还原成功")});
    EXPECT_EQ(snapshot(data).at("database/Lorvane.db"), archivedDatabase);
}

}  // namespace
