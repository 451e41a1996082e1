// A copy in pieces leaves its target whole or absent: never a part file,
// never a changed file that was there before.

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>

#include "capture/sources/PieceCopy.h"
#include "support/HostilePictures.h"
#include "support/TestEnv.h"

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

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
        std::atomic<bool> stop{c.stopFirst};
        qint64 reported = 0;
        const CopyEnd end = copyInPieces(c.sourceThere ? source : folder + QStringLiteral("/missing.jpg"), target, stop,
                                         [&](qint64 written) { reported = written; });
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

    std::atomic<bool> stop{false};
    QStringList duringCopy;
    const CopyEnd end = copyInPieces(source, folder + QStringLiteral("/9.jpg"), stop, [&](qint64) {
        removeLeftoverParts(folder);
        duringCopy = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    });
    EXPECT_EQ(end, CopyEnd::Copied);
    EXPECT_TRUE(duringCopy.contains(QStringLiteral(".7.jpg.Ab12Cd.part")))  // a copy was running: none went
        << duringCopy.join(QLatin1Char(' ')).toStdString();

    removeLeftoverParts(folder);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{".hidden", "6.jpg", "9.jpg", "notes.part"}));
}
