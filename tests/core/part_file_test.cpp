// The part files: a file put in place of another is whole or not there, the
// old one kept byte for byte when the write or the rename fails; a file made
// gets the mode of every other file the program makes; the folder is flushed
// after the naming, a failed flush takes a new name back and leaves a rename
// done; the parts a killed save left are found by their names alone.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>

#include "platform/LeftPartWalk.h"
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
        platform::partfile::setRenameFault(nullptr);
        platform::partfile::setUnnamedParts(true);
        platform::setFolderTypesUnknown(false);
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
            int error = 0;
            {
                DiskFullAt64 full(byLimit);
                EXPECT_FALSE(platform::replaceWhole(target, fresh));
                error = errno;
            }
            EXPECT_EQ(error, byLimit ? EFBIG : ENOSPC);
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

// The folder is flushed after every naming. Where that fails a new name is
// taken back (nothing named); a rename stands: it is done, and says that its
// flush failed.
TEST_F(PartFileTest, TheFolderIsFlushedAfterTheNamingAndARenameStandsWhateverItsFlushSays)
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
        EXPECT_TRUE(platform::replaceWhole(path("first.png"), "four"));
        EXPECT_EQ(bytesOf(path("first.png")), "four");
        {
            platform::PartFile part(path("first.png"));
            ASSERT_TRUE(part.write("five", 4) && part.sync());
            errno = 0;
            EXPECT_EQ(part.replace(path("first.png")), platform::PartFile::Placed::Unflushed);
            EXPECT_EQ(errno, EIO);
        }
        EXPECT_EQ(bytesOf(path("first.png")), "five");
        EXPECT_EQ(entries(), QStringList{QStringLiteral("first.png")});
        platform::partfile::setFolderSyncFault(nullptr);
        QFile::remove(path("first.png"));
    }
}

// A rename the system refuses (the rename seam, as a folder turned
// read-only) leaves the old file byte for byte and no part, and says why.
TEST_F(PartFileTest, ARefusedRenameLeavesTheOldFileAndSaysWhy)
{
    for (const bool unnamed : kUnnamed) {
        SCOPED_TRACE(unnamed ? "unnamed part" : "named part");
        platform::partfile::setUnnamedParts(unnamed);
        const QString target = path("questions.jpg");
        ASSERT_TRUE(platform::replaceWhole(target, "old"));
        QStringList asked;
        platform::partfile::setRenameFault([&asked](const QString& renamed) {
            asked << renamed;
            return EROFS;
        });
        errno = 0;
        EXPECT_FALSE(platform::replaceWhole(target, "new"));
        EXPECT_EQ(errno, EROFS);
        EXPECT_EQ(asked, QStringList{target});
        EXPECT_EQ(bytesOf(target), "old");
        EXPECT_EQ(entries(), QStringList{QStringLiteral("questions.jpg")}) << "a part left";
        platform::partfile::setRenameFault(nullptr);
        QFile::remove(target);
    }
}

// A named part is known by its name: the name the part files get matches,
// and nothing else does.
TEST_F(PartFileTest, PartNamesAreTheNamedPartsOwn)
{
    platform::partfile::setUnnamedParts(false);
    {
        platform::PartFile part(path("answer_right.html"));
        ASSERT_TRUE(part.isOpen());
        ASSERT_EQ(entries().size(), 1);
        EXPECT_TRUE(platform::isPartName(entries().front())) << entries().front().toStdString();
    }
    const struct {
        const char* name;
        bool part;
    } cases[] = {
        {".answer_right.html.Ab3xY9.part", true},
        {".1712345678.png.zzzzzz.part", true},
        {".a.000000.part", true},
        {".answer_right.html.part", false},        // no letters
        {"answer_right.html.Ab3xY9.part", false},  // not hidden
        {"..Ab3xY9.part", false},                  // no target name
        {".a.Ab3xY.part", false},                  // five letters
        {".a.Ab-xY9.part", false},                 // not a letter
        {".a.Ab3xY9.part.jpg", false},
        {".a.Ab3xY9.PART", false},
        {".a.Ab3éY9.part", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::isPartName(QString::fromUtf8(c.name)), c.part) << c.name;
    }
}

