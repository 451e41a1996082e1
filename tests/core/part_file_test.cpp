// The part files: a file put in place of another is whole or not there, the
// old one kept byte for byte when the write fails; a file made gets the mode
// of every other file the program makes; the folder is flushed after the
// naming, and a flush that fails is an error.

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <functional>
#include <string>

#include "platform/PartFile.h"

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class PartFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override
    {
        platform::partfile::setWriteFault(nullptr);
        platform::partfile::setFolderSyncFault(nullptr);
        platform::partfile::setUnnamedParts(true);
        ::umask(oldMask);
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir dir;
    mode_t oldMask = ::umask(022);
};

// Both kinds of part: unnamed (O_TMPFILE) and the hidden named one.
const bool kUnnamed[] = {true, false};

}  // namespace

// The disk full after 64 bytes, as the part's write seam says it or as the
// process's file-size limit makes it (SIGXFSZ ignored: the write fails).
class DiskFullAt64 {
public:
    explicit DiskFullAt64(bool byLimit) : byLimit_(byLimit)
    {
        if (!byLimit_) {
            platform::partfile::setWriteFault([](qint64 offset, qint64 bytes) { return offset + bytes <= 64; });
            return;
        }
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &oldLimit_);
        rlimit limit = oldLimit_;
        limit.rlim_cur = 64;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~DiskFullAt64()
    {
        if (!byLimit_) {
            platform::partfile::setWriteFault(nullptr);
            return;
        }
        ::setrlimit(RLIMIT_FSIZE, &oldLimit_);
        std::signal(SIGXFSZ, oldSignal_);
    }
    DiskFullAt64(const DiskFullAt64&) = delete;
    DiskFullAt64& operator=(const DiskFullAt64&) = delete;

private:
    bool byLimit_;
    rlimit oldLimit_{};
    void (*oldSignal_)(int) = SIG_DFL;
};

TEST_F(PartFileTest, AFailedWriteLeavesTheOldFileByteForByte)
{
    const QByteArray old(75, 'o');
    const QByteArray fresh(200, 'n');
    for (const bool byLimit : {false, true}) {
        for (const bool unnamed : kUnnamed) {
            SCOPED_TRACE(std::string(byLimit ? "file-size limit" : "write seam") +
                         (unnamed ? ", unnamed part" : ", named part"));
            platform::partfile::setUnnamedParts(unnamed);
            const QString target = path("answer_right.html");
            QFile::remove(target);
            ASSERT_TRUE(platform::writeWhole(target, old));
            QString error;
            {
                DiskFullAt64 full(byLimit);
                EXPECT_FALSE(platform::replaceWhole(target, fresh, &error));
            }
            EXPECT_FALSE(error.isEmpty());
            EXPECT_EQ(bytesOf(target), old);
            EXPECT_EQ(entries(), QStringList{QStringLiteral("answer_right.html")}) << "no part left";

            EXPECT_TRUE(platform::replaceWhole(target, fresh));
            EXPECT_EQ(bytesOf(target), fresh);
            EXPECT_EQ(entries(), QStringList{QStringLiteral("answer_right.html")});
        }
    }
}

TEST_F(PartFileTest, ReplacingKeepsTheModeOfTheOldFile)
{
    for (const bool unnamed : kUnnamed) {
        SCOPED_TRACE(unnamed ? "unnamed part" : "named part");
        platform::partfile::setUnnamedParts(unnamed);
        const QString target = path("questions.jpg");
        QFile::remove(target);
        ASSERT_TRUE(platform::writeWhole(target, "old"));
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
        EXPECT_TRUE(platform::replaceWhole(target, "new"));
        EXPECT_EQ(modeOf(target), mode_t(0640));
        EXPECT_EQ(bytesOf(target), QByteArray("new"));
    }
}

// A stored file has the mode its neighbour made by QFile has, under the
// umask in force.
TEST_F(PartFileTest, NewFilesGetTheModeOfTheirNeighbours)
{
    const struct {
        mode_t umask;
        mode_t mode;
    } cases[] = {{022, 0644}, {027, 0640}, {077, 0600}, {002, 0664}};
    int n = 0;
    for (const auto& c : cases) {
        for (const bool unnamed : kUnnamed) {
            SCOPED_TRACE("umask " + std::to_string(c.umask) + (unnamed ? ", unnamed part" : ", named part"));
            platform::partfile::setUnnamedParts(unnamed);
            ::umask(c.umask);
            const QString neighbour = path("neighbour") + QString::number(n);
            const QString stored = path("stored") + QString::number(n++) + QStringLiteral(".png");
            QFile file(neighbour);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.close();
            ASSERT_TRUE(platform::writeWhole(stored, "picture"));
            EXPECT_EQ(modeOf(stored), c.mode);
            EXPECT_EQ(modeOf(stored), modeOf(neighbour));
            // A replace of a missing file is a new file too.
            const QString replaced = stored + QStringLiteral(".again");
            ASSERT_TRUE(platform::replaceWhole(replaced, "picture"));
            EXPECT_EQ(modeOf(replaced), c.mode);
        }
    }
}

// The folder is flushed after every naming; where that fails the call fails:
// a new name is taken back (nothing named), a replace says so.
TEST_F(PartFileTest, TheFolderIsFlushedAfterTheNamingAndAFailedFlushIsAnError)
{
    for (const bool unnamed : kUnnamed) {
        SCOPED_TRACE(unnamed ? "unnamed part" : "named part");
        platform::partfile::setUnnamedParts(unnamed);
        QStringList flushed;
        QString target = path("first.png");
        platform::partfile::setFolderSyncFault([&](const QString& folder) {
            // Asked once the name is there.
            EXPECT_TRUE(QFile::exists(target));
            flushed << folder;
            return true;
        });
        ASSERT_TRUE(platform::writeWhole(target, "one"));
        ASSERT_TRUE(platform::replaceWhole(target, "two"));
        EXPECT_EQ(flushed, QStringList({dir.path(), dir.path()}));

        platform::partfile::setFolderSyncFault([](const QString&) { return false; });
        target = path("second.png");
        EXPECT_FALSE(platform::writeWhole(target, "three"));
        EXPECT_FALSE(QFile::exists(target)) << "a name not on the disk is taken back";
        EXPECT_FALSE(platform::replaceWhole(path("first.png"), "four"));
        EXPECT_EQ(entries(), QStringList{QStringLiteral("first.png")});
        platform::partfile::setFolderSyncFault(nullptr);
        QFile::remove(path("first.png"));
    }
}
