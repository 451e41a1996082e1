// A copy in pieces leaves its target whole or absent: never a part file,
// never a changed file that was there before.

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "capture/sources/PieceCopy.h"
#include "platform/RegularFile.h"
#include "sources/FifoWatchdog.h"
#include "sources/UnnamedFiles.h"
#include "support/HostilePictures.h"
#include "support/TestEnv.h"

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// An empty folder for one test in the data folder.
QString freshFolder(const QString& name)
{
    const QString folder = testenv::prepareDataFolder() + QLatin1Char('/') + name;
    QDir(folder).removeRecursively();
    EXPECT_TRUE(QDir().mkpath(folder));
    return folder;
}

// The part files' seams as one test sets them, undone when it ends.
class PartSeams {
public:
    explicit PartSeams(bool unnamed) { piececopy::setUnnamedParts(unnamed); }
    ~PartSeams()
    {
        piececopy::setUnnamedParts(true);
        piececopy::setWriteFault(nullptr);
    }
    PartSeams(const PartSeams&) = delete;
    PartSeams& operator=(const PartSeams&) = delete;
};

}  // namespace

TEST(PieceCopy, EndsWithTheTargetWholeOrAbsent)
{
    const QString folder = testenv::prepareDataFolder() + QStringLiteral("/piece-copy");
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString source = folder + QStringLiteral("/source.jpg");
    const QByteArray bytes = hostile::randomTrailer(static_cast<int>(2 * kCopyPiece + 123));
    ASSERT_TRUE(hostile::write(source, bytes));
    const QByteArray older("an older page");

    struct Case {
        const char* name;
        bool targetThere;  // a file of that name before the copy
        bool sourceThere;
        bool stopFirst;  // stop set before the copy starts
        CopyEnd end;
    };
    const Case cases[] = {
        {"whole", false, true, false, CopyEnd::Copied},
        {"over an older page", true, true, false, CopyEnd::Failed},
        {"no source", false, false, false, CopyEnd::Failed},
        {"stopped before the first piece", false, true, true, CopyEnd::Stopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = folder + QStringLiteral("/7.jpg");
        QFile::remove(target);
        if (c.targetThere) {
            ASSERT_TRUE(hostile::write(target, older));
        }
        CopyStop stop;
        if (c.stopFirst)
            stop.stop();
        qint64 reported = 0;
        CopyWatch watch;
        watch.written = [&](qint64 written) { reported = written; };
        const CopyEnd end =
            copyInPieces(c.sourceThere ? source : folder + QStringLiteral("/missing.jpg"), target, stop, watch);
        EXPECT_EQ(end, c.end);
        if (c.targetThere) {
            EXPECT_EQ(bytesOf(target), older);
        } else if (end == CopyEnd::Copied) {
            EXPECT_EQ(bytesOf(target), bytes);
        } else {
            EXPECT_FALSE(QFile::exists(target));
        }
        EXPECT_EQ(reported, c.sourceThere && !c.stopFirst ? bytes.size() : 0);  // every piece was written
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  c.targetThere || end == CopyEnd::Copied ? (QStringList{"7.jpg", "source.jpg"})
                                                          : QStringList{"source.jpg"});
    }
}

// The part files a killed copy left go; other hidden files and pages stay,
// and while a copy runs nothing goes (its part may be among them).
TEST(PieceCopy, LeftoverPartsGoButNotTheOneBeingWritten)
{
    const QString folder = testenv::prepareDataFolder() + QStringLiteral("/piece-parts");
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : {".7.jpg.Ab12Cd.part", ".8.png.x.part", ".hidden", "6.jpg", "notes.part"})
        ASSERT_TRUE(hostile::write(folder + QLatin1Char('/') + QString::fromLatin1(name), "x"));
    const QString source = folder + QStringLiteral("/6.jpg");

    CopyStop stop;
    QStringList duringCopy;
    CopyWatch watch;
    watch.written = [&](qint64) {
        removeLeftoverParts(folder);
        duringCopy = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    };
    const CopyEnd end = copyInPieces(source, folder + QStringLiteral("/9.jpg"), stop, watch);
    EXPECT_EQ(end, CopyEnd::Copied);
    EXPECT_TRUE(duringCopy.contains(QStringLiteral(".7.jpg.Ab12Cd.part")))  // a copy was running: none went
        << duringCopy.join(QLatin1Char(' ')).toStdString();

    removeLeftoverParts(folder);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{".hidden", "6.jpg", "9.jpg", "notes.part"}));
}

