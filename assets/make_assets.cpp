// Writes the built-in picture (builtin.bmp), the window icon (tessaly.ico) and
// the desktop's icon set (icons/hicolor/NxN/apps/<id>.png).
//
// Only integer arithmetic is used, so the output is identical byte for byte
// on every compiler and platform; no libm, no std::shuffle, no clock.
//
//   g++ -std=c++20 -O2 assets/make_assets.cpp -o /tmp/make_assets
//   /tmp/make_assets assets/

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

// Little-endian byte sink for the Windows file formats.
class Bytes {
public:
    void u8(unsigned v) { data_.push_back(static_cast<char>(v & 0xFFu)); }
    void u16(unsigned v) { u8(v); u8(v >> 8); }
    void u32(std::uint32_t v) { u16(v & 0xFFFFu); u16(v >> 16); }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    std::size_t size() const { return data_.size(); }
    const std::vector<char>& data() const { return data_; }

private:
    std::vector<char> data_;
};

bool writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data().data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// ---------------------------------------------------------------------------
// Seeded value noise in 16.16 fixed point.

// xorshift32: tiny and fully defined, unlike the distributions of <random>.
class XorShift {
public:
    explicit XorShift(std::uint32_t seed) : s_(seed ? seed : 1u) {}
    std::uint32_t next()
    {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }

private:
    std::uint32_t s_;
};

class ValueNoise {
public:
    explicit ValueNoise(std::uint32_t seed)
    {
        XorShift rng(seed);
        for (int i = 0; i < 256; ++i) {
            perm_[i] = static_cast<std::uint8_t>(i);
            values_[i] = static_cast<std::uint8_t>(rng.next() >> 24);
        }
        for (int i = 255; i > 0; --i) {
            const int j = static_cast<int>(rng.next() % static_cast<std::uint32_t>(i + 1));
            std::swap(perm_[i], perm_[j]);
        }
    }

    // x, y are 16.16 fixed point and non-negative; result is 0..255 << 16.
    std::int64_t at(std::int64_t x, std::int64_t y) const
    {
        const std::int64_t ix = x >> 16, iy = y >> 16;
        const std::int64_t sx = smooth(x & 0xFFFF), sy = smooth(y & 0xFFFF);
        const std::int64_t v00 = lattice(ix, iy), v10 = lattice(ix + 1, iy);
        const std::int64_t v01 = lattice(ix, iy + 1), v11 = lattice(ix + 1, iy + 1);
        const std::int64_t top = (v00 << 16) + (v10 - v00) * sx;
        const std::int64_t bottom = (v01 << 16) + (v11 - v01) * sx;
        return top + (((bottom - top) * sy) >> 16);
    }

    // Sum of octaves from `size` pixels down to 1; result is 0..65535.
    std::int64_t turbulence(int x, int y, int size) const
    {
        std::int64_t sum = 0;
        for (int s = size; s >= 1; s /= 2)
            sum += at((std::int64_t(x) << 16) / s, (std::int64_t(y) << 16) / s) * s;
        // Weights add up to at most 2*size - 1 and each sample is below 256 << 16.
        return sum / ((2 * size - 1) * 256);
    }

private:
    static std::int64_t smooth(std::int64_t t) // 3t^2 - 2t^3, t in 0..65535
    {
        return (t * t * (3 * 65536 - 2 * t)) >> 32;
    }

    std::int64_t lattice(std::int64_t ix, std::int64_t iy) const
    {
        return values_[perm_[(ix + perm_[iy & 255]) & 255]];
    }

    std::array<std::uint8_t, 256> perm_{};
    std::array<std::uint8_t, 256> values_{};
};

// |sin(pi * v)| for v in 16.16 fixed point, result 0..65536.
// Bhaskara's rational approximation keeps the whole texture free of libm.
std::int64_t absSinPi(std::int64_t v)
{
    const std::int64_t t = v & 0xFFFF;
    const std::int64_t p = (t * (65536 - t)) >> 16;   // t(1-t), at most 16384
    return (16 * p * 65536) / (5 * 65536 - 4 * p);
}

