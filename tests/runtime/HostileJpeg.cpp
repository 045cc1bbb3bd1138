/*
 * Builds JPEG files in memory in two ways. MakeProgressive writes every marker and entropy-coded
 * bit itself, through Segment, ScanHeader and Bits, while the other builders drive libjpeg through
 * Compressor, which owns the library's state and its output buffer. MakeCrafted hands libjpeg
 * coefficients and then splices comments and copies of the last scan into the finished bytes;
 * EncodeInks and EncodePhoto feed it pixel rows. Settings must be complete before compression
 * starts, and the bytes are taken only after it finishes.
 */
#include "HostileJpeg.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace hostile {
namespace {

// Packs codes into bytes, highest bit first. A partly filled byte stays here until Flush, so each
// run of entropy-coded data must end with one before the next marker is appended.
class Bits {
public:
    explicit Bits(QByteArray& out) : out_(out) {}
    // Only the low `length` bits of the code are used. A length of 0 writes nothing, which
    // EndOfBandRun relies on for a run of one block.
    void Put(uint32_t code, int length) {
        for (int i = length - 1; i >= 0; --i) {
            byte_ = uint8_t(byte_ << 1 | ((code >> i) & 1));
            if (++count_ == 8) Emit();
        }
    }
    // Pads the last byte with ones, as the standard asks.
    void Flush() {
        while (count_ != 0) Put(1, 1);
    }

private:
    void Emit() {
        out_.append(char(byte_));
        // Without the zero byte a decoder would read FF and the byte after it as a marker.
        if (byte_ == 0xFF) out_.append('\0');  // stuffing
        byte_ = 0, count_ = 0;
    }
    QByteArray& out_;
    uint8_t byte_ = 0;
    int count_ = 0;
};

void Segment(QByteArray& out, uint8_t marker, const QByteArray& body) {
    out.append(char(0xFF)).append(char(marker));
    // The length counts its own two bytes but not the marker, so the 65-byte quantisation table is
    // stored as 67. It has 16 bits, which limits a body to 65,533 bytes.
    const int length = int(body.size()) + 2;
    out.append(char(length >> 8)).append(char(length & 0xFF));
    out.append(body);
}

// Scan header: components (ids 1..), table 0 for both, Ss, Se, Ah, Al.
void ScanHeader(QByteArray& out, int firstComponent, int count, int ss, int se, int ah, int al) {
    QByteArray sos;
    sos.append(char(count));
    for (int c = 0; c < count; ++c) sos.append(char(firstComponent + c)).append(char(0x00));
    // Ah and Al share one byte: a refinement with Ah 1 and Al 0 is stored as 0x10.
    sos.append(char(ss)).append(char(se)).append(char(ah << 4 | al));
    Segment(out, 0xDA, sos);
}

// An end-of-band run over all blocks: EOBr codes (table: symbol r<<4, code r
// in 4 bits) each followed by r bits of the run length's rest.
void EndOfBandRun(QByteArray& out, int64_t blocks) {
    Bits bits(out);
    while (blocks > 0) {
        // r becomes the largest power of two that fits, at most 14, so one code covers up to
        // 32,767 blocks. Five blocks give r = 2: the code 2 in four bits, then 5 - 4 = 1 in two
        // bits. The default picture's 1,874,161 blocks take 57 full runs and one of 6,442, about
        // 131 bytes.
        int r = 14;
        while (r > 0 && (int64_t(1) << r) > blocks) --r;
        const int64_t run = std::min<int64_t>(blocks, (int64_t(1) << (r + 1)) - 1);
        bits.Put(uint32_t(r), 4);
        bits.Put(uint32_t(run - (int64_t(1) << r)), r);
        blocks -= run;
    }
    bits.Flush();
}

}  // namespace

