// The JPEG frame as the walk judges it and as the decode must find it again:
// which frames the walk lets through, when it counts the coefficients a
// decode holds, and that a decode refuses a frame other than its walk's (a
// file rewritten between the two) before it allocates anything of the new
// frame's size.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <cstdio>
#include <iterator>
#include <vector>

#include "platform/JpegCheck.h"
#include "platform/JpegWalk.h"
#include "support/ChildRun.h"
#include "support/HostilePictures.h"
#include "support/JpegScans.h"
#include "support/TestEnv.h"

namespace {

using platform::jpeg::Extent;
using platform::jpeg::Structure;

platform::jpeg::Layout walked(const QByteArray& bytes)
{
    platform::jpeg::Input input(bytes);
    return platform::jpeg::walk(input, Extent::Whole);
}

bool decodes(const QByteArray& bytes, const platform::jpeg::Layout& layout)
{
    platform::jpeg::Input input(bytes);
    platform::jpeg::Decode decode;
    decode.pixels = true;
    QImage image;
    return platform::jpeg::decode(input, layout, decode, &image);
}

// `jpeg` with the first component of its first scan replaced by `id`.
QByteArray firstScanOf(const QByteArray& jpeg, char id)
{
    QByteArray bytes = jpeg;
    const std::vector<int> scans = jpegscans::starts(bytes);
    if (!scans.empty())
        bytes[scans.front() + 5] = id;  // FF DA, length (2), count (1), then the ids
    return bytes;
}

// The frames of two walks are one: size, precision, components, coding.
bool sameFrame(const platform::jpeg::Layout& a, const platform::jpeg::Layout& b)
{
    return a.size == b.size && a.precision == b.precision && a.components == b.components &&
           a.componentIds == b.componentIds && a.sampling == b.sampling && a.coding == b.coding;
}

// Restart markers inside the coded data of every scan, as cameras write.
bool hasRestartsInScans(const QByteArray& jpeg)
{
    const std::vector<int> scans = jpegscans::starts(jpeg);
    if (scans.empty() || !jpeg.contains(QByteArray("\xFF\xDD", 2)))
        return false;
    for (const int sos : scans) {
        const int end = jpegscans::endOf(jpeg, sos);
        if (jpeg.mid(sos, end - sos).indexOf(QByteArray("\xFF\xD0", 2)) < 0)
            return false;
    }
    return true;
}

// What the walk lets through, and whether the decode it allows holds the
// coefficients of the whole picture (counted in its share of the budget).
TEST(JpegFrame, WalkJudgesTheFrame)
{
    const QByteArray perComponent = hostile::jpegScanPerComponent(300, 200, true);
    const QByteArray restarts = hostile::jpegRestarts(300, 200);
    const QByteArray restartsProgressive = hostile::jpegRestarts(300, 200, true);
    ASSERT_TRUE(hasRestartsInScans(restarts));
    ASSERT_TRUE(hasRestartsInScans(restartsProgressive));
    const struct {
        const char* name;
        QByteArray bytes;
        Structure structure;
        bool coefficientsHeld;
    } cases[] = {
        {"baseline: one scan of every component", hostile::jpeg(300, 200), Structure::Whole, false},
        {"4:4:4 baseline", hostile::jpegFullChroma(300, 200), Structure::Whole, false},
        {"restart interval", restarts, Structure::Whole, false},
        {"restart interval, progressive", restartsProgressive, Structure::Whole, true},
        {"progressive", hostile::jpegProgressive(300, 200), Structure::Whole, true},
        {"a scan per component: fewer components than the frame", perComponent, Structure::Whole, true},
        {"components renumbered", hostile::jpegWithComponentIds(perComponent, {7, 8, 9}), Structure::Whole, true},
        // libjpeg takes an id for the first component that has it: one scan
        // would count for all three.
        {"three components of one id", hostile::jpegWithComponentIds(perComponent, {1, 1, 1}), Structure::Unsupported,
         false},
        {"two components of one id", hostile::jpegWithComponentIds(hostile::jpeg(300, 200), {1, 2, 1}),
         Structure::Unsupported, false},
        {"one id, cut after the luma scan",
         hostile::jpegFirstScanOnly(hostile::jpegWithComponentIds(perComponent, {1, 1, 1})), Structure::Unsupported,
         false},
        {"a scan of a component the frame lacks", firstScanOf(perComponent, 5), Structure::Damaged, false},
        {"lossless", hostile::jpegReframed(hostile::jpeg(300, 200), 0xC3, -1), Structure::Unsupported, false},
        {"12-bit", hostile::jpegReframed(hostile::jpeg(300, 200), -1, 12), Structure::Unsupported, false},
        {"arithmetic-coded", hostile::jpegArithmetic(300, 200), Structure::Unsupported, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::jpeg::Layout layout = walked(c.bytes);
        EXPECT_EQ(layout.structure, c.structure);
        // A frame not read is refused by the header check already.
        platform::jpeg::Input header(c.bytes);
        EXPECT_EQ(platform::jpeg::walk(header, Extent::Frame).structure,
                  c.structure == Structure::Unsupported ? Structure::Unsupported : Structure::Whole);
        if (c.structure != Structure::Whole)
            continue;
        EXPECT_EQ(layout.coefficientsHeld, c.coefficientsHeld);
        EXPECT_TRUE(decodes(c.bytes, layout));
        // The share of the budget covers the coefficients when they are held.
        const qint64 coefficients = qint64(300) * 200 * layout.components * 2;
        EXPECT_EQ(platform::jpeg::decodeBytes(layout, platform::jpeg::Decode()) >= coefficients, c.coefficientsHeld);
    }
}

// A decode whose bytes are no longer those its walk judged refuses them
// once libjpeg has read the header, whatever of the frame changed; each
// changed picture reads on its own, with a walk of its own.
TEST(JpegFrame, DecodeRefusesAFrameOtherThanItsWalks)
{
    const QByteArray small = hostile::jpeg(100, 100);
    const QByteArray baseline = hostile::jpeg(300, 200);
    const struct {
        const char* name;
        QByteArray walked;
        QByteArray changed;
        bool changedReads;  // with a walk of its own
    } cases[] = {
        // The walked size kept the decode budget's share and the size limit.
        {"larger: its data is too short", small, hostile::jpegReframed(small, -1, -1, 3000, 400), false},
        {"a row higher, within the last blocks", small, hostile::jpegReframed(small, -1, -1, 100, 101), true},
        {"12-bit", small, hostile::jpegReframed(small, -1, 12), false},
        {"extended sequential", baseline, hostile::jpegReframed(baseline, 0xC1, -1), true},
        {"progressive", baseline, hostile::jpegProgressive(300, 200), true},
        {"components renumbered", baseline, hostile::jpegWithComponentIds(baseline, {4, 5, 6}), true},
        {"4:4:4", baseline, hostile::jpegFullChroma(300, 200), true},
        {"grey", baseline, hostile::jpegGrey(300, 200), true},
        // The same frame, but libjpeg would hold every coefficient.
        {"a scan per component", baseline, hostile::jpegScanPerComponent(300, 200), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::jpeg::Layout layout = walked(c.walked);
        ASSERT_EQ(layout.structure, Structure::Whole);
        EXPECT_TRUE(decodes(c.walked, layout));
        platform::jpeg::Layout stale = layout;
        stale.end = c.changed.size();
        EXPECT_FALSE(decodes(c.changed, stale));
        const platform::jpeg::Layout own = walked(c.changed);
        EXPECT_EQ(own.structure == Structure::Whole && decodes(c.changed, own), c.changedReads);
    }
}

// A file rewritten in place between its walk and its decode (the same open
// file) is refused before the decode allocates anything of the new frame:
// a walked 100 x 100 picture grown to 30000 x 4000 (480 MB of pixels), and a
// walked one-scan picture whose scans became one per component (libjpeg
// would hold the coefficients of the whole picture, which the walk did not
// count). Each in a child of its own, of bounded address space, whose peak
// memory is measured.
TEST(JpegFrame, FileRewrittenAfterItsWalkIsRefusedBeforeItsDecodeAllocates)
{
    if (childrun::sanitized())
        GTEST_SKIP() << "peak memory and address-space limits mean nothing under AddressSanitizer";
    const char* const rows[] = {"larger", "scan-per-component"};
    if (childrun::inChild()) {
        ASSERT_TRUE(childrun::limitAddressSpace(1LL << 30));
        const QString base = childrun::value(QStringLiteral("REWRITTEN_FILE"));
        const QString path = base + QStringLiteral(".jpg");
        QFile changedFile(base + QStringLiteral("-changed.jpg"));
        ASSERT_TRUE(changedFile.open(QIODevice::ReadOnly));
        const QByteArray changed = changedFile.readAll();

        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        platform::jpeg::Input input(&file);
        const platform::jpeg::Layout layout = platform::jpeg::walk(input, Extent::Whole);
        ASSERT_EQ(layout.structure, Structure::Whole);
        {
            QFile writer(path);
            ASSERT_TRUE(writer.open(QIODevice::ReadWrite));
            ASSERT_EQ(writer.write(changed), changed.size());
        }
        const long long before = childrun::peakResidentBytes();
        platform::jpeg::Decode decode;
        decode.pixels = true;
        QImage image;
        EXPECT_FALSE(platform::jpeg::decode(input, layout, decode, &image));
        EXPECT_TRUE(image.isNull());
        const long long grown = childrun::peakResidentBytes() - before;
        std::printf("peak memory grew by %lld KiB\n", grown / 1024);
        EXPECT_LT(grown, 32LL << 20);
        return;
    }
    const QString dir = testenv::appDataRoot() + QStringLiteral("/rewritten");
    const QByteArray small = hostile::jpeg(100, 100);
    const QByteArray oneScan = hostile::jpeg(6000, 6000);
    const QByteArray perComponent = hostile::jpegScanPerComponent(6000, 6000);
    ASSERT_TRUE(sameFrame(walked(oneScan), walked(perComponent)));
    const QByteArray files[][2] = {
        {small, hostile::jpegReframed(small, -1, -1, 30000, 4000)},
        {oneScan, perComponent},
    };
    for (size_t r = 0; r < std::size(rows); ++r) {
        SCOPED_TRACE(rows[r]);
        const QString base = dir + QLatin1Char('/') + QString::fromLatin1(rows[r]);
        ASSERT_TRUE(hostile::write(base + QStringLiteral(".jpg"), files[r][0]));
        ASSERT_TRUE(hostile::write(base + QStringLiteral("-changed.jpg"), files[r][1]));
        childrun::setValue(QStringLiteral("REWRITTEN_FILE"), base);
        QString output;
        EXPECT_EQ(childrun::runThisTest(&output), 0) << output.toStdString();
    }
}

}  // namespace
