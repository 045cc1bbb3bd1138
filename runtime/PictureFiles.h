#pragma once
// Reading picture files (PictureFiles.cpp) and writing them (PictureSaving.cpp).
// Both answer with a Result whose failure is a reason a person can read;
// neither shows anything.
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>

#include "runtime/Picture.h"
#include "runtime/Result.h"
#include "runtime/RuntimeError.h"

namespace rt {

// Pictures larger than this are refused before any pixel memory is taken:
// 120 megapixels (480 MB of 32-bit pixels) leaves room for 50-megapixel photos.
constexpr int64_t kMaxPicturePixels = 120'000'000;

// Reads a bitmap, JPEG or GIF (its first frame) file. Only as much of the file
// is read as the decoder needs. A picture whose buffers would not fit in the
// memory the system has available (less room for the rest of the desktop) is
// refused before any is taken. Photos with an orientation
// tag come upright. Fails when the file is missing, not a regular file,
// unreadable, not such a picture, too large or undecodable, or when memory
// runs out while it decodes.
Result<Picture> LoadPicture(const std::string& path);
// The same, ending within a moment once stop is requested (a decode the user no
// longer waits for); it then fails, and what it says is not for the user.
Result<Picture> LoadPicture(const std::string& path, std::stop_token stop);

// The empty picture.
Picture LoadPicture();

// Writes a 24-bit Windows bitmap, replacing a regular file of that name
// atomically, with the old file's owner and permissions where the process may
// keep them. Never writes through a symbolic link, nor into a folder, pipe or
// device of that name: those are refused. When writing fails, the old file
// stays whole and nothing else is left behind; SIGTERM, SIGINT and SIGHUP
// arriving meanwhile take effect once the file is whole or gone.
Result<void> SavePicture(const Picture& picture, const std::string& path);

}  // namespace rt