// A copy that does not end whole names nothing and leaves no part file,
// whether the part has no name (O_TMPFILE) or, as on a file system without
// it, is the hidden named one, there while the copy runs: stopped part way,
// its last piece not written out (a full disk), its target taken meanwhile.
TEST(PieceCopy, ACopyNotWholeLeavesNoPartWithANameOrWithout)
{
    const QString folder = freshFolder(QStringLiteral("piece-ends"));
    const QString source = folder + QStringLiteral("/source.jpg");
    const QByteArray bytes = hostile::randomTrailer(static_cast<int>(2 * kCopyPiece + 123));
    ASSERT_TRUE(hostile::write(source, bytes));
    const QString target = folder + QStringLiteral("/7.jpg");
    const QByteArray older("an older page");
    const bool unnamedThere = unnamedFilesIn(folder);

    enum class Ending { Whole, Stopped, LastPieceNotWritten, TargetTaken };
    struct Case {
        const char* name;
        Ending ending;
        CopyEnd end;
    };
    const Case cases[] = {
        {"whole", Ending::Whole, CopyEnd::Copied},
        {"stopped part way", Ending::Stopped, CopyEnd::Stopped},
        {"last piece not written out", Ending::LastPieceNotWritten, CopyEnd::Failed},
        {"target taken meanwhile", Ending::TargetTaken, CopyEnd::Failed},
    };
    for (const bool unnamed : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (unnamed ? ", part unnamed" : ", part named"));
            QFile::remove(target);
            const PartSeams seams(unnamed);
            if (c.ending == Ending::LastPieceNotWritten)
                piececopy::setWriteFault([](qint64 offset, qint64) { return offset < 2 * kCopyPiece; });
            CopyStop stop;
            QStringList during;
            CopyWatch watch;
            watch.written = [&](qint64 written) {
                during << filesIn(folder);
                if (c.ending == Ending::Stopped)
                    stop.stop();
                if (c.ending == Ending::TargetTaken && written == kCopyPiece)
                    hostile::write(target, older);
            };
            EXPECT_EQ(copyInPieces(source, target, stop, watch), c.end);

            const bool partSeen = std::any_of(during.begin(), during.end(), [](const QString& name) {
                return name.startsWith(QStringLiteral(".7.jpg.")) && name.endsWith(QStringLiteral(".part"));
            });
            EXPECT_EQ(partSeen, !(unnamed && unnamedThere)) << during.join(QLatin1Char(' ')).toStdString();
            if (c.ending == Ending::Whole) {
                EXPECT_EQ(bytesOf(target), bytes);
                EXPECT_EQ(filesIn(folder), (QStringList{"7.jpg", "source.jpg"}));
            } else if (c.ending == Ending::TargetTaken) {
                EXPECT_EQ(bytesOf(target), older);
                EXPECT_EQ(filesIn(folder), (QStringList{"7.jpg", "source.jpg"}));
            } else {
                EXPECT_EQ(filesIn(folder), QStringList{"source.jpg"});
            }
        }
    }
}

// A name that is a FIFO nobody writes is refused without blocking, and a copy
// of a file opened before its name was swapped for a FIFO reads the file
// opened, never the name again.
TEST(PieceCopy, AFifoIsNeverReadNorWaitedFor)
{
    const QString folder = freshFolder(QStringLiteral("piece-fifo"));
    const QString source = folder + QStringLiteral("/source.jpg");
    const QByteArray bytes = hostile::randomTrailer(static_cast<int>(kCopyPiece + 77));
    ASSERT_TRUE(hostile::write(source, bytes));

    {
        const FifoWatchdog fifo(folder + QStringLiteral("/fifo.jpg"));
        ASSERT_TRUE(fifo.made());
        CopyStop stop;
        EXPECT_EQ(copyInPieces(folder + QStringLiteral("/fifo.jpg"), folder + QStringLiteral("/1.jpg"), stop),
                  CopyEnd::Failed);
        EXPECT_FALSE(fifo.fired()) << "the copy waited in opening the FIFO";
        EXPECT_EQ(platform::RegularFile(folder + QStringLiteral("/fifo.jpg")).refusal(),
                  platform::RegularFile::Refusal::NotRegular);
    }

    const platform::RegularFile opened(source);
    ASSERT_TRUE(opened.isOpen());
    FifoWatchdog fifo(folder + QStringLiteral("/swap.fifo"));
    ASSERT_TRUE(fifo.moveTo(source));  // the name now leads to a FIFO
    CopyStop stop;
    EXPECT_EQ(copyInPieces(opened, folder + QStringLiteral("/2.jpg"), stop), CopyEnd::Copied);
    EXPECT_FALSE(fifo.fired());
    EXPECT_EQ(bytesOf(folder + QStringLiteral("/2.jpg")), bytes);
}
