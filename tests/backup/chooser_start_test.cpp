// The backup and restore file dialogs open where the export's folder chooser
// opens: the export folder named in the notebook's settings file, else
// Documents, else the home folder, the first that exists, also in a home
// without Documents. Run in this process, so that the dialogs reach the
// modal seam; each is cancelled. The data folder is one the notebook does
// not open (not named Lorvane), so no run ends by starting the notebook and
// this process is never forked.

#include <QDir>
#include <QFileDialog>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "BackupFixture.h"
#include "core/SettingsKeys.h"
#include "tools/backup/BackupTool.h"
#include "ui/ModalRecorder.h"

namespace {

using namespace backuptest;

class ChooserStart : public BackupProgram {
protected:
    void SetUp() override
    {
        BackupProgram::SetUp();
        ASSERT_TRUE(home.isValid());
        // A home of its own, whose documents folder is found the standard
        // way ($HOME/Documents, no user-dirs file).
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"})
            saved.emplace_back(name, qgetenv(name));
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config"));
        notebook = root + QStringLiteral("/另一本错题本");
        ASSERT_TRUE(QDir().mkpath(notebook));
        // The folders the program may find itself working in hold settings
        // files of their own, naming a folder that exists: only the data
        // folder's counts.
        QDir().mkpath(decoy);
        others = QStringList{root + QStringLiteral("/Lorvane.ini"),
                             QDir::current().absoluteFilePath(QStringLiteral("Lorvane.ini"))};
        for (const QString& file : others)
            QSettings(file, QSettings::IniFormat).setValue(QStringLiteral("export_topic_path"), decoy);
    }
    void TearDown() override
    {
        for (const QString& file : others)
            QSettings(file, QSettings::IniFormat).remove(QStringLiteral("export_topic_path"));
        for (const auto& [name, value] : saved)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
        BackupProgram::TearDown();
    }

    struct Seen {
        QString folder;      // the folder the dialog shows
        QStringList picked;  // what it would give if accepted at once
    };

    // Runs a backup (mode "0") or restore ("1") up to its file dialog and
    // cancels it there.
    Seen chooser(const char* mode)
    {
        ModalRecorder modals(0);
        Seen seen;
        modals.onDialog([&](QDialog& shown) {
            if (auto* dialog = qobject_cast<QFileDialog*>(&shown)) {
                seen.folder = dialog->directory().absolutePath();
                seen.picked = dialog->selectedFiles();
            }
            return int(QDialog::Rejected);
        });
        EXPECT_EQ(backuptool::run({QStringLiteral("backup"), QString::fromLatin1(mode), notebook}, programs.path()),
                  backuptool::Cancelled);
        return seen;
    }

    // The export folder as the notebook's settings file names it; empty: none.
    void setExportFolder(const QString& folder)
    {
        QSettings settings(settingsFile(), QSettings::IniFormat);
        if (folder.isEmpty())
            settings.remove(QStringLiteral("export_topic_path"));
        else
            settings.setValue(QStringLiteral("export_topic_path"), folder);
    }
    QString settingsFile() const { return notebook + QStringLiteral("/Lorvane.ini"); }

    QTemporaryDir home;
    QString notebook;
    const QString decoy = home.path() + QStringLiteral("/别处");
    QStringList others;  // the settings files naming the decoy
    std::vector<std::pair<const char*, QByteArray>> saved;
};

TEST_F(ChooserStart, BackupAndRestoreStartWhereTheExportStarts)
{
    const QString documents = home.path() + "/Documents";
    const QString exportFolder = home.path() + "/导出";
    struct Case {
        const char* name;
        bool documentsExists;
        QString exportSetting;  // empty: not set
        QString expected;
    };
    const Case cases[] = {
        {"no Documents, no export folder", false, QString(), home.path()},
        {"Documents", true, QString(), documents},
        {"the export folder", true, exportFolder, exportFolder},
        {"an export folder that is gone", true, home.path() + "/不在了", documents},
        {"neither folder exists", false, home.path() + "/不在了", home.path()},
    };
    QDir().mkpath(exportFolder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.documentsExists ? QDir().mkpath(documents) : QDir(documents).removeRecursively();
        setExportFolder(c.exportSetting);
        EXPECT_EQ(ini::exportStartFolder(settingsFile()), c.expected);

        const Seen backup = chooser("0");
        EXPECT_EQ(backup.folder, c.expected);
        ASSERT_EQ(backup.picked.size(), 1);
        EXPECT_EQ(QFileInfo(backup.picked[0]).absolutePath(), c.expected);
        EXPECT_TRUE(QFileInfo(backup.picked[0]).fileName().startsWith(QStringLiteral("错题本备份-")));

        const Seen restore = chooser("1");
        EXPECT_EQ(restore.folder, c.expected);
        EXPECT_TRUE(restore.picked.isEmpty()) << "a name typed in: " << restore.picked.join(' ').toStdString();
    }
    EXPECT_TRUE(programs.notebookStarts().isEmpty());
}

}  // namespace
