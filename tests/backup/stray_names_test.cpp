// Files put into the data folder by hand or by another program under names
// the program never makes. The backup judges each name once: what its
// restore or the zip library would refuse is left out and named, readable
// and whole on its line, and the rest is packed and restores byte for byte.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdio>
#include <vector>

#include "BackupFixture.h"
#include "tools/backup/Archive.h"
#include "ui/QMessageBoxBase.h"

namespace {

using namespace backuptest;

// Writes a file whose name is given as bytes (not necessarily UTF-8).
void writeRaw(const QByteArray& path, const QByteArray& bytes)
{
    FILE* file = std::fopen(path.constData(), "wb");
    ASSERT_NE(file, nullptr) << path.constData();
    EXPECT_EQ(std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), file),
              static_cast<size_t>(bytes.size()));
    std::fclose(file);
}

// Names of one piece between "a" and "b": every byte but NUL and '/', and
// characters of more bytes (C1 controls, a joiner, a character beyond the
// BMP, sequences that are no UTF-8: overlong, a surrogate, beyond U+10FFFF,
// cut short), and names the restore's rule refuses.
std::vector<QByteArray> candidateNames()
{
    std::vector<QByteArray> names;
    for (int b = 1; b < 256; ++b) {
        if (b != '/')
            names.push_back(QByteArray("a") + static_cast<char>(b) + "b");
    }
    for (const char* piece : {"\xc2\x80", "\xc2\x9f", "\xe2\x81\xa0", "\xf0\x9f\x98\x80", "\xc0\xaf", "\xed\xa0\x80",
                              "\xf4\x90\x80\x80", "\xe5\xad"})
        names.push_back(QByteArray("a") + piece + "b");
    for (const char* name : {"c:d", "x/../y", "./z", "item//w"})
        names.push_back(name);
    return names;
}

// The judge of names against the zip library and the restore, each run:
// libzip stores a name as UTF-8 unless it holds a control character but
// tab, line feed and carriage return or is no UTF-8, the restore refuses
// what its rule refuses; a name is packable exactly when both take it, and
// every packable name comes back from the restore as it was.
TEST(PackableNames, TheBackupPacksWhatTheZipLibraryStoresAndTheRestoreTakesBack)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString zipPath = scratch.filePath(QStringLiteral("names.zip"));
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(za, nullptr);
    zip_source_t* db = zip_source_buffer(za, "db", 2, 0);
    ASSERT_GE(zip_file_add(za, archive::databaseEntry(), db, ZIP_FL_ENC_UTF_8), 0);
    std::vector<QByteArray> packed;
    for (const QByteArray& name : candidateNames()) {
        SCOPED_TRACE(name.toHex().toStdString());
        zip_source_t* source = zip_source_buffer(za, "x", 1, 0);
        const bool stored = zip_file_add(za, name.constData(), source, ZIP_FL_ENC_UTF_8) >= 0;
        if (!stored) {
            EXPECT_EQ(zip_error_code_zip(zip_get_error(za)), ZIP_ER_INVAL);
            zip_source_free(source);
            zip_error_clear(za);
        }
        const bool restorable = QString::fromUtf8(name).toUtf8() == name &&
                                archive::isSafeEntryName(QString::fromUtf8(name));
        EXPECT_EQ(archive::isPackableName(name), stored && restorable);
        const bool control = name.size() == 3 && static_cast<uchar>(name.at(1)) < 0x20;
        if (control) {
            EXPECT_EQ(stored, name.at(1) == '\t' || name.at(1) == '\n' || name.at(1) == '\r');
        }
        if (stored && !restorable)
            zip_delete(za, static_cast<zip_uint64_t>(zip_name_locate(za, name.constData(), 0)));
        if (stored && restorable)
            packed.push_back(name);
    }
    ASSERT_EQ(zip_close(za), 0);
    EXPECT_GT(packed.size(), 90u);  // printable ASCII, tab, LF, CR, DEL, characters of more bytes

    QString error;
    const QString target = scratch.filePath(QStringLiteral("restored"));
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_TRUE(archive::extractArchive(zipPath, target, error)) << error.toStdString();
    for (const QByteArray& name : packed)
        EXPECT_TRUE(QFile::exists(target + QLatin1Char('/') + QFile::decodeName(name))) << name.toHex().toStdString();
}

class StrayNames : public BackupProgram {
protected:
    // Removes a stray given by its bytes below the data folder, a folder
    // with what it holds.
    void removeStray(const QByteArray& name)
    {
        const QByteArray path = QFile::encodeName(data) + '/' + name;
        std::remove((path + "/x.txt").constData());
        std::remove(path.constData());
    }
};

