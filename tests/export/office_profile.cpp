// The private LibreOffice profile is removed when the series of conversions
// that used it ends, not left for the program's exit.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <mutex>

#include "export/office/Profile.h"
#include "export/office/Session.h"
#include "export/office/Soffice.h"

namespace {

QString currentProfile()
{
    std::lock_guard<std::mutex> lock(office::conversionMutex());
    return office::privateProfile();
}

class OfficeProfile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(office::findSoffice().isEmpty()) << "LibreOffice (soffice) is needed";
        ASSERT_TRUE(dir.isValid());
        text = dir.filePath(QStringLiteral("page.txt"));
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("第一页\n");
    }

    // Files and folders under path.
    static int entriesUnder(const QString& path)
    {
        int count = 0;
        for (const QFileInfo& info :
             QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            ++count;
            if (info.isDir() && !info.isSymLink())
                count += entriesUnder(info.filePath());
        }
        return count;
    }

    QTemporaryDir dir;
    QString text;
    QString err;
};

TEST_F(OfficeProfile, EndingASessionRemovesTheProfileItsOfficeFilled)
{
    QString profile;
    {
        office::Session session;
        ASSERT_TRUE(session.convert({text}, QStringLiteral("pdf"), dir.path(), err)) << err.toStdString();
        ASSERT_TRUE(session.convert({text}, QStringLiteral("pdf"), dir.path(), err)) << err.toStdString();
        profile = currentProfile();
        // What would otherwise be removed, file by file, when the program ends.
        EXPECT_GT(entriesUnder(profile), 20) << profile.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(profile)) << "the profile was left for the exit: " << profile.toStdString();

    // While another session lives, its office keeps the profile.
    {
        office::Session outer;
        ASSERT_TRUE(outer.convert({text}, QStringLiteral("pdf"), dir.path(), err)) << err.toStdString();
        profile = currentProfile();
        {
            office::Session inner;
            ASSERT_TRUE(inner.convert({text}, QStringLiteral("pdf"), dir.path(), err)) << err.toStdString();
        }
        EXPECT_TRUE(QFileInfo(profile).isDir()) << "removed from under a running office";
        ASSERT_TRUE(outer.convert({text}, QStringLiteral("pdf"), dir.path(), err)) << err.toStdString();
        EXPECT_EQ(currentProfile(), profile);
    }
    EXPECT_FALSE(QFileInfo::exists(profile));

    // The next conversion, in a session or not, builds a profile of its own.
    QFile::remove(office::convertedPath(text, QStringLiteral("pdf"), dir.path()));
    ASSERT_TRUE(office::convert({text}, QStringLiteral("pdf"), dir.path(), err)) << err.toStdString();
    EXPECT_GT(QFileInfo(office::convertedPath(text, QStringLiteral("pdf"), dir.path())).size(), 0);
    const QString next = currentProfile();
    EXPECT_NE(next, profile);
    EXPECT_TRUE(QFileInfo(next + QStringLiteral("/user/registrymodifications.xcu")).isFile())
        << "a new profile is prepared as the first one was";
}

}  // namespace
