/*
 * Builds the bytes of pictures for tests of picture reading: sizes declared far beyond the data,
 * cut or padded files, and rarely used encodings. PNGs are assembled chunk by chunk, with their
 * own CRC and a zlib stream. BMP, ICO and SVG are assembled by writing their headers. JPEGs come
 * from Qt's writer or straight from libjpeg, with chosen scan scripts, sampling, arithmetic coding
 * or restart intervals. Existing JPEGs are also patched in their frame header or scan headers, or
 * get an extra APP1 segment. Most pixels come from detailed(), and a failure mostly yields an
 * empty array or the input unchanged.
 */
#include "support/HostilePictures.h"
#include "support/EncodedPicture.h"
#include "support/JpegScans.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

// Fixtures beyond Qt's writers: libjpeg for CMYK, zlib for pictures written
// row by row.
#include <jpeglib.h>
#include <zlib.h>

namespace hostile {

namespace {

// PNG chunk lengths and IHDR fields take four bytes each, most significant first.
void appendBigEndian(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// The CRC-32 of PNG chunks (ISO 3309, as zlib's crc32).
quint32 crc32Of(const QByteArray& bytes)
{
    // Bitwise, with the reflected polynomial: 0u - (crc & 1) is all ones when the low bit is set
    // and zero otherwise, so the polynomial is XORed in only then.
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// The length counts only `data`, while the CRC covers the type and the data. IEND thus becomes 00
// 00 00 00, "IEND" and the CRC of those four letters.
void appendChunk(QByteArray& out, const char* type, const QByteArray& data)
{
    appendBigEndian(out, static_cast<quint32>(data.size()));
    QByteArray body(type, 4);
    body.append(data);
    out.append(body);
    appendBigEndian(out, crc32Of(body));
}

// White, with bars 3 wide every 7 columns, each a third of the height plus one tall. For i = 14
// and height 100, the bar starts at row 82 with red 518 % 256 = 6. max(1, height) keeps a zero
// height from dividing by zero.
QImage detailed(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int i = 0; i < width; i += 7)
        painter.fillRect(i, (i * 13) % std::max(1, height), 3, height / 3 + 1, QColor((i * 37) % 256, 80, 160));
    painter.end();
    return image;
}

}  // namespace

QByteArray pngDeclaring(int width, int height)
{
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBigEndian(header, static_cast<quint32>(width));
    appendBigEndian(header, static_cast<quint32>(height));
    header.append(char(8));  // bit depth
    header.append(char(2));  // RGB
    // Compression, filter and interlace methods, all 0.
    header.append(char(0));
    header.append(char(0));
    header.append(char(0));
    appendChunk(out, "IHDR", header);
    // One row of filter byte 0 and zeros would take width * 3 + 1 bytes; a
    // short run of zeros is enough to start the decoder.
    const QByteArray row(64, '\0');
    // The declared width x height needs far more than these 64 bytes, so a decoder runs out of
    // data.
    appendChunk(out, "IDAT", qCompress(row).mid(4));  // qCompress prefixes the length
    appendChunk(out, "IEND", QByteArray());
    return out;
}

// A genuine 16 x 16 JPEG whose frame header claims the given size; sizes above 65535 wrap (100000
// becomes 34464).
QByteArray jpegDeclaring(int width, int height)
{
    return jpegReframed(jpeg(16, 16), -1, -1, width, height);
}

QByteArray png(int width, int height)
{
    return testpages::encoded(detailed(width, height), "PNG");
}

QByteArray jpeg(int width, int height)
{
    return testpages::encoded(detailed(width, height), "JPEG");
}

// A `keep` beyond the size returns all the bytes.
QByteArray cut(const QByteArray& bytes, int keep)
{
    return bytes.left(keep);
}

bool write(const QString& path, const QByteArray& bytes)
{
    // Parent folders are made first; true only when every byte was written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace hostile

namespace hostile {

namespace {

// The lowest `bytes` bytes of `value`, least significant first, as BMP and ICO fields need.
void appendLittle(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Deflates `rows` rows of `row` (filter byte included) into one zlib stream.
QByteArray deflatedRows(const QByteArray& row, int rows)
{
    // The stream is fed one row at a time, so a picture of many megabytes needs only one row in
    // memory; level 1 is the fastest deflate.
    z_stream stream{};
    deflateInit(&stream, 1);
    QByteArray out;
    std::vector<unsigned char> chunk(1 << 16);
    for (int y = 0; y < rows; ++y) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        stream.avail_in = static_cast<uInt>(row.size());
        // Z_FINISH only with the last row, so all the rows form one stream that ends once.
        const int flush = y + 1 == rows ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = chunk.data();
            stream.avail_out = static_cast<uInt>(chunk.size());
            deflate(&stream, flush);
            out.append(reinterpret_cast<const char*>(chunk.data()), static_cast<int>(chunk.size() - stream.avail_out));
        } while (stream.avail_out == 0 || (flush == Z_FINISH && stream.avail_in > 0));
    }
    deflateEnd(&stream);
    return out;
}

}  // namespace

QByteArray jpegProgressive(int width, int height)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setProgressiveScanWrite(true);
    writer.write(detailed(width, height));
    return bytes;
}

QByteArray jpegCutWithEnd(const QByteArray& jpeg, int keepPercent)
{
    // Keeps keepPercent of the bytes, then an end marker: 10000 bytes at 40 give 4000 + 2.
    return jpeg.left(jpeg.size() * keepPercent / 100) + QByteArray("\xFF\xD9", 2);
}

namespace {

const QByteArray kEndOfImage("\xFF\xD9", 2);

using Configure = std::function<void(jpeg_compress_struct&)>;
using FillRow = std::function<void(int y, JSAMPLE* row)>;

// libjpeg's encoder over `width` x `height` pixels of `components` in
// `space`, each row filled by `fill`, its parameters set by `configure`
// after the defaults.
QByteArray libjpegEncodeRows(int width, int height, int components, J_COLOR_SPACE space, const Configure& configure,
                             const FillRow& fill)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The standard error manager handles libjpeg errors, so no error is returned to this code.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows `out` itself; it is copied and freed with std::free below.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = space;
    // jpeg_set_defaults reads in_color_space, so it comes after it, and `configure` comes last so
    // its settings win over the defaults.
    jpeg_set_defaults(&info);
    configure(info);
    jpeg_start_compress(&info, TRUE);
    // One row of width x components samples is reused; jpeg_write_scanlines advances
    // next_scanline.
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * static_cast<size_t>(components));
    while (info.next_scanline < info.image_height) {
        fill(static_cast<int>(info.next_scanline), row.data());
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray bytes(reinterpret_cast<const char*>(out), static_cast<int>(size));
    std::free(out);
    return bytes;
}

// libjpeg's encoder over `image` (Format_RGB888 or Format_Grayscale8).
QByteArray libjpegEncode(const QImage& image, const Configure& configure)
{
    // Any format other than Grayscale8 is copied as three bytes a pixel, so callers pass RGB888 as
    // detailed() gives.
    const bool grey = image.format() == QImage::Format_Grayscale8;
    const int components = grey ? 1 : 3;
    const size_t rowBytes = static_cast<size_t>(image.width()) * static_cast<size_t>(components);
    return libjpegEncodeRows(image.width(), image.height(), components, grey ? JCS_GRAYSCALE : JCS_RGB, configure,
                             [&](int y, JSAMPLE* row) { std::memcpy(row, image.constScanLine(y), rowBytes); });
}

// A negative component puts all three into one interleaved scan. Ss..Se is the spectral band, so
// scanOf(-1, 0, 0) is the DC of all and scanOf(1, 1, 63) every AC band of component 1. Ah and Al
// stay 0.
jpeg_scan_info scanOf(int component, int ss, int se)
{
    jpeg_scan_info scan{};
    scan.comps_in_scan = component < 0 ? 3 : 1;
    for (int c = 0; c < scan.comps_in_scan; ++c)
        scan.component_index[c] = component < 0 ? c : component;
    scan.Ss = ss;
    scan.Se = se;
    return scan;
}

}  // namespace

QByteArray jpegCmyk(int width, int height, bool progressive)
{
    // Four samples a pixel: C changes along x, M along y, Y and K stay fixed.
    return libjpegEncodeRows(
        width, height, 4, JCS_CMYK,
        [progressive](jpeg_compress_struct& info) {
            if (progressive)
                jpeg_simple_progression(&info);
        },
        [width](int y, JSAMPLE* row) {
            for (int x = 0; x < width; ++x) {
                row[static_cast<size_t>(x) * 4] = static_cast<JSAMPLE>((x * 7) % 256);
                row[static_cast<size_t>(x) * 4 + 1] = static_cast<JSAMPLE>(y % 256);
                row[static_cast<size_t>(x) * 4 + 2] = 40;
                row[static_cast<size_t>(x) * 4 + 3] = 10;
            }
        });
}

QByteArray jpegFirstScanOnly(const QByteArray& jpeg)
{
    const std::vector<int> starts = jpegscans::starts(jpeg);
    // Everything up to the end of the first scan, then an end marker; with no scan found the input
    // comes back as is.
    return starts.empty() ? jpeg : jpeg.left(jpegscans::endOf(jpeg, starts.front())) + kEndOfImage;
}

QByteArray jpegGrey(int width, int height, bool progressive)
{
    return libjpegEncode(detailed(width, height).convertToFormat(QImage::Format_Grayscale8),
                         [progressive](jpeg_compress_struct& info) {
                             if (progressive)
                                 jpeg_simple_progression(&info);
                         });
}

QByteArray jpegArithmetic(int width, int height)
{
    // Arithmetic coding instead of Huffman tables.
    return libjpegEncode(detailed(width, height), [](jpeg_compress_struct& info) { info.arith_code = TRUE; });
}

namespace {

// Every component sampled 1 x 1 (after jpeg_set_defaults: 2 x 2 for luma).
void sampleFully(jpeg_compress_struct& info)
{
    for (int c = 0; c < info.num_components; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
}

// The offset of the first frame header SOF0..SOF2 (FF C0..C2, then length
// (2), precision (1), height (2), width (2), count (1) and per component its
// id, sampling and table); -1 when there is none.
int frameHeaderAt(const QByteArray& bytes)
{
    // i + 10 < size keeps every byte read later inside the array, from the marker through the
    // first component id.
    for (int i = 0; i + 10 < bytes.size(); ++i) {
        const auto marker = static_cast<unsigned char>(bytes.at(i + 1));
        // C0, C1 and C2 are the baseline, extended and progressive frames; the first one found is
        // used.
        if (static_cast<unsigned char>(bytes.at(i)) == 0xFF && marker >= 0xC0 && marker <= 0xC2)
            return i;
    }
    return -1;
}

// `jpeg` with a segment of `marker` holding `body` after its start marker.
QByteArray withSegment(const QByteArray& jpeg, char marker, const QByteArray& body)
{
    // The length counts its own two bytes but not the marker: a body of 100 gives 00 66.
    QByteArray segment("\xFF", 1);
    segment.append(marker);
    segment.append(static_cast<char>((body.size() + 2) >> 8));
    segment.append(static_cast<char>((body.size() + 2) & 0xFF));
    // Placed right after the start-of-image marker, ahead of every other segment.
    return jpeg.left(2) + segment + body + jpeg.mid(2);
}

}  // namespace

QByteArray jpegScanPerComponent(int width, int height, bool fullChroma)
{
    // Static because libjpeg keeps the scan_info pointer until compression ends; three scans, one
    // per component, each over the full band 0..63.
    static const jpeg_scan_info scans[3] = {scanOf(0, 0, 63), scanOf(1, 0, 63), scanOf(2, 0, 63)};
    return libjpegEncode(detailed(width, height), [fullChroma](jpeg_compress_struct& info) {
        info.scan_info = scans;
        info.num_scans = 3;
        if (fullChroma)
            sampleFully(info);
    });
}

QByteArray jpegFullChroma(int width, int height)
{
    return libjpegEncode(detailed(width, height), sampleFully);
}

QByteArray jpegRestarts(int width, int height, bool progressive)
{
    return libjpegEncode(detailed(width, height), [progressive](jpeg_compress_struct& info) {
        // A restart marker after every 4 MCUs.
        info.restart_interval = 4;
        if (progressive)
            jpeg_simple_progression(&info);
    });
}

// A negative argument leaves that field alone. From the marker, at + 1 holds the code, at + 4 the
// precision, and at + 5 and at + 7 the 16-bit height and width.
QByteArray jpegReframed(const QByteArray& jpeg, int marker, int precision, int width, int height)
{
    QByteArray bytes = jpeg;
    const int at = frameHeaderAt(bytes);
    if (at < 0)
        return bytes;
    if (marker >= 0)
        bytes[at + 1] = static_cast<char>(marker);
    if (precision >= 0)
        bytes[at + 4] = static_cast<char>(precision);
    if (height >= 0)
        qToBigEndian(static_cast<quint16>(height), bytes.data() + at + 5);
    if (width >= 0)
        qToBigEndian(static_cast<quint16>(width), bytes.data() + at + 7);
    return bytes;
}

QByteArray jpegWithComponentIds(const QByteArray& jpeg, const std::vector<int>& ids)
{
    QByteArray bytes = jpeg;
    const int at = frameHeaderAt(bytes);
    if (at < 0)
        return bytes;
    // Capped by ids.size(): extra ids are ignored, and components beyond the list keep their ids.
    const int count = std::min<int>(static_cast<unsigned char>(bytes.at(at + 9)), static_cast<int>(ids.size()));
    std::vector<char> old;
    for (int c = 0; c < count; ++c) {
        // The old ids are kept in frame order so the scan selectors can be mapped by position.
        old.push_back(bytes.at(at + 10 + 3 * c));
        bytes[at + 10 + 3 * c] = static_cast<char>(ids[static_cast<size_t>(c)]);
    }
    // Scan headers: FF DA, length (2), count (1), then per component its id
    // and tables.
    for (const int sos : jpegscans::starts(bytes)) {
        const int inScan = static_cast<unsigned char>(bytes.at(sos + 4));
        for (int s = 0; s < inScan; ++s) {
            // A selector is replaced by the new id at the same index as its old id; selectors
            // naming no frame component stay.
            const auto found = std::find(old.begin(), old.end(), bytes.at(sos + 5 + 2 * s));
            if (found != old.end())
                bytes[sos + 5 + 2 * s] = static_cast<char>(ids[static_cast<size_t>(found - old.begin())]);
        }
    }
    return bytes;
}

QByteArray jpegWithXmp(const QByteArray& jpeg)
{
    // The XMP namespace identifier with its terminating zero byte (29 bytes), then the packet.
    const QByteArray xmp = QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) +
                           "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                           "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
                           "xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmp:CreatorTool='Editor'/></rdf:RDF></x:xmpmeta>";
    // E1 is the APP1 marker.
    return withSegment(jpeg, '\xE1', xmp);
}

QByteArray jpegScans(int width, int height, int scans)
{
    // The DC of all components, then every AC band of each component in
    // full (its last bit at once): a band sent again meets the precision it
    // already has, which libjpeg does not warn of.
    static const jpeg_scan_info script[4] = {scanOf(-1, 0, 0), scanOf(0, 1, 63), scanOf(1, 1, 63), scanOf(2, 1, 63)};
    // Static for the same reason as scans above; an empty array when libjpeg did not make exactly
    // four scans or fewer than four are asked for.
    const QByteArray base = libjpegEncode(detailed(width, height), [](jpeg_compress_struct& info) {
        info.scan_info = script;
        info.num_scans = 4;
    });
    // The first AC scan, with the Huffman table before it, sent again.
    if (jpegscans::starts(base).size() != 4 || scans < 4)
        return QByteArray();
    return jpegscans::repeated(base, 1, scans);
}

QByteArray jpegZeroSpectral(int width, int height)
{
    // No settings beyond the defaults, so one baseline scan is expected.
    QByteArray bytes = libjpegEncode(detailed(width, height), [](jpeg_compress_struct&) {});
    const std::vector<int> starts = jpegscans::starts(bytes);
    if (starts.size() != 1)
        return QByteArray();
    // Marker, length (2), count (1), two bytes a component, Ss, Se, Ah/Al.
    const int sos = starts.front();
    const int count = static_cast<unsigned char>(bytes.at(sos + 4));
    // With 3 components Ss sits at sos + 11, and Se, set here, at sos + 12.
    bytes[sos + 5 + 2 * count + 1] = '\0';  // Se: 63 becomes 0
    return bytes;
}

QByteArray jpegWithOrientation(const QByteArray& jpeg, int orientation)
{
    // "Exif\0\0", a big-endian TIFF header, one directory of one entry: the
    // orientation tag (0x0112), a SHORT (3), one value; no next directory.
    QByteArray exif("Exif\0\0MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01", 24);
    // The SHORT is written high byte first, so only values 0..255 can be given.
    exif.append(static_cast<char>(0));
    exif.append(static_cast<char>(orientation));
    exif.append(QByteArray(6, '\0'));  // the value's padding, then no next directory
    return withSegment(jpeg, '\xE1', exif);
}

QByteArray randomTrailer(int length)
{
    // A fixed seed gives the same trailer on every run.
    QRandomGenerator random(29);
    QByteArray bytes(length, '\0');
    for (int i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(random.bounded(256));
    // Every 4093 bytes a marker pair, FF DA and FF D9 by turns (offset 0 DA, 4093 D9, 8186 DA); i
    // + 4 < length keeps both bytes inside.
    for (int i = 0; i + 4 < length; i += 4093) {
        bytes[i] = '\xFF';
        bytes[i + 1] = (i / 4093) % 2 == 0 ? '\xDA' : '\xD9';
    }
    return bytes;
}

QByteArray png16(int width, int height)
{
    // Converted to a 16-bit-per-channel format before encoding.
    return testpages::encoded(detailed(width, height).convertToFormat(QImage::Format_RGBA64), "PNG");
}

QByteArray plainPng(int width, int height, bool sixteenBit)
{
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBigEndian(header, static_cast<quint32>(width));
    appendBigEndian(header, static_cast<quint32>(height));
    header.append(char(sixteenBit ? 16 : 8));
    header.append(char(2));  // RGB
    header.append(QByteArray(3, '\0'));
    appendChunk(out, "IHDR", header);
    // Filter byte 0, then a light grey row.
    QByteArray row(1 + width * 3 * (sixteenBit ? 2 : 1), '\xC0');
    row[0] = '\0';
    appendChunk(out, "IDAT", deflatedRows(row, height));
    appendChunk(out, "IEND", QByteArray());
    return out;
}

QByteArray bmp(int width, int height)
{
    return testpages::encoded(detailed(width, height), "BMP");
}

QByteArray bmpTopDown(int width, int height)
{
    // The height field sits at byte 22 of the info header Qt writes, after the 14-byte file
    // header, the header size (4) and the width (4). Height 10 becomes F6 FF FF FF.
    QByteArray bytes = bmp(width, height);
    // Rows stored top-down: the same rows, the height negative.
    const auto negative = static_cast<quint32>(-height);
    for (int i = 0; i < 4; ++i)
        bytes[22 + i] = static_cast<char>((negative >> (8 * i)) & 0xFF);
    return bytes;
}

QByteArray bmpRle8(int width, int height)
{
    QByteArray pixels;
    for (int y = 0; y < height; ++y) {
        // Runs of at most 50 pixels as count and palette index; width 120 gives runs of 50, 50 and
        // 20, and the index moves with block and row.
        for (int x = 0; x < width; x += 50) {
            const int run = std::min(50, width - x);
            pixels.append(static_cast<char>(run));
            pixels.append(static_cast<char>((x / 50 + y) % 4));
        }
        pixels.append(QByteArray("\0\0", 2));  // end of line
    }
    pixels.append(QByteArray("\0\1", 2));  // end of bitmap
    // 14-byte file header, 40-byte info header and four 4-byte palette entries: pixels start at
    // 70.
    const quint32 offset = 14 + 40 + 4 * 4;
    QByteArray out("BM");
    appendLittle(out, offset + static_cast<quint32>(pixels.size()), 4);
    appendLittle(out, 0, 4);
    appendLittle(out, offset, 4);
    appendLittle(out, 40, 4);
    appendLittle(out, static_cast<quint32>(width), 4);
    // A positive height stores the rows bottom-up.
    appendLittle(out, static_cast<quint32>(height), 4);
    appendLittle(out, 1, 2);  // planes
    appendLittle(out, 8, 2);  // bits per pixel
    appendLittle(out, 1, 4);  // RLE8
    appendLittle(out, static_cast<quint32>(pixels.size()), 4);
    appendLittle(out, 2835, 4);
    appendLittle(out, 2835, 4);
    appendLittle(out, 4, 4);  // colours used
    appendLittle(out, 0, 4);
    const quint32 palette[4] = {0x00FFFFFF, 0x00000000, 0x00FF0000, 0x000000FF};
    for (const quint32 colour : palette)
        appendLittle(out, colour, 4);
    return out + pixels;
}

// Offset 22 is the 6-byte directory header plus one 16-byte entry, so `inner` follows straight
// after.
QByteArray icoHolding(const QByteArray& inner)
{
    QByteArray out;
    appendLittle(out, 0, 2);
    appendLittle(out, 1, 2);                // icon
    appendLittle(out, 1, 2);                // one entry
    out.append(QByteArray("\0\0\0\0", 4));  // 256 x 256 (0 means 256), no palette
    appendLittle(out, 1, 2);                // planes
    appendLittle(out, 32, 2);               // bits per pixel
    appendLittle(out, static_cast<quint32>(inner.size()), 4);
    appendLittle(out, 22, 4);  // offset of the picture
    return out + inner;
}

QByteArray svgShowing(const QByteArray& inner)
{
    // `inner` goes in as base64 with a PNG media type, whatever its real format.
    return QByteArray("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                      "width='100' height='100'><image width='100' height='100' xlink:href='data:image/png;base64,") +
           inner.toBase64() + QByteArray("'/></svg>\n");
}

QByteArray gif()
{
    // A 1 x 1 GIF89a of one black pixel.
    static const unsigned char bytes[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                                          0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x2C, 0x00, 0x00, 0x00, 0x00,
                                          0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

QByteArray encoded(int width, int height, const char* format)
{
    // detailed() in any format name Qt can write; empty when it cannot.
    return testpages::encoded(detailed(width, height), format);
}

}  // namespace hostile