// Control characters (but tab, line feed and carriage return, which the zip
// library stores), bytes that are no UTF-8 (a GBK name, a stray byte), a
// backslash and a drive letter: left out, named in the order of their bytes
// as the pupil can read them, a folder by its own name; 备份成功, and the rest,
// names of tab and DEL too, restores byte for byte.
TEST_F(StrayNames, NamesNoRestoreCouldTakeBackAreLeftOutAndNamedAndTheRestRestores)
{
    const std::vector<QByteArray> packed = {"item/tab\tname.txt", "item/del\x7f.txt", "item/line\nfeed.txt"};
    const std::vector<QByteArray> strays = {"item/a\x01.txt",    "item/dir\x1f",  "item/photo\xff.jpg",
                                            "item/\xb0\xa1.txt", "item/a\\b.txt", "c:d"};
    const auto removeAll = qScopeGuard([&] {
        for (const QByteArray& name : strays)
            removeStray(name);
        for (const QByteArray& name : packed)
            removeStray(name);
    });
    for (const QByteArray& name : packed)
        writeRaw(QFile::encodeName(data) + '/' + name, "kept: " + name);
    const auto notebook = snapshot(data);
    for (const QByteArray& folder : {QByteArray("item/dir\x1f"), QByteArray("c:d")}) {
        ASSERT_TRUE(QDir().mkpath(data + '/' + QFile::decodeName(folder)));
        writeRaw(QFile::encodeName(data) + '/' + folder + "/x.txt", "another program's");
    }
    for (const QByteArray& name : strays) {
        if (!name.endsWith("\x1f") && name != "c:d")
            writeRaw(QFile::encodeName(data) + '/' + name, "by hand");
    }

    setArchive(backups + "/strays.zip");
    const Outcome saved = runProgram("0");
    ASSERT_EQ(saved.exitCode, 0) << saved.output.toStdString();
    EXPECT_EQ(saved.output.toStdString(),
              QStringLiteral("备份成功。以下文件没有放进备份：\n"
                             "c:d\n"
                             "item/a\\x01.txt\n"
                             "item/a\\b.txt\n"
                             "item/dir\\x1f\n"
                             "item/photo\\xff.jpg\n"
                             "item/\\xb0\\xa1.txt\n"
                             "它们不是错题本的文件，名称无法还原；如需保留，请把它们改名或另存到别处。")
                  .toStdString());

    makeDatabase(data + "/database/Lorvane.db", 4, "later work");
    const Outcome restored = runProgram("1");
    ASSERT_EQ(restored.exitCode, 0) << restored.output.toStdString();
    EXPECT_EQ(restored.output, QStringLiteral("还原成功"));
    EXPECT_TRUE(snapshot(data) == notebook) << "the notebook did not come back byte for byte";
}

// However many strays there are, the box names ten, each cut to its start
// and its end, and counts the rest.
TEST_F(StrayNames, ManyLongStrayNamesAreCountedAndCut)
{
    const QString folder = data + "/item/10000/6f1c-aa";
    const auto removeStrays = qScopeGuard([&] {
        for (const QString& name : QDir(folder).entryList({QStringLiteral("*\\*")}, QDir::Files))
            QFile::remove(folder + "/" + name);
    });
    for (int i = 0; i < 12; ++i)
        writeFile(folder +
                      QStringLiteral("/%1\\%2").arg(QString(200, QLatin1Char('x'))).arg(i, 2, 10, QLatin1Char('0')),
                  "x");
    setArchive(backups + "/many.zip");
    const Outcome saved = runProgram("0");
    ASSERT_EQ(saved.exitCode, 0) << saved.output.toStdString();
    QString shown;
    for (int i = 0; i < 10; ++i)
        shown += QStringLiteral("item/10000/6f1c-…%1\\%2\n")
                     .arg(QString(28, QLatin1Char('x')))
                     .arg(i, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(saved.output.toStdString(),
              QStringLiteral("备份成功。以下文件没有放进备份：\n%1…… 等 12 个\n"
                             "它们不是错题本的文件，名称无法还原；如需保留，请把它们改名或另存到别处。")
                  .arg(shown)
                  .toStdString());
}

// The message box breaks lines wider than it is: each name, however long
// and whatever its characters, is cut to fit, and shows whole on a line of
// its own.
TEST(LeftOutNames, EachNameShowsWholeOnALineOfTheBox)
{
    const QByteArray folder = "item/10000/0f8c2d2e-5b7a-4c1e-9d3f-2a6b8c0e4f17/";
    const QByteArray gbk = QByteArray("\xb4\xed\xcc\xe2\xd5\xfb\xc0\xed").repeated(10) + ".txt";
    const std::vector<QByteArray> names = {
        folder + "a\x01.txt",
        folder + gbk,
        folder + QStringLiteral("数学错题整理第一册").repeated(6).toUtf8() + "\x02.txt",
        folder + QByteArray("Mathematics Worksheet ").repeated(6) + "\x03.pdf",
        QByteArray("documents/") + QStringLiteral("第1张").toUtf8() + "\x04.png",
    };
    archive::LeftOut leftOut;
    std::vector<QString> shown;
    for (const QByteArray& name : names) {
        leftOut.add(name);
        shown.push_back(archive::shownName(name, archive::LeftOut::kNameColumns));
    }
    EXPECT_EQ(shown[0].toStdString(), "item/10000/0f8c2…c1e-9d3f-2a6b8c0e4f17/a\\x01.txt");
    EXPECT_EQ(shown[1].toStdString(), "item/10000/0f8c2…\\xcc\\xe2\\xd5\\xfb\\xc0\\xed.txt");
    EXPECT_EQ(shown[4].toStdString(), QStringLiteral("documents/第1张\\x04.png").toStdString());

    QMessageBoxBase box(nullptr, QStringLiteral("提示"), QStringLiteral("备份成功。") + leftOut.text(),
                        QMessageBoxBase::Information);
    const QLabel* text = nullptr;
    for (const QLabel* label : box.findChildren<QLabel*>()) {
        if (label->text().contains(QStringLiteral("没有放进备份")))
            text = label;
    }
    ASSERT_NE(text, nullptr);
    const QStringList lines = text->text().split(QLatin1Char('\n'));
    for (const QString& name : shown)
        EXPECT_TRUE(lines.contains(name)) << name.toStdString() << "\n" << text->text().toStdString();
}

}  // namespace
