// What each shape of scan costs libjpeg-turbo per block, against the price the
// decoder charges for it (runtime/JpegScanPrices.cpp). Run on one core:
//   taskset -c 3 bench-jpeg-scan-prices [SIDE]
//   taskset -c 3 bench-jpeg-scan-prices photo WIDTH HEIGHT
// Each shape is a file whose last scan is repeated; two files that differ only
// in the number of repeats are decoded in full (plain libjpeg, no budget) and
// the difference, per repeat and per block, is the scan's cost. Prints one row
// per shape: ns per block, bytes per scan, ns per byte, the price in units per
// block and the ratio of cost to price (above 1: the price is too low).
// With "photo": plain progressive photos of that size, Huffman and arithmetic,
// their bytes, a plain decode and LoadPicture, which must load them.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/JpegScanPrices.h"
#include "runtime/PictureFiles.h"
#include <QFile>
#include <QTemporaryDir>
#include "tests/runtime/HostileJpeg.h"

namespace {

struct Quiet {
    jpeg_error_mgr manager{};
    jmp_buf jump{};
};
void Exit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<Quiet*>(cinfo->err)->jump, 1); }
void Silent(j_common_ptr, int) {}

// Decodes the whole file; false when libjpeg gives up.
bool Decode(const QByteArray& jpeg, std::vector<unsigned char>& row) {
    jpeg_decompress_struct cinfo{};
    Quiet quiet;
    cinfo.err = jpeg_std_error(&quiet.manager);
    quiet.manager.error_exit = Exit;
    quiet.manager.emit_message = Silent;
    if (setjmp(quiet.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.constData()), (unsigned long)jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    row.resize(size_t(cinfo.output_width) * size_t(cinfo.output_components));
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&cinfo, rows, 1);
    }
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Seconds to decode the whole file, the best of three.
double DecodeSeconds(const QByteArray& jpeg) {
    double best = 1e9;
    std::vector<unsigned char> row;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto start = std::chrono::steady_clock::now();
        if (!Decode(jpeg, row)) std::fprintf(stderr, "decode failed\n");
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

struct Shape {
    std::string name;
    hostile::Colours colours;
    std::vector<hostile::Scan> scans;
    bool progressive;
};

const char* BlocksName(hostile::Blocks b) {
    return b == hostile::Blocks::Empty ? "empty" : b == hostile::Blocks::Last ? "last" : "dense";
}

}  // namespace

int Photos(int width, int height) {
    QTemporaryDir dir;
    for (const bool arithmetic : {false, true}) {
        const QByteArray jpeg = hostile::EncodePhoto(width, height, arithmetic);
        const QString path = dir.path() + "/photo.jpg";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size()) return 1;
        file.close();
        const double plain = DecodeSeconds(jpeg);
        std::string outcome = "ok";
        const auto start = std::chrono::steady_clock::now();
        if (const rt::Result<rt::Picture> loaded = rt::LoadPicture(path.toStdString()); !loaded) outcome = loaded.Reason();
        const double load = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-8s %dx%d %10lld bytes  plain decode %.3f s  LoadPicture %.3f s  %s\n",
                    arithmetic ? "arith" : "huffman", width, height, (long long)jpeg.size(), plain, load,
                    outcome.c_str());
        std::fflush(stdout);
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc > 3 && std::string(argv[1]) == "photo") return Photos(std::atoi(argv[2]), std::atoi(argv[3]));
    const int side = argc > 1 ? std::atoi(argv[1]) : 1024;
    const int64_t blocksPerComponent = int64_t((side + 7) / 8) * ((side + 7) / 8);
    using hostile::Colours;
    using hostile::Scan;
    std::vector<Shape> shapes;
    // Sequential: one scan per component, the last one repeated.
    shapes.push_back({"sequential", Colours::YCbCr, {{0, 1, 0, 63, 0, 0}, {1, 1, 0, 63, 0, 0}, {2, 1, 0, 63, 0, 0}}, false});
    shapes.push_back({"dc-first-1", Colours::Grey, {{0, 1, 0, 0, 0, 0}}, true});
    shapes.push_back({"dc-first-3", Colours::YCbCr, {{0, 3, 0, 0, 0, 0}}, true});
    shapes.push_back({"dc-first-4", Colours::Cmyk, {{0, 4, 0, 0, 0, 0}}, true});
    shapes.push_back({"dc-refine-1", Colours::Grey, {{0, 1, 0, 0, 0, 1}, {0, 1, 0, 0, 1, 0}}, true});
    shapes.push_back({"dc-refine-4", Colours::Cmyk, {{0, 4, 0, 0, 0, 1}, {0, 4, 0, 0, 1, 0}}, true});
    const int bands[][2] = {{1, 63}, {1, 5}, {6, 63}, {63, 63}};
    for (const auto& band : bands) {
        const std::string b = std::to_string(band[0]) + ".." + std::to_string(band[1]);
        shapes.push_back({"ac-first " + b, Colours::Grey, {{0, 1, 0, 0, 0, 0}, {0, 1, band[0], band[1], 0, 0}}, true});
        shapes.push_back({"ac-refine " + b, Colours::Grey, hostile::RefineBand(1, band[0], band[1]), true});
    }
    std::printf("%-8s %-16s %-6s %10s %12s %10s %8s %7s\n", "coding", "shape", "blocks", "ns/block", "bytes/scan",
                "ns/byte", "price", "ratio");
    const int fewer = 2, more = std::max(8, int(40 * 1024.0 * 1024 / (double(side) * side)));
    for (const bool arithmetic : {false, true}) {
        for (const Shape& shape : shapes) {
            for (const hostile::Blocks blocks : {hostile::Blocks::Empty, hostile::Blocks::Last, hostile::Blocks::Dense}) {
                hostile::Crafted c;
                c.width = c.height = side;
                c.colours = shape.colours;
                c.arithmetic = arithmetic;
                c.scans = shape.scans;
                c.blocks = blocks;
                c.repeatLast = fewer;
                const QByteArray a = hostile::MakeCrafted(c);
                c.repeatLast = more;
                const QByteArray b = hostile::MakeCrafted(c);
                const double ta = DecodeSeconds(a), tb = DecodeSeconds(b);
                const Scan& last = shape.scans.back();
                const double scanBlocks = double(blocksPerComponent) * last.count;
                const double nsPerBlock = (tb - ta) / (more - fewer) / scanBlocks * 1e9;
                const double bytesPerScan = double(b.size() - a.size()) / (more - fewer);
                const rt::ScanShape priced{arithmetic, shape.progressive, last.ss, last.se, last.ah};
                const double price = double(rt::UnitsPerBlock(priced));
                std::printf("%-8s %-16s %-6s %10.2f %12.0f %10.2f %8.0f %7.2f\n", arithmetic ? "arith" : "huffman",
                            shape.name.c_str(), BlocksName(blocks), nsPerBlock, bytesPerScan,
                            nsPerBlock * scanBlocks / bytesPerScan, price, nsPerBlock / price);
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
