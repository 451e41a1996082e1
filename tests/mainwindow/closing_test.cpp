// What closing the main window writes: the maximized state, and nothing when
// it did not change (a rewrite of the settings file waits for the disk).

#include <sys/stat.h>

#include "MainWindowFixture.h"

namespace {

// The settings file's inode and change time: a rewrite replaces the file.
struct FileStamp {
    ino_t inode = 0;
    timespec changed{};
    bool operator==(const FileStamp& o) const
    {
        return inode == o.inode && changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

FileStamp stampOf(const char* path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path, &st), 0) << path;
    return FileStamp{st.st_ino, st.st_ctim};
}

class Closing : public MainWindowTest {
protected:
    // The keys set here go again: later tests of this process start from
    // the program's defaults.
    void TearDown() override
    {
        MainWindowTest::TearDown();
        QSettings ini(QString::fromLatin1(settingsFileName()), QSettings::IniFormat);
        ini.remove(QStringLiteral("first_run"));
        ini.remove(QStringLiteral("mainWindow"));
    }
};

TEST_F(Closing, WritesTheSettingsOnlyWhenTheMaximizedStateChanged)
{
    struct Case {
        const char* name;
        bool storedMaximized;
        bool toggle;  // the title bar's maximize button pressed once
    };
    const Case cases[] = {
        {"normal, unchanged", false, false},
        {"maximized, unchanged", true, false},
        {"normal, then maximized", false, true},
        {"maximized, then restored", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setIniValue(QStringLiteral("first_run"), 6);
        setIniValue(QStringLiteral("mainWindow"), c.storedMaximized);
        start();
        waitForWorker();
        if (c.toggle)
            window->setMaximized(!window->isMaximized());
        const FileStamp before = stampOf(settingsFileName());
        window->close();
        const bool stored = getIniValue<bool>(QStringLiteral("mainWindow"), !c.storedMaximized);
        EXPECT_EQ(stored, c.storedMaximized != c.toggle);
        if (c.toggle)
            EXPECT_FALSE(stampOf(settingsFileName()) == before) << "the changed state was not written";
        else
            EXPECT_TRUE(stampOf(settingsFileName()) == before) << "the settings file was rewritten";
        window.reset();
    }
}

}  // namespace
