// Names from an archive shown to the pupil: the restore's refusal names the
// archive's entry as the characters it holds, in the result box of the real
// program, and showing it reads nothing that the name points to.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTextDocument>

#include <gtest/gtest.h>
#include <zip.h>

#include "BackupFixture.h"
#include "support/FolderHash.h"
#include "tools/backup/Progress.h"
#include "tools/backup/ProgressWindow.h"

namespace {

using namespace backuptest;

// A zip of the given entries, each stored as it is (no compression), so
// that a byte of an entry's data can be changed in the archive's bytes.
void makeStoredZip(const QString& path, const std::vector<std::pair<QByteArray, QByteArray>>& entries)
{
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(za, nullptr);
    for (const auto& entry : entries) {
        zip_source_t* src = zip_source_buffer(za, entry.second.constData(),
                                              static_cast<zip_uint64_t>(entry.second.size()), 0);
        ASSERT_NE(src, nullptr);
        const zip_int64_t index = zip_file_add(za, entry.first.constData(), src, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << zip_strerror(za);
        ASSERT_EQ(zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0), 0);
    }
    ASSERT_EQ(zip_close(za), 0);  // entries' buffers are read here, while they live
}

// The peak resident memory of the running process `pid` (VmHWM), in bytes;
// 0 when it cannot be read (the process has ended).
long long peakResident(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

class HostileNames : public BackupProgram {};

// An entry named "<img src=&#47;dev&#47;zero>" (no "/", no "..": a plain
// name) whose CRC is wrong: the restore is refused, its message names the
// entry as the characters it holds, the result box lays that message out as
// plain text and the backup program stays small. Laid out as rich text, the
// box would read /dev/zero to its end (gigabytes) and hang on a FIFO.
TEST_F(HostileNames, ARefusalNamesTheEntryAsItReadsAndReadsNothing)
{
    const QByteArray name = "<img src=&#47;dev&#47;zero>";
    const QByteArray payload = QByteArray("PAYLOAD-") + randomBytes(4000, 21).toHex();
    const QString path = backups + "/hostile-name.zip";
    makeStoredZip(path, {{"database/Lorvane.db", databaseBytes(4, root + "/good.db")}, {name, payload}});
    {
        QFile zip(path);
        ASSERT_TRUE(zip.open(QIODevice::ReadWrite));
        QByteArray bytes = zip.readAll();
        const int at = bytes.indexOf(payload);
        ASSERT_GE(at, 0);
        bytes[at + 100] = static_cast<char>(bytes[at + 100] ^ 0x01);  // the CRC no longer matches
        ASSERT_TRUE(zip.seek(0));
        ASSERT_EQ(zip.write(bytes), bytes.size());
    }
    setArchive(path);
    const testenv::FolderHashes before = testenv::folderHashes(data);
    const QString log = root + "/boxes.log";

    // Not quiet: the result goes to the box, which the message log has the
    // program build (its text laid out) and log instead of showing.
    QProcess process;
    startProgram(process, "1", {{"LORVANE_BACKUP_QUIET", QString()}, {"LORVANE_MESSAGE_LOG", log}});
    const long long bound = 1LL << 30;
    long long peak = 0;
    QElapsedTimer clock;
    clock.start();
    while (!process.waitForFinished(20)) {
        peak = std::max(peak, peakResident(process.processId()));
        if (peak > bound || clock.elapsed() > 120000) {
            process.kill();
            process.waitForFinished();
            FAIL() << "the backup program took " << (peak >> 20) << " MB or did not end";
        }
    }
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_LT(peak, bound);
    const QString output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    EXPECT_TRUE(output.startsWith(QStringLiteral("还原失败："))) << output.toStdString();
    EXPECT_TRUE(output.contains(QString::fromUtf8(name))) << output.toStdString();

    // The box: the same refusal, with the name as it reads.
    QFile boxes(log);
    ASSERT_TRUE(boxes.open(QIODevice::ReadOnly));
    QString logged = QString::fromUtf8(boxes.readAll());
    ASSERT_TRUE(logged.startsWith(QStringLiteral("提示\t还原失败："))) << logged.toStdString();
    EXPECT_TRUE(logged.remove(QLatin1Char('\n')).contains(QString::fromUtf8(name))) << logged.toStdString();

    EXPECT_TRUE(testenv::hashDifference(before, testenv::folderHashes(data)).isEmpty());
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

// The progress window names the archive the pupil chose as it reads, its
// tip too.
TEST(HostileArchiveName, TheProgressWindowShowsTheNameAsItReads)
{
    const QString name = QStringLiteral("<img src=&#47;dev&#47;zero>.zip");
    Progress progress;
    ProgressWindow window(QStringLiteral("还原"), QStringLiteral("正在还原…"), name, progress);
    const QLabel* shown = nullptr;
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->text() == name)
            shown = label;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->textFormat(), Qt::PlainText);
    QTextDocument tip;
    tip.setHtml(shown->toolTip());
    EXPECT_EQ(tip.toPlainText(), name);
}

}  // namespace
