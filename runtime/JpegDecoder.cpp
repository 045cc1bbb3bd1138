#include "runtime/JpegDecoder.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <optional>
#include <vector>

#include "runtime/JpegScanPrices.h"
#include "runtime/PixelBuffer.h"

namespace rt {
namespace {

uint16_t Read16(const unsigned char* p, bool littleEndian) {
    return littleEndian ? uint16_t(p[0] | p[1] << 8) : uint16_t(p[0] << 8 | p[1]);
}
uint32_t Read32(const unsigned char* p, bool littleEndian) {
    return littleEndian ? uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24)
                        : uint32_t(uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]);
}

// The orientation tag of the first directory of an EXIF block, 0 when absent.
int TiffOrientation(const unsigned char* tiff, size_t size) {
    if (size < 8) return 0;
    const bool le = tiff[0] == 'I' && tiff[1] == 'I';
    if (!le && !(tiff[0] == 'M' && tiff[1] == 'M')) return 0;
    if (Read16(tiff + 2, le) != 42) return 0;
    const uint32_t directory = Read32(tiff + 4, le);
    if (directory > size - 2) return 0;
    const unsigned entries = Read16(tiff + directory, le);
    for (unsigned i = 0; i < entries; ++i) {
        const size_t at = size_t(directory) + 2 + size_t(i) * 12;
        if (at + 12 > size) return 0;
        if (Read16(tiff + at, le) == 0x0112 && Read16(tiff + at + 2, le) == 3) {
            const int value = Read16(tiff + at + 8, le);
            return value >= 1 && value <= 8 ? value : 0;
        }
    }
    return 0;
}

// Whether the frame header (the first SOFn marker) names a kind of JPEG that
// libjpeg-turbo decodes: 8-bit baseline, extended or progressive. Headers cut
// short are left to the decoder to call damaged.
bool SupportedFrame(const unsigned char* data, size_t size) {
    size_t at = 2;
    while (at + 4 <= size) {
        if (data[at] != 0xFF) return true;
        const unsigned char marker = data[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return true;
        const size_t length = size_t(data[at + 2]) << 8 | data[at + 3];
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            const bool known = marker == 0xC0 || marker == 0xC1 || marker == 0xC2 || marker == 0xC9 || marker == 0xCA;
            return known && (at + 4 >= size || data[at + 4] == 8);
        }
        if (length < 2) return true;
        at += 2 + length;
    }
    return true;
}

// ---- reading the file as the decoder asks ----

constexpr size_t kChunkBytes = 64 * 1024;

struct Source {
    jpeg_source_mgr manager{};
    QIODevice* file = nullptr;
    std::vector<JOCTET> buffer = std::vector<JOCTET>(kChunkBytes);
    int64_t read = 0;     // bytes handed to the decoder so far, or passed over
    int64_t skipped = 0;  // of those, the markers passed over unread (comments and the like)
    int64_t limit = 0;    // never more than this
    bool ended = false;  // the file ended, or the limit was reached
};

Source& SourceOf(j_decompress_ptr cinfo) { return *reinterpret_cast<Source*>(cinfo->src); }

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr cinfo) {
    Source& source = SourceOf(cinfo);
    qint64 got = 0;
    if (!source.ended) {
        const qint64 wanted = std::min<qint64>(qint64(kChunkBytes), source.limit - source.read);
        got = wanted > 0 ? source.file->read(reinterpret_cast<char*>(source.buffer.data()), wanted) : 0;
    }
    if (got <= 0) {
        // A file cut short: as libjpeg's own sources do, end it here with a warning.
        if (!source.ended) WARNMS(cinfo, JWRN_JPEG_EOF);
        source.ended = true;
        source.buffer[0] = 0xFF;
        source.buffer[1] = JPEG_EOI;
        got = 2;
    } else {
        source.read += got;
    }
    source.manager.next_input_byte = source.buffer.data();
    source.manager.bytes_in_buffer = size_t(got);
    return TRUE;
}

// Skipped data (markers we do not keep) is passed over without reading it.
void SkipInput(j_decompress_ptr cinfo, long bytes) {
    if (bytes <= 0) return;
    Source& source = SourceOf(cinfo);
    source.skipped += bytes;
    if (size_t(bytes) <= source.manager.bytes_in_buffer) {
        source.manager.next_input_byte += bytes;
        source.manager.bytes_in_buffer -= size_t(bytes);
        return;
    }
    const int64_t beyond = bytes - int64_t(source.manager.bytes_in_buffer);
    source.manager.bytes_in_buffer = 0;
    if (source.ended) return;
    if (beyond > source.limit - source.read || !source.file->seek(source.file->pos() + beyond)) {
        source.read = source.limit;
    } else {
        source.read += beyond;
    }
}

