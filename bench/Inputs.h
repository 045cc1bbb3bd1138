#pragma once
// The benchmark's inputs, made from seeds so that every run measures the same files.
#include <turbojpeg.h>

#include <QImage>
#include <QSize>
#include <string>
#include <vector>

namespace bench {

constexpr int kPhotoMegapixels[] = {2, 12, 24, 50};

// A photo-like picture: smooth gradients and shading with fine noise, RGB32.
QImage PhotoLike(int width, int height, uint32_t seed);

// The JPEG (quality 90) of mp megapixels made from seed.
std::string PhotoPath(const std::string& dir, int mp, int seed);
// A second JPEG of about mp megapixels, of another size (4:3 instead of 3:2), so
// that going from one to the other needs fresh buffers, as picking another photo does.
std::string OtherSizePhotoPath(const std::string& dir, int mp);

// A folder of count files, a tenth of them pictures.
std::string FolderPath(const std::string& dir, int count);
// A folder of count pictures, as a camera's card holds them.
std::string PictureFolderPath(const std::string& dir, int count);

// The whole file, or nothing when it cannot be read.
std::vector<unsigned char> ReadFile(const std::string& path);
// The size a JPEG's header gives; throws with TurboJPEG's reason.
QSize JpegSize(tjhandle handle, const std::vector<unsigned char>& jpeg);

// Writes what is missing under dir; 0 on success.
int MakeInputs(const std::string& dir);

}  // namespace bench
