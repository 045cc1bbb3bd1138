#pragma once
// Progressive JPEGs made bit by bit, as an attacker makes them: a frame header
// claiming a big picture and scans that are each one end-of-band run over every
// block, so each scan is about a hundred bytes yet makes the decoder visit the
// whole picture.
#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <vector>

namespace hostile {

struct Progressive {
    int width = 10952;
    int height = 10952;
    int components = 1;      // 1 (grey), 3 or 4 (CMYK), no subsampling
    int firstScans = 0;      // AC first scans (1..63) per component after the DC scan
    int refineScans = 0;     // AC refinement scans (1..63, Ah 1) per component
    bool dcScan = true;      // the DC scan that gives every block its first value
    bool dcData = true;      // false: the file ends right after the DC scan's header
    bool endMarker = true;   // EOI at the end
};

// The file. Every scan is well formed; repeated scans only draw a warning from
// libjpeg ("inconsistent progression sequence").
QByteArray MakeProgressive(const Progressive& p);

// Files of any coding libjpeg writes (Huffman or arithmetic, sequential or
// progressive, one to four components), made from coefficients chosen here and
// encoded by libjpeg itself: an arithmetic coder is too easy to get subtly
// wrong by hand. Its last scan is then repeated, which libjpeg would never
// write: the decoder only warns, and since a repeated scan leaves the
// coefficients as they were, each copy decodes as the first did.
struct Scan {
    int first = 0;   // first component of the scan
    int count = 1;   // components in it (DC scans may hold several)
    int ss = 0, se = 63, ah = 0, al = 0;
};
enum class Colours { Grey, YCbCr, Cmyk, Ycck };
enum class Blocks {
    Empty,  // every AC coefficient zero
    Last,   // only the last coefficient (63) set, in every block
    Dense,  // every AC coefficient set, in every block
};
struct Crafted {
    int width = 4000;
    int height = 4000;
    Colours colours = Colours::Grey;
    bool arithmetic = false;
    std::vector<Scan> scans;  // empty: one sequential scan of all components
    Blocks blocks = Blocks::Empty;
    int repeatLast = 0;             // copies of the last scan added after it
    int64_t commentBytes = 0;       // comment segments put before those copies
};
QByteArray MakeCrafted(const Crafted& c);

// The DC scan of every component, then band ss..se of the first component first
// coded with Al 1 and refined once: a script libjpeg accepts, whose last scan
// (the refinement) can be repeated.
std::vector<Scan> RefineBand(int components, int ss, int se);

// A real picture in ink: four bytes per pixel as the encoder is given them
// (C, M, Y, K; with an Adobe marker the usual inverted values, 255 = no ink),
// stored as CMYK or YCCK, 4:4:4, quality 100.
QByteArray EncodeInks(int width, int height, const std::vector<uint8_t>& cmyk, Colours stored, bool adobeMarker);

// A plain photo to time others against: smooth shading and fine noise, 4:2:0,
// quality 90, progressive as libjpeg's usual script, Huffman or arithmetic.
QByteArray EncodePhoto(int width, int height, bool arithmetic);

}  // namespace hostile