// ---- errors, warnings and the scan budget ----

struct Failure {
    jpeg_error_mgr manager{};
    jmp_buf jump{};
    JpegDecoding::Outcome outcome = JpegDecoding::Damaged;
};

Failure& FailureOf(j_common_ptr cinfo) { return *reinterpret_cast<Failure*>(cinfo->err); }

bool Unsupported(int code) {
    return code == JERR_BAD_PRECISION || code == JERR_SOF_UNSUPPORTED || code == JERR_NOT_COMPILED ||
           code == JERR_ARITH_NOTIMPL || code == JERR_CONVERSION_NOTIMPL || code == JERR_CCIR601_NOTIMPL;
}

void ErrorExit(j_common_ptr cinfo) {
    Failure& failure = FailureOf(cinfo);
    if (failure.outcome == JpegDecoding::Damaged && Unsupported(cinfo->err->msg_code))
        failure.outcome = JpegDecoding::NotSupported;
    std::longjmp(failure.jump, 1);
}

// Warnings (data cut short, stray bytes, a scan out of order) are allowed: the
// decoder still writes every row, and we check that it did.
void EmitMessage(j_common_ptr cinfo, int level) {
    if (level < 0) cinfo->err->num_warnings++;
}
void OutputMessage(j_common_ptr) {}

// What scans may cost. Each scan makes the decoder visit every block of its
// components, however few bytes it has: an end-of-band run over the whole
// picture is a hundred bytes, and arithmetic coding decides a whole band of
// zeros for next to nothing. Each scan is charged its price (JpegScanPrices.h)
// row by row as it is read. A file may spend a fixed budget and, beyond it,
// 100 units for every byte of its scans read so far (200 when arithmetic-coded,
// whose real photos take about 190 ns a byte here against Huffman's 70; skipped
// markers such as comments earn nothing), but never more than the ceiling: a real photo carries data in proportion to
// its scans and stays far below, while floods of cheap scans are refused
// before they have cost about a second. The ceiling is higher for the largest
// pictures, whose usual progression (libjpeg's) costs more at these prices:
// such a photo still loads, and a file of that size and data costs no more.
constexpr int64_t kScanBudget = 600'000'000;
constexpr int64_t kScanUnitsPerByte = 100;
constexpr int64_t kArithmeticScanUnitsPerByte = 200;
constexpr int64_t kScanCeiling = 900'000'000;

struct Monitor {
    jpeg_progress_mgr manager{};
    std::stop_token stop;
    int lastScan = 0;
    int64_t spent = 0;        // the scans before this one, and this one's rows so far
    int64_t scanPrice = 0;    // this scan's whole price
    int64_t scanCharged = 0;  // of which charged so far
    int64_t ceiling = kScanCeiling;
    std::array<bool, MAX_COMPONENTS> decoded{};  // components a sequential scan has given pixels
};

// A sequential file's first scan of each component costs what decoding its
// pixels does, bounded by the size cap; only scans beyond those are charged.
int64_t ScanCost(j_decompress_ptr cinfo, Monitor& monitor) {
    int64_t blocks = 0;
    for (int i = 0; i < cinfo->comps_in_scan; ++i) {
        const jpeg_component_info* c = cinfo->cur_comp_info[i];
        if (!cinfo->progressive_mode && c->component_index < int(monitor.decoded.size()) &&
            !monitor.decoded[size_t(c->component_index)]) {
            monitor.decoded[size_t(c->component_index)] = true;
            continue;
        }
        blocks += int64_t(c->width_in_blocks) * c->height_in_blocks;
    }
    const ScanShape shape{bool(cinfo->arith_code), bool(cinfo->progressive_mode), cinfo->Ss, cinfo->Se, cinfo->Ah};
    return blocks * UnitsPerBlock(shape);
}

// What libjpeg's usual progression costs for this picture: per component its
// two DC scans, a first scan of the AC band and two refinements of it.
int64_t UsualProgressionCost(const jpeg_decompress_struct& cinfo) {
    const bool arithmetic = cinfo.arith_code;
    const int64_t perBlock = UnitsPerBlock({arithmetic, true, 0, 0, 0}) + UnitsPerBlock({arithmetic, true, 0, 0, 1}) +
                             UnitsPerBlock({arithmetic, true, 1, 63, 0}) + 2 * UnitsPerBlock({arithmetic, true, 1, 63, 1});
    int64_t blocks = 0;
    for (int i = 0; i < cinfo.num_components; ++i)
        blocks += int64_t(cinfo.comp_info[i].width_in_blocks) * cinfo.comp_info[i].height_in_blocks;
    return blocks * perBlock;
}

