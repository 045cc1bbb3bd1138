/*
 * Builds the benchmark's photos and folders on disk and reads photos back. MakeInputs drives the
 * writing: it skips what exists, passes PhotoLike's pixels to WriteJpeg and has MakeFolder fill
 * folders with empty files. Existing photos are judged by name alone, so a change to the sizes or
 * the pixel recipe shows only once the old files are deleted.
 */
#include "bench/Inputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace bench {
namespace {

// Any value but 2, 12 or 24 gets the largest size, so a new entry in kPhotoMegapixels needs a case
// here and in OtherPhotoSize.
QSize PhotoSize(int mp) {
    switch (mp) {
    case 2: return {1728, 1152};
    case 12: return {4240, 2832};
    case 24: return {6000, 4000};
    default: return {8688, 5792};
    }
}

QSize OtherPhotoSize(int mp) {
    switch (mp) {
    case 2: return {1600, 1200};
    case 12: return {4000, 3000};
    case 24: return {5664, 4248};
    default: return {8192, 6144};
    }
}

uint8_t Clamp(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

bool WriteJpeg(const QImage& image, const std::string& path) {
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // Format_RGB32 pixels lie in memory as B, G, R, X on a little-endian machine, hence TJPF_BGRX.
    // With a null buffer TurboJPEG allocates the output itself, which is why tjFree releases it.
    const bool ok = tjCompress2(handle, image.constBits(), image.width(), int(image.bytesPerLine()), image.height(),
                                TJPF_BGRX, &jpeg, &size, TJSAMP_420, 90, 0) == 0;
    tjDestroy(handle);
    if (!ok) return false;
    // Written under another name and renamed at the end: a run cut short here leaves no partial
    // file under the name MakeInputs checks.
    const std::string partial = path + ".part";
    FILE* file = std::fopen(partial.c_str(), "wb");
    const bool written = file && std::fwrite(jpeg, 1, size, file) == size;
    if (file) std::fclose(file);
    tjFree(jpeg);
    return written && std::rename(partial.c_str(), path.c_str()) == 0;
}

// Every tenth file a picture, or every file (pictureEvery 1).
bool MakeFolder(const std::string& path, int count, int pictureEvery) {
    // The marker is created last, so an interrupted folder is gone through again; opening files
    // that already exist does no harm.
    const QString done = QString::fromStdString(path + "/.complete");
    if (QFileInfo::exists(done)) return true;
    QDir().mkpath(QString::fromStdString(path));
    static const char* pictures[] = {".jpg", ".bmp", ".gif", ".jpeg", ".JPG"};
    static const char* others[] = {".txt", ".doc", ".png", ".html", ".dat"};
    char name[64];
    for (int i = 0; i < count; ++i) {
        // Dividing first makes the endings rotate: with pictureEvery 10, i is a multiple of 10 and
        // i % 5 would give .jpg every time, while i = 30 gives index 3, .jpeg.
        if (i % pictureEvery == 0) std::snprintf(name, sizeof name, "/IMG_%06d%s", i, pictures[(i / pictureEvery) % 5]);
        else std::snprintf(name, sizeof name, "/note_%06d%s", i, others[i % 5]);
        const int fd = ::open((path + name).c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd < 0) return false;
        ::close(fd);
    }
    const int fd = ::open(done.toStdString().c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd >= 0) ::close(fd);
    return true;
}

}  // namespace

QImage PhotoLike(int width, int height, uint32_t seed) {
    QImage image(width, height, QImage::Format_RGB32);
    // The xorshift below can never leave zero; the first constant gives seed 0 a non-zero start.
    uint32_t state = 0x9E3779B9u ^ (seed * 0x85EBCA6Bu);
    // Slow waves for shading, one table per axis, so that each seed looks different.
    std::vector<float> waveX(static_cast<size_t>(width)), waveY(static_cast<size_t>(height));
    for (int x = 0; x < width; ++x) waveX[x] = 40.0f * std::sin(x * 0.0031f + seed) + 20.0f * std::sin(x * 0.017f);
    for (int y = 0; y < height; ++y) waveY[y] = 40.0f * std::cos(y * 0.0027f + 2 * seed) + 15.0f * std::sin(y * 0.021f);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const int gy = 200 * y / height;
        for (int x = 0; x < width; ++x) {
            // One state runs through the pixels row by row, so another loop order would change the
            // picture for the same seed.
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            const int noise = int(state & 31) - 16;
            const int gx = 200 * x / width;
            const int shade = int(waveX[x] + waveY[y]);
            // Clamp is needed: shade reaches about 115 either way, so red could run from about
            // -101 to 359.
            line[x] = qRgb(Clamp(30 + gx + shade + noise), Clamp(40 + gy + shade / 2 + noise),
                           Clamp(230 - (gx + gy) / 2 - shade / 2 + noise));
        }
    }
    return image;
}

std::string PhotoPath(const std::string& dir, int mp, int seed) {
    return dir + "/photo-" + std::to_string(mp) + "mp-" + std::to_string(seed) + ".jpg";
}

std::string OtherSizePhotoPath(const std::string& dir, int mp) {
    return dir + "/photo-" + std::to_string(mp) + "mp-other.jpg";
}

std::string FolderPath(const std::string& dir, int count) { return dir + "/folder-" + std::to_string(count); }

std::string PictureFolderPath(const std::string& dir, int count) {
    return dir + "/pictures-" + std::to_string(count);
}

int MakeInputs(const std::string& dir) {
    QDir().mkpath(QString::fromStdString(dir));
    auto make = [&](int mp, int seed) {
        const std::string path = PhotoPath(dir, mp, seed);
        if (QFileInfo::exists(QString::fromStdString(path))) return true;
        const QSize size = PhotoSize(mp);
        // Seeds 0 to 5 at 24 megapixels give 24 to 524; the other-size photos start from 9000, so
        // no two photos share a noise sequence.
        return WriteJpeg(PhotoLike(size.width(), size.height(), uint32_t(seed * 100 + mp)), path);
    };
    for (int mp : kPhotoMegapixels) {
        if (!make(mp, 0)) return 1;
        const std::string other = OtherSizePhotoPath(dir, mp);
        const QSize size = OtherPhotoSize(mp);
        if (!QFileInfo::exists(QString::fromStdString(other)) &&
            !WriteJpeg(PhotoLike(size.width(), size.height(), uint32_t(9000 + mp)), other))
            return 1;
    }
    // With seed 0 from the loop above this makes six 24-megapixel photos, the number HeldKeyFolder
    // cycles through.
    for (int seed = 1; seed <= 5; ++seed)
        if (!make(24, seed)) return 1;
    for (int count : {10'000, 100'000})
        if (!MakeFolder(FolderPath(dir, count), count, 10)) return 1;
    if (!MakeFolder(PictureFolderPath(dir, 100'000), 100'000, 1)) return 1;
    return 0;
}

std::vector<unsigned char> ReadFile(const std::string& path) {
    std::vector<unsigned char> bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        std::fseek(file, 0, SEEK_END);
        bytes.resize(size_t(std::ftell(file)));
        std::fseek(file, 0, SEEK_SET);
        // A short read drops everything, so callers never get a truncated file; an empty file
        // looks the same as a failed read.
        if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) bytes.clear();
        std::fclose(file);
    }
    return bytes;
}

QSize JpegSize(tjhandle handle, const std::vector<unsigned char>& jpeg) {
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(handle, jpeg.data(), jpeg.size(), &width, &height, &subsampling, &colourspace) != 0)
        throw std::runtime_error(tjGetErrorStr2(handle));
    return QSize(width, height);
}

}  // namespace bench
