#include "HostileJpeg.h"

#include <cstdint>

namespace hostile {
namespace {

class Bits {
public:
    explicit Bits(QByteArray& out) : out_(out) {}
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
        if (byte_ == 0xFF) out_.append('\0');  // stuffing
        byte_ = 0, count_ = 0;
    }
    QByteArray& out_;
    uint8_t byte_ = 0;
    int count_ = 0;
};

void Segment(QByteArray& out, uint8_t marker, const QByteArray& body) {
    out.append(char(0xFF)).append(char(marker));
    const int length = int(body.size()) + 2;
    out.append(char(length >> 8)).append(char(length & 0xFF));
    out.append(body);
}

// Scan header: components (ids 1..), table 0 for both, Ss, Se, Ah, Al.
void ScanHeader(QByteArray& out, int firstComponent, int count, int ss, int se, int ah, int al) {
    QByteArray sos;
    sos.append(char(count));
    for (int c = 0; c < count; ++c) sos.append(char(firstComponent + c)).append(char(0x00));
    sos.append(char(ss)).append(char(se)).append(char(ah << 4 | al));
    Segment(out, 0xDA, sos);
}

// An end-of-band run over all blocks: EOBr codes (table: symbol r<<4, code r
// in 4 bits) each followed by r bits of the run length's rest.
void EndOfBandRun(QByteArray& out, int64_t blocks) {
    Bits bits(out);
    while (blocks > 0) {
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
    acTable[4] = 15;
    for (int r = 0; r <= 14; ++r) acTable.append(char(r << 4));
    Segment(out, 0xC4, acTable);

    const int64_t blocks = int64_t((p.width + 7) / 8) * ((p.height + 7) / 8);
    if (p.dcScan) {
        ScanHeader(out, 1, p.components, 0, 0, 0, 0);
        if (!p.dcData) return out;
        Bits bits(out);
        for (int64_t b = 0; b < blocks * p.components; ++b) bits.Put(0, 1);
        bits.Flush();
    }
    for (int c = 1; c <= p.components; ++c) {
        for (int s = 0; s < p.firstScans; ++s) {
            ScanHeader(out, c, 1, 1, 63, 0, p.refineScans > 0 ? 1 : 0);
            EndOfBandRun(out, blocks);
        }
        for (int s = 0; s < p.refineScans; ++s) {
            ScanHeader(out, c, 1, 1, 63, 1, 0);
            EndOfBandRun(out, blocks);
        }
    }
    if (p.endMarker) out.append("\xFF\xD9", 2);
    return out;
}

}  // namespace hostile