[[noreturn]] void Refuse(j_common_ptr cinfo, JpegDecoding::Outcome outcome) {
    Failure& failure = FailureOf(cinfo);
    failure.outcome = outcome;
    std::longjmp(failure.jump, 1);
}

// Called between scans and every row or so of blocks, while scans are read and
// while rows come out.
void Progress(j_common_ptr common) {
    auto cinfo = reinterpret_cast<j_decompress_ptr>(common);
    auto& monitor = *reinterpret_cast<Monitor*>(cinfo->progress);
    if (monitor.stop.stop_requested()) Refuse(common, JpegDecoding::Stopped);
    if (cinfo->comps_in_scan <= 0) return;
    if (cinfo->input_scan_number != monitor.lastScan) {
        // The scan before is over: the rest of its price.
        monitor.spent += monitor.scanPrice - monitor.scanCharged;
        monitor.lastScan = cinfo->input_scan_number;
        monitor.scanPrice = ScanCost(cinfo, monitor);
        monitor.scanCharged = 0;
        if (cinfo->input_scan_number > kMaxJpegScans) Refuse(common, JpegDecoding::TooManyScans);
    }
    const int64_t rows = std::max<int64_t>(cinfo->total_iMCU_rows, 1);
    const int64_t charged = monitor.scanPrice * std::min<int64_t>(cinfo->input_iMCU_row, rows) / rows;
    monitor.spent += charged - monitor.scanCharged;
    monitor.scanCharged = charged;
    const Source& source = SourceOf(cinfo);
    const int64_t perByte = cinfo->arith_code ? kArithmeticScanUnitsPerByte : kScanUnitsPerByte;
    const int64_t allowed = std::min(kScanBudget + perByte * (source.read - source.skipped), monitor.ceiling);
    if (monitor.spent > allowed) Refuse(common, JpegDecoding::TooManyScans);
}

// ---- the decode ----

struct Decoder {
    jpeg_decompress_struct cinfo{};
    Failure failure;
    Source source;
    Monitor monitor;
    int64_t headerEnd = 0;  // bytes of the file up to the first scan's data
    bool created = false;
    ~Decoder() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

// The bytes of coefficients a decode keeps for a file of several scans: the
// whole picture's, per component, in blocks of 64 coefficients of 2 bytes.
int64_t CoefficientBytes(const jpeg_decompress_struct& cinfo) {
    if (!jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&cinfo))) return 0;
    int64_t bytes = 0;
    for (int i = 0; i < cinfo.num_components; ++i) {
        const jpeg_component_info& c = cinfo.comp_info[i];
        const int64_t across = (int64_t(c.width_in_blocks) + c.h_samp_factor - 1) / c.h_samp_factor * c.h_samp_factor;
        const int64_t down = (int64_t(c.height_in_blocks) + c.v_samp_factor - 1) / c.v_samp_factor * c.v_samp_factor;
        bytes += across * down * DCTSIZE2 * int64_t(sizeof(JCOEF));
    }
    return bytes;
}

// A progressive file is read whole before any row comes out. Cut short so early
// that it holds almost nothing (under a byte per 64 blocks), it would cost its
// coefficients and a full decode to show a grey picture: refused as damaged.
bool AlmostNothing(const Decoder& d, int64_t fileBytes) {
    int64_t blocks = 0;
    for (int i = 0; i < d.cinfo.num_components; ++i)
        blocks += int64_t(d.cinfo.comp_info[i].width_in_blocks) * d.cinfo.comp_info[i].height_in_blocks;
    return (fileBytes - d.headerEnd) * 64 < blocks;
}

// Reads the header; false (with failure.outcome) when the file is refused.
bool ReadHeader(Decoder& d) {
    if (setjmp(d.failure.jump)) return false;
    jpeg_create_decompress(&d.cinfo);
    d.created = true;
    d.cinfo.src = &d.source.manager;
    jpeg_save_markers(&d.cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&d.cinfo, TRUE);
    return true;
}

