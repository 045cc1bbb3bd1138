#pragma once
// Progressive JPEGs made bit by bit, as an attacker makes them: a frame header
// claiming a big picture and scans that are each one end-of-band run over every
// block, so each scan is about a hundred bytes yet makes the decoder visit the
// whole picture.
#include <QByteArray>

namespace hostile {

struct Progressive {
    int width = 10952;
    int height = 10952;
    int components = 1;      // 1 (grey) or 3 (no subsampling)
    int firstScans = 0;      // AC first scans (1..63) per component after the DC scan
    int refineScans = 0;     // AC refinement scans (1..63, Ah 1) per component
    bool dcScan = true;      // the DC scan that gives every block its first value
    bool dcData = true;      // false: the file ends right after the DC scan's header
    bool endMarker = true;   // EOI at the end
};

// The file. Every scan is well formed; repeated scans only draw a warning from
// libjpeg ("inconsistent progression sequence").
QByteArray MakeProgressive(const Progressive& p);

}  // namespace hostile