QByteArray MakeProgressive(const Progressive& p) {
    QByteArray out("\xFF\xD8", 2);
    QByteArray dqt(65, char(1));
    dqt[0] = 0;
    Segment(out, 0xDB, dqt);
    QByteArray sof;
    sof.append(char(8));
    sof.append(char(p.height >> 8)).append(char(p.height & 0xFF));
    sof.append(char(p.width >> 8)).append(char(p.width & 0xFF));
    sof.append(char(p.components));
    // 0x11 means one-by-one sampling, so every component has the same number of blocks.
    for (int c = 0; c < p.components; ++c) sof.append(char(c + 1)).append(char(0x11)).append(char(0));
    Segment(out, 0xC2, sof);
    // DC table 0: one code, "0", for category 0 (no change).
    QByteArray dcTable(17, '\0');
    dcTable[0] = 0x00;
    dcTable[1] = 1;
    dcTable.append('\0');
    Segment(out, 0xC4, dcTable);
    // AC table 0: EOB0..EOB14, 4 bits each.
    QByteArray acTable(17, '\0');
    acTable[0] = 0x10;
    // A code of all ones is reserved in JPEG, so four bits leave room for exactly these 15 codes.
    // Being handed out in order, each code equals its r.
    acTable[4] = 15;
    for (int r = 0; r <= 14; ++r) acTable.append(char(r << 4));
    Segment(out, 0xC4, acTable);

    // Partial blocks at the edges count as whole ones: a side of 10,952 gives 1,369 blocks.
    const int64_t blocks = int64_t((p.width + 7) / 8) * ((p.height + 7) / 8);
    if (p.dcScan) {
        ScanHeader(out, 1, p.components, 0, 0, 0, 0);
        // The file stops here whatever the other fields ask for: no AC scans and no end marker.
        if (!p.dcData) return out;
        Bits bits(out);
        for (int64_t b = 0; b < blocks * p.components; ++b) bits.Put(0, 1);
        bits.Flush();
    }
    // AC scans get one component each because progressive JPEG doesn't allow them to be
    // interleaved.
    for (int c = 1; c <= p.components; ++c) {
        for (int s = 0; s < p.firstScans; ++s) {
            ScanHeader(out, c, 1, 1, 63, 0, p.refineScans > 0 ? 1 : 0);
            EndOfBandRun(out, blocks);
        }
        for (int s = 0; s < p.refineScans; ++s) {
            ScanHeader(out, c, 1, 1, 63, 1, 0);
            // No coefficient has become nonzero, so a refinement has no correction bits to carry
            // and the same run serves as its data.
            EndOfBandRun(out, blocks);
        }
    }
    if (p.endMarker) out.append("\xFF\xD9", 2);
    return out;
}

namespace {

// libjpeg requires that error_exit never return, and its default ends the process. Throwing lets
// the test report the message instead.
[[noreturn]] void Abort(j_common_ptr cinfo) {
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    throw std::runtime_error(message);
}

// libjpeg keeps pointers to `errors`, `out`, `outSize` and the script inside this object, so it
// must stay in place while in use; that is why copying is deleted.
struct Compressor {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    std::vector<jpeg_scan_info> script;