// Inks (four bytes a pixel, C M Y K) to RGB32 in place. Stored inverted, each
// byte is how much light its ink lets through: red is what cyan and black leave.
void InksToRgb(uchar* row, JDIMENSION width, bool inverted) {
    auto* pixel = reinterpret_cast<uint32_t*>(row);
    for (JDIMENSION x = 0; x < width; ++x, row += 4) {
        unsigned c = row[0], m = row[1], y = row[2], k = row[3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        const auto light = [k](unsigned ink) { return (ink * k + 127) / 255; };
        pixel[x] = 0xFF000000u | light(c) << 16 | light(m) << 8 | light(y);
    }
}

// Decodes every row into pixels; false (with failure.outcome) when any row could
// not be written. A helper maps image's pages ahead of the rows (ahead, started
// here once the rows come if it has not started yet).
bool ReadRows(Decoder& d, const QImage& image, std::optional<PagesAheadOfWriter>& ahead, uchar* pixels,
              qsizetype bytesPerLine) {
    if (setjmp(d.failure.jump)) return false;
    d.cinfo.progress = &d.monitor.manager;
    jpeg_start_decompress(&d.cinfo);
    if (jpeg_has_multiple_scans(&d.cinfo) && d.source.ended && AlmostNothing(d, d.source.read)) return false;
    if (!ahead) ahead.emplace(image);
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        JSAMPROW rows[16];
        const JDIMENSION first = d.cinfo.output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(16, d.cinfo.output_height - first);
        for (JDIMENSION i = 0; i < count; ++i) rows[i] = pixels + qsizetype(first + i) * bytesPerLine;
        ahead->RowsWritten(int(first));
        const JDIMENSION got = jpeg_read_scanlines(&d.cinfo, rows, count);
        if (got == 0) return false;
        if (d.cinfo.out_color_space == JCS_CMYK)
            for (JDIMENSION i = 0; i < got; ++i) InksToRgb(rows[i], d.cinfo.output_width, d.cinfo.saw_Adobe_marker);
    }
    // The output pass calls the monitor only between calls; the last rows end it.
    if (d.monitor.stop.stop_requested()) {
        d.failure.outcome = JpegDecoding::Stopped;
        return false;
    }
    // Not jpeg_finish_decompress: it would read on to the end marker, through any tail.
    return true;
}

int OrientationOf(const jpeg_decompress_struct& cinfo) {
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1 || m->data_length < 6 || std::memcmp(m->data, "Exif\0\0", 6) != 0) continue;
        if (const int orientation = TiffOrientation(m->data + 6, m->data_length - 6)) return orientation;
    }
    return 1;
}

// Turns the picture upright as Qt's reader does with auto-transform. Mirrors and
// the half turn happen in place; the other four need one more buffer, the
// turned picture, and the first is released as soon as it is written.
QImage Upright(QImage image, int orientation) {
    const int w = image.width(), h = image.height();
    const auto row = [&](QImage& im, int y) { return reinterpret_cast<uint32_t*>(im.scanLine(y)); };
    switch (orientation) {
    case 2:
        for (int y = 0; y < h; ++y) std::reverse(row(image, y), row(image, y) + w);
        return image;
    case 3:
        for (int y = 0; y < h / 2; ++y) {
            std::swap_ranges(row(image, y), row(image, y) + w, row(image, h - 1 - y));
            std::reverse(row(image, y), row(image, y) + w);
            std::reverse(row(image, h - 1 - y), row(image, h - 1 - y) + w);
        }
        if (h % 2) std::reverse(row(image, h / 2), row(image, h / 2) + w);
        return image;
    case 4:
        for (int y = 0; y < h / 2; ++y) std::swap_ranges(row(image, y), row(image, y) + w, row(image, h - 1 - y));
        return image;
    case 5:
    case 6:
    case 7:
    case 8: break;
    default: return image;
    }
    QImage turned = NewPixelBuffer(h, w);
    if (turned.isNull()) return QImage();
    // Output (X, Y) comes from input (sx(Y), sy(X)), in tiles that stay in the cache.
    const bool flipX = orientation == 7 || orientation == 8;  // sx = w - 1 - Y
    const bool flipY = orientation == 6 || orientation == 7;  // sy = h - 1 - X
    const auto* source = reinterpret_cast<const uint32_t*>(image.constBits());
    const qsizetype sourceStride = image.bytesPerLine() / 4;
    constexpr int kTile = 64;
    for (int y0 = 0; y0 < w; y0 += kTile)
        for (int x0 = 0; x0 < h; x0 += kTile)
            for (int Y = y0; Y < std::min(y0 + kTile, w); ++Y) {
                uint32_t* out = row(turned, Y);
                const int sx = flipX ? w - 1 - Y : Y;
                for (int X = x0; X < std::min(x0 + kTile, h); ++X) {
                    const int sy = flipY ? h - 1 - X : X;
                    out[X] = source[qsizetype(sy) * sourceStride + sx];
                }
            }
    return turned;
}

}  // namespace

