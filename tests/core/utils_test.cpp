/*
 * Tests for the helpers in core/Utils: GBK-to-UTF-8 conversion, base64 decoding, in-place
 * replacement, machine identity, image scaling and quality choice, and folder size counting. Each
 * test drives its helper through a table of cases or a prepared folder. The image tests share
 * photoLike, whose noisy gradients make JPEG sizes clearly differ by quality. The folder test
 * builds real links and a sparse file in a temporary folder, so counting, non-following and adding
 * to the total are checked on the real file system.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>

#include "core/Utils.h"
#include "support/EncodedPicture.h"

namespace {

// ---------------------------------------------------------------- text

TEST(GbkToUtf8, ConvertsGbkBytesAndPassesAsciiThrough)
{
    struct Case {
        const char* gbkHex;
        const char* utf8Hex;
    };
    // Bytes are given as hex, so the test source holds no GBK bytes; each converted result is
    // owned by the converter.
    const Case cases[] = {
        {"b4edcce2b1be", "e99499e9a298e69cac"},                              // 错题本
        {"6974656d2fb4edcce2b1be2f31", "6974656d2fe99499e9a298e69cac2f31"},  // item/错题本/1
        {"c4eabcb6", "e5b9b4e7baa7"},                                        // 年级
        {"a1a2", "e38081"},                                                  // 、
    };
    for (const Case& c : cases) {
        const QByteArray input = QByteArray::fromHex(c.gbkHex);
        GbkToUtf8 converted(input.constData());
        ASSERT_NE(converted.text(), nullptr);
        EXPECT_TRUE(converted.owned());
        EXPECT_EQ(QByteArray(converted.text()).toHex(), QByteArray(c.utf8Hex)) << c.gbkHex;
    }

    // Pure ASCII is handed back as the caller's own pointer, with nothing owned.
    const char* ascii = "SELECT * FROM detail WHERE id IN (1,2) ";
    GbkToUtf8 same(ascii);
    EXPECT_EQ(same.text(), ascii) << "ASCII text must be the caller's own pointer";
    EXPECT_FALSE(same.owned());

    // Both an empty input and a null input give a null result.
    EXPECT_EQ(GbkToUtf8("").text(), nullptr);
    EXPECT_EQ(GbkToUtf8(nullptr).text(), nullptr);
}

// Decoding stops at the first "=" or at any character outside the standard alphabet, whitespace
// included. A trailing partial group yields its whole bytes: "TW" carries 12 bits and gives one
// byte, "M"; "T" carries 6 bits and gives nothing.
TEST(Base64Decode, StandardAlphabetStopsAtPaddingOrForeignCharacter)
{
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TW", "M"},
        {"T", ""},
        {"", ""},
        {"TWFu TWFu", "Man"},
        {"TWFu\nTWFu", "Man"},
        {"TWFuTWFu", "ManMan"},
        {"TWE=TWFu", "Ma"},
        {"+/+/", "\xfb\xff\xbf"},
        {"-_-_", ""},  // the URL-safe alphabet is not ours
        {"AAAA", std::string(3, '\0')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(base64Decode(c.in), c.out) << "input: " << c.in;

    // Every byte value through the whole alphabet.
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<char>(i);
    // Round trip: Qt's encoder output must decode back to all 256 byte values.
    const std::string encoded = all.toBase64().toStdString();
    EXPECT_EQ(base64Decode(encoded), all.toStdString());
}

TEST(ReplaceAll, ReplacesEveryOccurrenceOnceInPlace)
{
    struct Case {
        std::string text, from, to, expected;
    };
    const Case cases[] = {
        {"a/b/c", "/", "\\", "a\\b\\c"},
        {"aa", "a", "aa", "aaaa"},  // inserted text is not searched again
        {"abc", "", "x", "abc"},    // empty search text: unchanged, no endless loop
        {"item//10000/", "/", "", "item10000"},
        {"abab", "ab", "ba", "baba"},
        {"none", "/", "\\", "none"},
        {"", "/", "\\", ""},
    };
    // Each Case is taken by value because replaceAll changes the text in place, and the check
    // compares addresses to prove that the returned reference is that same string.
    for (Case c : cases) {
        std::string& result = replaceAll(c.text, c.from, c.to);
        EXPECT_EQ(&result, &c.text) << "must return the text itself";
        EXPECT_EQ(c.text, c.expected) << "from '" << c.from << "'";
    }
}

TEST(MachineIdentity, MacAddressFormatOrUntouched)
{
    std::string mac = "unchanged";
    const int rc = getMacAddress(mac);
    // On success the address is uppercase, hyphen-separated, not all zeros, and the same on a
    // second call; on failure the argument keeps its old value.
    if (rc == 0) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^([0-9A-F]{2}-){5}[0-9A-F]{2}$"))
                        .match(QString::fromStdString(mac))
                        .hasMatch())
            << mac;
        EXPECT_NE(mac, "00-00-00-00-00-00");
        std::string again;
        EXPECT_EQ(getMacAddress(again), 0);
        EXPECT_EQ(again, mac) << "the same adapter every time";
    } else {
        EXPECT_EQ(mac, "unchanged");
    }
    EXPECT_EQ(QString::fromStdString(getComputerName()), QSysInfo::machineHostName());
}

// ---------------------------------------------------------------- images

// A photo-like image: smooth gradients with fine noise, so JPEG sizes differ
// clearly between the qualities.
QImage photoLike(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // bounded(64) gives 0..63, so the noise lies in -32..31. It is added to all three
            // channels and clamped to 0..255. The fixed seed makes each encoding the same on every
            // run.
            const int noise = static_cast<int>(random.bounded(64)) - 32;
            const int r = qBound(0, x * 255 / width + noise, 255);
            const int g = qBound(0, y * 255 / height + noise, 255);
            const int b = qBound(0, 128 + noise, 255);
            line[x] = qRgb(r, g, b);
        }
    }
    return image;
}

TEST(CompressImage, ScalesDownToMaxWidthOnly)
{
    struct Case {
        QSize in, out;
    };
    // Only a width above 1024 is scaled, with the aspect kept. Height is never limited. For
    // 3000x2000: 2000*1024/3000 = 682.67, truncated to 682, and 682*3000/2000 = 1023 gives the
    // width.
    const Case cases[] = {
        {{2000, 1000}, {1024, 512}},
        {{800, 600}, {800, 600}},  // never enlarged
        {{1024, 3000}, {1024, 3000}},
        {{4000, 3000}, {1024, 768}},
        // The box height is rounded toward zero first; keeping the aspect
        // ratio inside that box then narrows the width by a pixel.
        {{3000, 2000}, {1023, 682}},
        {{3000, 2}, {1024, 1}},  // a thin strip keeps one row
    };
    for (const Case& c : cases) {
        QImage in(c.in, QImage::Format_RGB32);
        in.fill(Qt::white);
        QImage out;
        compressImage(in, out, 1024, 120);
        EXPECT_EQ(out.size(), c.out) << c.in.width() << "x" << c.in.height();
    }

    QImage out(10, 10, QImage::Format_RGB32);
    // A null input gives a null output, replacing the 10x10 image held before.
    compressImage(QImage(), out, 1024, 120);
    EXPECT_TRUE(out.isNull());
}

TEST(CompressImage, KeepsTheFirstQualityThatFitsElseEighty)
{
    const QImage image = photoLike(1000, 700, 7);
    const QByteArray q100 = testpages::encoded(image, "JPEG", 100), q90 = testpages::encoded(image, "JPEG", 90),
                     q80 = testpages::encoded(image, "JPEG", 80);
    // Each step down in quality must save over 2 KiB, so a limit of one KiB below one quality's
    // size picks the next quality.
    ASSERT_GT(q100.size(), q90.size() + 2048);
    ASSERT_GT(q90.size(), q80.size() + 2048);
    // Sizes in KiB, rounded up: a maxKB equal to kbN is the smallest limit that still fits quality
    // N.
    const int kb100 = (q100.size() + 1023) / 1024, kb90 = (q90.size() + 1023) / 1024, kb80 = (q80.size() + 1023) / 1024;

    struct Case {
        int maxKB;
        const QByteArray* chosen;
    };
    const Case cases[] = {
        {kb100, &q100},  // fits at once
        {kb100 - 1, &q90}, {kb90, &q90}, {kb90 - 1, &q80},
        {kb80, &q80},      {1, &q80},  // still too big at 80: the quality-80 encoding is kept
    };
    for (const Case& c : cases) {
        QImage out;
        compressImage(image, out, 1024, c.maxKB);
        const QImage expected = QImage::fromData(*c.chosen, "JPEG");
        ASSERT_FALSE(out.isNull());
        // Pixels are compared with a decoding of the expected JPEG, which shows which quality was
        // kept.
        EXPECT_TRUE(out == expected) << "maxKB " << c.maxKB;
    }
}

TEST(CompressImage, FileVariantSavesInTheFormatOfTheSuffix)
{
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("原图.bmp"));
    ASSERT_TRUE(photoLike(2000, 1000, 3).save(src));

    for (const char* name : {"original.jpg", "questions.png"}) {
        const QString dst = dir.filePath(QString::fromLatin1(name));
        // The source is scaled from 2000x1000 to 1024x512 and written in the format of the
        // target's suffix, read back by content.
        compressImageFile(src, dst, 1024, 120);
        QImageReader reader(dst);
        EXPECT_EQ(reader.size(), QSize(1024, 512)) << name;
        EXPECT_EQ(reader.format(), QFileInfo(dst).suffix() == "jpg" ? QByteArray("jpeg") : QByteArray("png"));
    }

    const QString none = dir.filePath(QStringLiteral("none.jpg"));
    // A missing source writes no target file at all.
    compressImageFile(dir.filePath(QStringLiteral("missing.bmp")), none, 1024, 120);
    EXPECT_FALSE(QFile::exists(none));
}

// ---------------------------------------------------------------- folders

void writeFile(const QString& path, const QByteArray& content)
{
    // Creates any missing parent folders, then writes the content, replacing an existing file.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Sizes are counted as lengths, so a sparse file counts in full. Hidden files count, links inside
// the tree are not followed, and the result is added to *total.
TEST(GetDirectorySize, SparseHugeFileHiddenFileAndLinkLoop)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("item"));
    writeFile(root + "/a/original.jpg", QByteArray(1000, 'x'));
    writeFile(root + "/a/.hidden", QByteArray(10, 'x'));
    writeFile(root + "/b/c/d/answer.html", QByteArray(7, 'x'));
    writeFile(dir.filePath("outside.bin"), QByteArray(100000, 'x'));

    // 5 GiB that take no disk space.
    const quint64 huge = quint64(5) << 30;
    const QByteArray hugePath = (root + "/b/huge.bin").toUtf8();
    // POSIX ftruncate makes a 5 GiB file without writing data; the size does not fit in 32 bits.
    const int fd = ::open(hugePath.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(huge)), 0);
    ::close(fd);

    // A loop back to the top and a link to a file outside: neither is followed.
    ASSERT_TRUE(QFile::link(root, root + "/b/c/loop"));
    ASSERT_TRUE(QFile::link(dir.filePath("outside.bin"), root + "/a/outside.lnk"));

    // The sum leaves out outside.bin, which is reached only through a link, and the loop back to
    // the top.
    const quint64 expected = 1000 + 10 + 7 + huge;
    uint64_t total = 0;
    getDirectorySize(root.toUtf8().constData(), &total);
    EXPECT_EQ(total, expected);

    // The total is added to, and a folder given through a link counts.
    ASSERT_TRUE(QFile::link(root, dir.filePath("item-link")));
    total = 5;
    getDirectorySize(dir.filePath("item-link").toUtf8().constData(), &total);
    EXPECT_EQ(total, expected + 5);

    // Relative to the working directory, as the summary page passes it.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    total = 0;
    getDirectorySize("item/a", &total);
    QDir::setCurrent(previous);
    EXPECT_EQ(total, 1010u);

    // A missing path and a path to a plain file both leave the total unchanged.
    total = 42;
    getDirectorySize(dir.filePath("missing").toUtf8().constData(), &total);
    getDirectorySize(dir.filePath("outside.bin").toUtf8().constData(), &total);
    EXPECT_EQ(total, 42u);
}

}  // namespace