    Compressor() {
        // The error handler has to be in place first, as jpeg_create_compress already reports
        // through it.
        cinfo.err = jpeg_std_error(&errors);
        errors.error_exit = Abort;
        jpeg_create_compress(&cinfo);
        jpeg_mem_dest(&cinfo, &out, &outSize);
    }
    ~Compressor() {
        jpeg_destroy_compress(&cinfo);
        std::free(out);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    // Size, colours, no subsampling, quantisation by one, the coding chosen.
    void Setup(int width, int height, Colours colours, bool arithmetic, const std::vector<Scan>& scans) {
        // Both tables are indexed by Colours and must follow its order. Ycck takes CMYK pixels in
        // and has libjpeg convert them.
        static const J_COLOR_SPACE kIn[] = {JCS_GRAYSCALE, JCS_RGB, JCS_CMYK, JCS_CMYK};
        static const J_COLOR_SPACE kStored[] = {JCS_GRAYSCALE, JCS_YCbCr, JCS_CMYK, JCS_YCCK};
        cinfo.image_width = JDIMENSION(width);
        cinfo.image_height = JDIMENSION(height);
        cinfo.input_components = colours == Colours::Grey ? 1 : colours == Colours::YCbCr ? 3 : 4;
        cinfo.in_color_space = kIn[int(colours)];
        jpeg_set_defaults(&cinfo);
        jpeg_set_colorspace(&cinfo, kStored[int(colours)]);
        jpeg_set_quality(&cinfo, 100, TRUE);
        // jpeg_set_colorspace sets the sampling factors again, halving the chroma for YCbCr, so
        // they are forced to one only after it.
        for (int i = 0; i < cinfo.num_components; ++i) cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
        cinfo.arith_code = arithmetic ? TRUE : FALSE;
        cinfo.dct_method = JDCT_ISLOW;
        if (!scans.empty()) {
            for (const Scan& s : scans) {
                jpeg_scan_info info{};
                info.comps_in_scan = s.count;
                for (int c = 0; c < s.count; ++c) info.component_index[c] = s.first + c;
                info.Ss = s.ss, info.Se = s.se, info.Ah = s.ah, info.Al = s.al;
                script.push_back(info);
            }
            // The pointer is taken once the script is complete, since push_back may move its
            // storage. With no scans given, libjpeg keeps its single sequential scan.
            cinfo.scan_info = script.data();
            cinfo.num_scans = int(script.size());
        }
    }

    QByteArray Bytes() const { return QByteArray(reinterpret_cast<const char*>(out), qsizetype(outSize)); }
};

// Where the segment starting with marker begins, the last one in the file.
qsizetype LastMarker(const QByteArray& jpeg, uint8_t marker) {
    // Stuffing keeps this pair out of entropy-coded data.
    const char m[2] = {char(0xFF), char(marker)};
    return jpeg.lastIndexOf(QByteArray(m, 2));
}

QByteArray Comments(int64_t bytes) {
    QByteArray out;
    const QByteArray filler(65533, 'x');
    while (bytes > 0) {
        // A segment costs its body plus four bytes, and the total may pass the request slightly:
        // 100,000 bytes become segments of 65,537 and 34,467, together 100,004.
        const int body = int(std::min<int64_t>(bytes, filler.size()));
        out.append(char(0xFF)).append(char(0xFE));
        out.append(char((body + 2) >> 8)).append(char((body + 2) & 0xFF));
        out.append(filler.constData(), body);
        bytes -= body + 4;
    }
    return out;
}

}  // namespace

std::vector<Scan> RefineBand(int components, int ss, int se) {
    std::vector<Scan> scans;
    scans.push_back({0, components, 0, 0, 0, 0});
    scans.push_back({0, 1, ss, se, 0, 1});
    scans.push_back({0, 1, ss, se, 1, 0});
    return scans;
}

QByteArray MakeCrafted(const Crafted& c) {
    Compressor z;
    z.Setup(c.width, c.height, c.colours, c.arithmetic, c.scans);
    std::vector<jvirt_barray_ptr> arrays(size_t(z.cinfo.num_components));
    for (int i = 0; i < z.cinfo.num_components; ++i) {
        jpeg_component_info& comp = z.cinfo.comp_info[i];
        comp.width_in_blocks = JDIMENSION((c.width + 7) / 8);
        comp.height_in_blocks = JDIMENSION((c.height + 7) / 8);
        // Arrays are requested for all components, then realized together, and only then accessed.
        // TRUE asks for zeroed memory, so DC stays zero and Blocks::Empty needs no writing.
        arrays[size_t(i)] = (*z.cinfo.mem->request_virt_barray)(reinterpret_cast<j_common_ptr>(&z.cinfo), JPOOL_IMAGE,
                                                                 TRUE, comp.width_in_blocks, comp.height_in_blocks, 1);
    }
    (*z.cinfo.mem->realize_virt_arrays)(reinterpret_cast<j_common_ptr>(&z.cinfo));
    // Even values, so that a refinement by one bit adds nothing and repeats alike.
    if (c.blocks != Blocks::Empty) {
        for (int i = 0; i < z.cinfo.num_components; ++i) {
            const jpeg_component_info& comp = z.cinfo.comp_info[i];
            for (JDIMENSION y = 0; y < comp.height_in_blocks; ++y) {
                JBLOCKARRAY row = (*z.cinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&z.cinfo),
                                                                      arrays[size_t(i)], y, 1, TRUE);
                for (JDIMENSION x = 0; x < comp.width_in_blocks; ++x) {
                    if (c.blocks == Blocks::Last)
                        row[0][x][63] = 2;
                    else
                        for (int k = 1; k < 64; ++k) row[0][x][k] = 2;
                }
            }
        }
    }
    jpeg_write_coefficients(&z.cinfo, arrays.data());
    // jpeg_write_coefficients only sets up the work; the arrays are read and encoded here, so they
    // must live until this call ends.
    jpeg_finish_compress(&z.cinfo);
    QByteArray jpeg = z.Bytes();
    if (c.repeatLast > 0 || c.commentBytes > 0) {
        const qsizetype lastScan = LastMarker(jpeg, 0xDA);
        const qsizetype end = LastMarker(jpeg, 0xD9);
        // The copy runs from the scan header up to the end marker. Tables written before that
        // header are left out, as they remain in force for the copies.
        const QByteArray scan = jpeg.mid(lastScan, end - lastScan);
        QByteArray copies = Comments(c.commentBytes);
        copies.reserve(copies.size() + scan.size() * c.repeatLast);
        for (int i = 0; i < c.repeatLast; ++i) copies.append(scan);
        jpeg.insert(end, copies);
    }
    return jpeg;
}