// ---------------------------------------------------------------------------
// 5x7 glyphs for the caption only.

struct Glyph {
    char ch;
    std::array<std::string_view, 7> rows;
};

constexpr std::array<Glyph, 10> kFont{{
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
    {'S', {".###.", "#...#", "#....", ".###.", "....#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
    {'l', {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'c', {".....", ".....", ".###.", "#....", "#....", "#...#", ".###."}},
    {'t', {"..#..", "..#..", "#####", "..#..", "..#..", "..#.#", "...#."}},
    {'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."}},
    {'u', {".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"}},
    {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."}},
}};

const Glyph* findGlyph(char ch)
{
    for (const Glyph& g : kFont)
        if (g.ch == ch)
            return &g;
    return nullptr;
}

// ---------------------------------------------------------------------------
// The built-in picture.

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFrame = 6;
constexpr int kTextScale = 3;
constexpr Rgb kTextColour{0, 0, 255};

using Canvas = std::vector<Rgb>; // top-down, kWidth * kHeight

Rgb marblePixel(const ValueNoise& veins, const ValueNoise& tint, int x, int y)
{
    // Diagonal stripes bent by turbulence, as in classic procedural marble.
    constexpr int xPeriod = 4, yPeriod = 3, turbQuarters = 7, turbSize = 48;
    const std::int64_t phase = (std::int64_t(x) * xPeriod << 16) / kWidth
        + (std::int64_t(y) * yPeriod << 16) / kHeight
        + turbQuarters * veins.turbulence(x, y, turbSize) / 4;
    std::int64_t m = absSinPi(phase); // 0 in the dark veins
    // m(2 - m) widens the light stone and keeps the veins thin.
    m = (m * (2 * 65536 - m)) >> 16;

    // An independent noise field shifts the blue so the blue copy is not flat.
    const std::int64_t shade = tint.turbulence(x, y, 32) - 32768; // about -32768..32767

    const auto lerp = [m](int lo, int hi) { return lo + static_cast<int>(((hi - lo) * m) >> 16); };
    const int r = lerp(12, 96);
    const int g = lerp(84, 222);
    const int b = lerp(34, 136) + static_cast<int>((shade * 48) >> 16);
    return Rgb{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
               static_cast<std::uint8_t>(b < 0 ? 0 : b)};
}

void drawMarble(Canvas& c)
{
    const ValueNoise veins(0x7E55A1u);
    const ValueNoise tint(0x0B1DE5u);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            c[y * kWidth + x] = marblePixel(veins, tint, x, y);
}

// Raised-button bevel: light on the top/left, shaded on the bottom/right.
void drawFrame(Canvas& c)
{
    constexpr std::array<int, kFrame> light{255, 246, 238, 230, 222, 214};
    constexpr std::array<int, kFrame> dark{112, 132, 150, 166, 180, 194};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int nearLight = std::min(x, y);
            const int nearDark = std::min(kWidth - 1 - x, kHeight - 1 - y);
            const int depth = std::min(nearLight, nearDark);
            if (depth >= kFrame)
                continue;
            const int v = nearLight < nearDark ? light[depth] : dark[depth];
            const auto u = static_cast<std::uint8_t>(v);
            c[y * kWidth + x] = Rgb{u, u, u};
        }
}

void drawText(Canvas& c, std::string_view text)
{
    constexpr int advance = 6 * kTextScale; // 5 columns plus 1 of spacing
    const int textW = static_cast<int>(text.size()) * advance - kTextScale;
    const int textH = 7 * kTextScale;
    const int x0 = (kWidth - textW) / 2;
    const int y0 = (kHeight - textH) / 2;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Glyph* g = findGlyph(text[i]);
        if (!g)
            continue;
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col) {
                if (g->rows[row][col] != '#')
                    continue;
                for (int dy = 0; dy < kTextScale; ++dy)
                    for (int dx = 0; dx < kTextScale; ++dx) {
                        const int x = x0 + static_cast<int>(i) * advance + col * kTextScale + dx;
                        const int y = y0 + row * kTextScale + dy;
                        c[y * kWidth + x] = kTextColour;
                    }
            }
    }
}

Bytes encodeBmp(const Canvas& c)
{
    const std::uint32_t rowBytes = (kWidth * 3 + 3) & ~3u;
    const std::uint32_t imageBytes = rowBytes * kHeight;
    Bytes out;
    // BITMAPFILEHEADER
    out.u8('B');
    out.u8('M');
    out.u32(14 + 40 + imageBytes);
    out.u16(0);
    out.u16(0);
    out.u32(14 + 40);
    // BITMAPINFOHEADER
    out.u32(40);
    out.i32(kWidth);
    out.i32(kHeight); // positive: rows stored bottom-up
    out.u16(1);
    out.u16(24);
    out.u32(0); // BI_RGB
    out.u32(imageBytes);
    out.i32(2835); // 72 dpi
    out.i32(2835);
    out.u32(0);
    out.u32(0);
    for (int y = kHeight - 1; y >= 0; --y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgb p = c[y * kWidth + x];
            out.u8(p.b);
            out.u8(p.g);
            out.u8(p.r);
        }
        for (std::uint32_t pad = kWidth * 3; pad < rowBytes; ++pad)
            out.u8(0);
    }
    return out;
}

Bytes makeBuiltinPicture()
{
    Canvas c(kWidth * kHeight);
    drawMarble(c);
    drawFrame(c);
    drawText(c, "Select Picture");
    return encodeBmp(c);
}

// ---------------------------------------------------------------------------
// The icon: 16-colour images at 32x32 and 16x16.

// Windows' standard 16-colour palette in its usual index order.
constexpr std::array<Rgb, 16> kVga{{
    {0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0},
    {0, 0, 128}, {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
    {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0},
    {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
}};
constexpr int kBlack = 0, kDarkBlue = 4, kBlue = 12, kCyan = 14;
constexpr int kClear = -1;

struct IconImage {
    int size;
    std::vector<int> px; // palette index or kClear, top-down
};

struct Rect {
    int x0, y0, x1, y1; // inclusive
};

void fillRect(IconImage& img, Rect r, int colour)
{
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x)
            img.px[y * img.size + x] = colour;
}

// Filled rectangle with a one-pixel black outline.
void box(IconImage& img, Rect r, int colour)
{
    fillRect(img, r, kBlack);
    fillRect(img, {r.x0 + 1, r.y0 + 1, r.x1 - 1, r.y1 - 1}, colour);
}

// Cyan squares on alternate cells of an n x n grid starting at (x0, y0).
void checker(IconImage& img, int x0, int y0, int cell, int n)
{
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            if ((i + j) % 2 == 0)
                fillRect(img, {x0 + i * cell, y0 + j * cell, x0 + (i + 1) * cell - 1,
                               y0 + (j + 1) * cell - 1},
                         kCyan);
}

IconImage icon32()
{
    IconImage img{32, std::vector<int>(32 * 32, kClear)};
    box(img, {1, 1, 20, 20}, kDarkBlue);
    box(img, {10, 10, 30, 30}, kBlue);
    checker(img, 14, 14, 4, 3);
    return img;
}

IconImage icon16()
{
    IconImage img{16, std::vector<int>(16 * 16, kClear)};
    box(img, {0, 0, 10, 10}, kDarkBlue);
    box(img, {5, 5, 15, 15}, kBlue);
    checker(img, 7, 7, 2, 3);
    return img;
}

struct EncodedIcon {
    int size;
    Bytes dib;
};

// BITMAPINFOHEADER (double height), palette, 4-bit XOR image, 1-bit AND mask.
EncodedIcon encodeIconImage(const IconImage& img)
{
    const int n = img.size;
    const std::uint32_t xorRow = ((n * 4 + 31) / 32) * 4;
    const std::uint32_t andRow = ((n + 31) / 32) * 4;
    EncodedIcon e{n, {}};
    Bytes& out = e.dib;
    out.u32(40);
    out.i32(n);
    out.i32(2 * n); // XOR image and AND mask stacked
    out.u16(1);
    out.u16(4);
    out.u32(0);
    out.u32((xorRow + andRow) * n);
    out.i32(0);
    out.i32(0);
    out.u32(16);
    out.u32(0);
    for (const Rgb& c : kVga) {
        out.u8(c.b);
        out.u8(c.g);
        out.u8(c.r);
        out.u8(0);
    }
    for (int y = n - 1; y >= 0; --y) {
        std::uint32_t written = 0;
        for (int x = 0; x < n; x += 2) {
            const int a = img.px[y * n + x], b = img.px[y * n + x + 1];
            // Transparent pixels are black in the XOR image so the mask alone shows through.
            const unsigned hi = a == kClear ? 0u : static_cast<unsigned>(a);
            const unsigned lo = b == kClear ? 0u : static_cast<unsigned>(b);
            out.u8((hi << 4) | lo);
            ++written;
        }
        for (; written < xorRow; ++written)
            out.u8(0);
    }
    for (int y = n - 1; y >= 0; --y) {
        std::uint32_t written = 0;
        for (int x = 0; x < n; x += 8) {
            unsigned bits = 0;
            for (int k = 0; k < 8 && x + k < n; ++k)
                if (img.px[y * n + x + k] == kClear)
                    bits |= 0x80u >> k;
            out.u8(bits);
            ++written;
        }
        for (; written < andRow; ++written)
            out.u8(0);
    }
    return e;
}

Bytes makeIcon()
{
    const std::array<EncodedIcon, 2> images{encodeIconImage(icon32()), encodeIconImage(icon16())};
    Bytes out;
    // ICONDIR
    out.u16(0);
    out.u16(1); // icon, not cursor
    out.u16(static_cast<unsigned>(images.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (const EncodedIcon& e : images) {
        out.u8(static_cast<unsigned>(e.size));
        out.u8(static_cast<unsigned>(e.size));
        out.u8(16); // colours
        out.u8(0);
        out.u16(1);
        out.u16(4);
        out.u32(static_cast<std::uint32_t>(e.dib.size()));
        out.u32(offset);
        offset += static_cast<std::uint32_t>(e.dib.size());
    }
    for (const EncodedIcon& e : images)
        for (char ch : e.dib.data())
            out.u8(static_cast<unsigned char>(ch));
    return out;
}

// ---------------------------------------------------------------------------
// The desktop's icon set: the same design at the sizes a desktop asks for.

// The 32-pixel design's edges, half-open, scaled to n pixels; a black outline
// at least one pixel wide, thicker in proportion at larger sizes.
IconImage iconScaled(int n)
{
    if (n == 16)
        return icon16(); // drawn by hand: plain scaling loses the checkers
    IconImage img{n, std::vector<int>(static_cast<std::size_t>(n * n), kClear)};
    const auto at = [n](int edge) { return (edge * n + 16) / 32; };
    const int line = std::max(1, n / 32);
    const auto scaledBox = [&](int x0, int y0, int x1, int y1, int colour) {
        const Rect outer{at(x0), at(y0), at(x1) - 1, at(y1) - 1};
        fillRect(img, outer, kBlack);
        fillRect(img, {outer.x0 + line, outer.y0 + line, outer.x1 - line, outer.y1 - line}, colour);
    };
    scaledBox(1, 1, 21, 21, kDarkBlue);
    scaledBox(10, 10, 31, 31, kBlue);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            if ((i + j) % 2 == 0)
                fillRect(img, {at(14 + 4 * i), at(14 + 4 * j), at(18 + 4 * i) - 1, at(18 + 4 * j) - 1}, kCyan);
    return img;
}

// Big-endian byte sink for PNG.
class BigEndian {
public:
    void u8(unsigned v) { data.push_back(static_cast<std::uint8_t>(v & 0xFFu)); }
    void u32(std::uint32_t v) { u8(v >> 24); u8(v >> 16); u8(v >> 8); u8(v); }
    void append(const std::vector<std::uint8_t>& more) { data.insert(data.end(), more.begin(), more.end()); }
    std::vector<std::uint8_t> data;
};

std::uint32_t crc32(const std::vector<std::uint8_t>& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// zlib stream of stored (uncompressed) deflate blocks: no compressor needed,
// and with a palette the largest icon is still only 64 KB.
std::vector<std::uint8_t> zlibStored(const std::vector<std::uint8_t>& raw)
{
    BigEndian out;
    out.u8(0x78);
    out.u8(0x01);
    std::size_t pos = 0;
    do {
        const std::size_t len = std::min<std::size_t>(raw.size() - pos, 65535);
        const bool last = pos + len == raw.size();
        out.u8(last ? 1 : 0);
        out.u8(len & 0xFFu);
        out.u8(len >> 8);
        out.u8(~len & 0xFFu);
        out.u8((~len >> 8) & 0xFFu);
        out.data.insert(out.data.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
                        raw.begin() + static_cast<std::ptrdiff_t>(pos + len));
        pos += len;
    } while (pos < raw.size());
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : raw) {
        a = (a + v) % 65521u;
        b = (b + a) % 65521u;
    }
    out.u32((b << 16) | a);
    return out.data;
}

void pngChunk(BigEndian& out, const char* kind, const std::vector<std::uint8_t>& body)
{
    std::vector<std::uint8_t> typed(kind, kind + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.u32(static_cast<std::uint32_t>(body.size()));
    out.append(typed);
    out.u32(crc32(typed));
}

// An 8-bit palette PNG; palette entry 16 is the transparent background.
Bytes encodePng(const IconImage& img)
{
    const int n = img.size;
    BigEndian header;
    header.u32(static_cast<std::uint32_t>(n));
    header.u32(static_cast<std::uint32_t>(n));
    for (unsigned v : {8u, 3u, 0u, 0u, 0u})
        header.u8(v);
    BigEndian palette, alpha;
    for (const Rgb& c : kVga) {
        palette.u8(c.r);
        palette.u8(c.g);
        palette.u8(c.b);
        alpha.u8(255);
    }
    for (int k = 0; k < 3; ++k)
        palette.u8(0);
    alpha.u8(0);
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < n; ++y) {
        raw.push_back(0); // no filter
        for (int x = 0; x < n; ++x) {
            const int v = img.px[static_cast<std::size_t>(y * n + x)];
            raw.push_back(static_cast<std::uint8_t>(v == kClear ? 16 : v));
        }
    }
    BigEndian out;
    for (unsigned v : {0x89u, 0x50u, 0x4Eu, 0x47u, 0x0Du, 0x0Au, 0x1Au, 0x0Au})
        out.u8(v);
    pngChunk(out, "IHDR", header.data);
    pngChunk(out, "PLTE", palette.data);
    pngChunk(out, "tRNS", alpha.data);
    pngChunk(out, "IDAT", zlibStored(raw));
    pngChunk(out, "IEND", {});
    Bytes bytes;
    for (std::uint8_t v : out.data)
        bytes.u8(v);
    return bytes;
}

constexpr std::string_view kAppId = "io.github.tessaly.TessalyDudez";
constexpr std::array<int, 7> kIconSizes{16, 24, 32, 48, 64, 128, 256};

} // namespace

int main(int argc, char** argv)
{
    std::string dir = argc > 1 ? argv[1] : ".";
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    const std::string bmp = dir + "builtin.bmp";
    const std::string ico = dir + "tessaly.ico";
    if (!writeFile(bmp, makeBuiltinPicture())) {
        std::fprintf(stderr, "make_assets: cannot write %s\n", bmp.c_str());
        return 1;
    }
    if (!writeFile(ico, makeIcon())) {
        std::fprintf(stderr, "make_assets: cannot write %s\n", ico.c_str());
        return 1;
    }
    for (int n : kIconSizes) {
        const std::string folder = dir + "icons/hicolor/" + std::to_string(n) + "x" + std::to_string(n) + "/apps/";
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        const std::string png = folder + std::string(kAppId) + ".png";
        if (!writeFile(png, encodePng(iconScaled(n)))) {
            std::fprintf(stderr, "make_assets: cannot write %s\n", png.c_str());
            return 1;
        }
    }
    std::printf("wrote %s, %s and the icon set in %sicons/\n", bmp.c_str(), ico.c_str(), dir.c_str());
    return 0;
}