JpegDecoding DecodeJpeg(QIODevice& file, const JpegLimits& limits) {
    JpegDecoding result;
    // A JPEG starts with a start marker and another marker; anything else is for Qt's reader.
    const QByteArray start = file.peek(3);
    if (start.size() < 3 || uchar(start[0]) != 0xFF || uchar(start[1]) != 0xD8 || uchar(start[2]) != 0xFF) return result;
    {
        const QByteArray head = file.peek(64 * 1024);
        if (!SupportedFrame(reinterpret_cast<const unsigned char*>(head.constData()), size_t(head.size()))) {
            result.outcome = JpegDecoding::NotSupported;
            return result;
        }
    }

    Decoder d;
    d.cinfo.err = jpeg_std_error(&d.failure.manager);
    d.failure.manager.error_exit = ErrorExit;
    d.failure.manager.emit_message = EmitMessage;
    d.failure.manager.output_message = OutputMessage;
    d.source.file = &file;
    d.source.manager.init_source = InitSource;
    d.source.manager.fill_input_buffer = FillInput;
    d.source.manager.skip_input_data = SkipInput;
    d.source.manager.resync_to_restart = jpeg_resync_to_restart;
    d.source.manager.term_source = TermSource;
    d.monitor.manager.progress_monitor = Progress;
    d.monitor.stop = limits.stop;
    // Until the size is known: the markers up to the frame header.
    d.source.limit = 16 * 1024 * 1024;
    if (!ReadHeader(d)) {
        result.outcome = d.failure.outcome;
        return result;
    }
    d.headerEnd = d.source.read - int64_t(d.source.manager.bytes_in_buffer);
    d.monitor.ceiling = std::max(kScanCeiling, UsualProgressionCost(d.cinfo));
    const int width = int(d.cinfo.image_width), height = int(d.cinfo.image_height);
    result.size = QSize(width, height);
    if (width <= 0 || height <= 0) {
        result.outcome = JpegDecoding::Damaged;
        return result;
    }
    if (int64_t(width) * height > limits.maxPixels) {
        result.outcome = JpegDecoding::TooLarge;
        return result;
    }
    // Inks come out as four bytes a pixel, turned into RGB in place row by row.
    const bool inks = d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK;
    d.cinfo.out_color_space = inks ? JCS_CMYK : Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    d.cinfo.dct_method = JDCT_ISLOW;
    // Compressed data is never larger than the raw pixels; whatever follows them is not read.
    d.source.limit = std::max(d.source.limit, int64_t(width) * height * 4 + 1024 * 1024);

    // Known from the file's size already, before the coefficients are taken.
    if (jpeg_has_multiple_scans(&d.cinfo) && !file.isSequential() && AlmostNothing(d, file.size())) {
        result.outcome = JpegDecoding::Damaged;
        return result;
    }
    const int orientation = OrientationOf(d.cinfo);
    const int64_t pictureBytes = int64_t(width) * height * 4;
    result.bytesNeeded = pictureBytes + CoefficientBytes(d.cinfo) + (orientation >= 5 ? pictureBytes : 0);
    if (limits.takeMemory && !limits.takeMemory(result.bytesNeeded)) {
        result.outcome = JpegDecoding::OutOfMemory;
        return result;
    }

    QImage image = NewPixelBuffer(width, height);  // the decode writes every pixel
    if (image.isNull()) {
        result.outcome = JpegDecoding::OutOfMemory;
        return result;
    }
    {
        // The pages of a file of one scan are needed as soon as the decode starts,
        // and its helper starts with the buffer. A file of several scans is read
        // whole before its first row, and may still be refused then: its helper
        // waits for the rows, so that a refused file costs none of its buffer.
        std::optional<PagesAheadOfWriter> ahead;
        if (!jpeg_has_multiple_scans(&d.cinfo)) ahead.emplace(image);
        if (!ReadRows(d, image, ahead, image.bits(), image.bytesPerLine())) {
            result.outcome = d.failure.outcome;
            return result;
        }
    }
    image = Upright(std::move(image), orientation);
    if (image.isNull()) {
        result.outcome = JpegDecoding::OutOfMemory;
        return result;
    }
    result.outcome = JpegDecoding::Decoded;
    result.image = std::move(image);
    return result;
}

}  // namespace rt