QByteArray EncodeInks(int width, int height, const std::vector<uint8_t>& cmyk, Colours stored, bool adobeMarker) {
    Compressor z;
    z.Setup(width, height, stored, false, {});
    // This comes after Setup because choosing the colour space sets the marker flag itself.
    z.cinfo.write_Adobe_marker = adobeMarker ? TRUE : FALSE;
    jpeg_start_compress(&z.cinfo, TRUE);
    while (z.cinfo.next_scanline < z.cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(cmyk.data() + size_t(z.cinfo.next_scanline) * size_t(width) * 4);
        jpeg_write_scanlines(&z.cinfo, &row, 1);
    }
    jpeg_finish_compress(&z.cinfo);
    return z.Bytes();
}

QByteArray EncodePhoto(int width, int height, bool arithmetic) {
    Compressor z;
    z.cinfo.image_width = JDIMENSION(width);
    z.cinfo.image_height = JDIMENSION(height);
    z.cinfo.input_components = 3;
    z.cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&z.cinfo);
    jpeg_set_quality(&z.cinfo, 90, TRUE);
    z.cinfo.arith_code = arithmetic ? TRUE : FALSE;
    jpeg_simple_progression(&z.cinfo);
    jpeg_start_compress(&z.cinfo, TRUE);
    std::vector<unsigned char> row(size_t(width) * 3);
    // A fixed seed makes every run produce the same picture. It must not be zero, since this
    // xorshift would then stay at zero.
    uint32_t noise = 2463534242u;
    while (z.cinfo.next_scanline < z.cinfo.image_height) {
        const int y = int(z.cinfo.next_scanline);
        for (int x = 0; x < width; ++x) {
            noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
            // Grain lies between -12 and 11 and wave within 40 either way, so red and green can
            // pass 255 and need the clamp, while blue stays between 76 and 179.
            const int grain = int(noise % 24) - 12;
            const int wave = int(40 * std::sin(x * 0.01) * std::cos(y * 0.013));
            row[size_t(x) * 3 + 0] = uint8_t(std::clamp(x * 200 / width + wave + grain + 20, 0, 255));
            row[size_t(x) * 3 + 1] = uint8_t(std::clamp(y * 200 / height - wave + grain + 30, 0, 255));
            row[size_t(x) * 3 + 2] = uint8_t(std::clamp(128 + wave + grain, 0, 255));
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&z.cinfo, rows, 1);
    }
    jpeg_finish_compress(&z.cinfo);
    return z.Bytes();
}

}  // namespace hostile