// The walk removes the parts of the question folders item/<user>/<folder>/
// and nothing else: no other name, no link, no folder, nothing deeper or
// higher, nothing reached through a linked user or question folder. So it
// is whether the folder tells each name's type or, as a file system without
// d_type, tells none and the walk has to open every name.
TEST_F(PartFileTest, LeftPartsGoAndNothingElse)
{
    const auto put = [](const QString& file) {
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write("bytes") == 5;
    };
    for (const bool typesUnknown : {false, true}) {
        SCOPED_TRACE(typesUnknown ? "types unknown" : "types told");
        const QString base = path(typesUnknown ? "untyped" : "typed");
        const QString root = base + QStringLiteral("/item");
        const QString question = root + QStringLiteral("/1/4b8e0c4e-question");
        const QString outside = base + QStringLiteral("/outside");
        ASSERT_TRUE(QDir().mkpath(question + QStringLiteral("/deeper")));
        ASSERT_TRUE(QDir().mkpath(question + QStringLiteral("/.x.folder.part")));
        ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("/question")));
        const QStringList gone = {question + QStringLiteral("/.answer_right.html.Ab3xY9.part"),
                                  question + QStringLiteral("/.questions.jpg.q1w2e3.part")};
        const QStringList kept = {question + QStringLiteral("/answer_right.html"),
                                  question + QStringLiteral("/.answer_right.html.part"),
                                  question + QStringLiteral("/notes.part"),
                                  question + QStringLiteral("/deeper/.answer_right.html.Ab3xY9.part"),
                                  root + QStringLiteral("/1/.answer_right.html.Ab3xY9.part"),
                                  root + QStringLiteral("/.answer_right.html.Ab3xY9.part"),
                                  base + QStringLiteral("/.answer_right.html.Ab3xY9.part"),
                                  outside + QStringLiteral("/.answer_right.html.Ab3xY9.part"),
                                  outside + QStringLiteral("/question/.answer_right.html.Ab3xY9.part")};
        for (const QString& file : gone + kept)
            ASSERT_TRUE(put(file)) << file.toStdString();
        // A part name that is a link, a question folder that is a link, a
        // user folder that is a link: each leads to a part-named file outside.
        const QString linkedPart = question + QStringLiteral("/.answer_wrong.jpg.Zz9Zz9.part");
        const QString linkedQuestion = root + QStringLiteral("/1/linked-question");
        ASSERT_TRUE(QFile::link(base + QStringLiteral("/.answer_right.html.Ab3xY9.part"), linkedPart));
        ASSERT_TRUE(QFile::link(outside, linkedQuestion));
        ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/2")));
        ASSERT_TRUE(QFileInfo(question + QStringLiteral("/.x.folder.part")).isDir());

        platform::setFolderTypesUnknown(typesUnknown);
        EXPECT_EQ(platform::removeLeftParts(root), 2);
        // A save's look into one question folder given as a link.
        EXPECT_EQ(platform::removeLeftPartsIn(linkedQuestion), 0);
        platform::setFolderTypesUnknown(false);
        for (const QString& file : gone)
            EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
        for (const QString& file : kept)
            EXPECT_EQ(bytesOf(file), "bytes") << file.toStdString();
        EXPECT_TRUE(QFileInfo(linkedPart).isSymLink());
        EXPECT_TRUE(QFileInfo(question + QStringLiteral("/.x.folder.part")).isDir());
    }
    EXPECT_EQ(platform::removeLeftParts(path("missing")), 0);
}

// However many folders and however small its slices, the walk looks at every
// question folder of every user, each slice taking at most the names it was
// given.
TEST_F(PartFileTest, TheWalkInSlicesReachesEveryFolder)
{
    const QString root = path("item");
    QStringList left;
    for (int user = 1; user <= 3; ++user) {
        for (int folder = 0; folder < 40; ++folder) {
            const QString question = QStringLiteral("%1/%2/q%3").arg(root).arg(user).arg(folder);
            ASSERT_TRUE(QDir().mkpath(question));
            for (const char* name : {"answer_right.html", "questions.jpg", ".questions.jpg.a1b2c3.part"}) {
                QFile out(question + QLatin1Char('/') + QLatin1String(name));
                ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            }
            left << question + QStringLiteral("/.questions.jpg.a1b2c3.part");
        }
    }
    // 3 users, 120 folders, 360 files: at least 483 names, one slice each.
    platform::LeftPartWalk walk(root);
    int slices = 1;
    while (walk.step(1))
        ASSERT_LT(++slices, 1000) << "the walk does not end";
    EXPECT_GT(slices, 483);
    EXPECT_EQ(walk.removed(), left.size());
    for (const QString& file : left)
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_FALSE(walk.step(100)) << "a walk over stays over";
}

// A walk that runs while this process saves never takes a part being
// written: neither a named part before its naming, nor the hidden name an
// unnamed part takes just before the rename of a replace.
TEST_F(PartFileTest, TheWalkLeavesThePartsOfThisProcess)
{
    const QString root = path("item");
    const QString question = root + QStringLiteral("/1/q");
    ASSERT_TRUE(QDir().mkpath(question));
    const QString target = question + QStringLiteral("/answer_right.html");
    const auto partsIn = [&question] {
        int parts = 0;
        for (const QString& name : QDir(question).entryList(QDir::Files | QDir::Hidden | QDir::System))
            parts += platform::isPartName(name) ? 1 : 0;
        return parts;
    };
    {
        platform::partfile::setUnnamedParts(false);
        platform::PartFile part(target);
        ASSERT_TRUE(part.isOpen() && part.write("new", 3) && part.sync());
        ASSERT_EQ(partsIn(), 1);
        EXPECT_EQ(platform::removeLeftParts(root), 0);
        EXPECT_EQ(partsIn(), 1);
        EXPECT_TRUE(part.name(target));
    }
    EXPECT_EQ(bytesOf(target), "new");
    for (const bool unnamed : kUnnamed) {
        SCOPED_TRACE(unnamed ? "unnamed part" : "named part");
        platform::partfile::setUnnamedParts(unnamed);
        int partsBeforeRename = -1;
        int removed = -1;
        platform::partfile::setRenameFault([&](const QString&) {
            partsBeforeRename = partsIn();
            removed = platform::removeLeftParts(root);
            return 0;
        });
        EXPECT_TRUE(platform::replaceWhole(target, unnamed ? "replaced" : "named"));
        platform::partfile::setRenameFault(nullptr);
        EXPECT_EQ(partsBeforeRename, 1);
        EXPECT_EQ(removed, 0);
        EXPECT_EQ(bytesOf(target), unnamed ? "replaced" : "named");
        EXPECT_EQ(partsIn(), 0);
    }
}
