#pragma once
// Writing a 24-bit Windows bitmap in large pieces. The file's data is handed to
// the disk piece by piece while the next one is converted, so that little is left
// for the final flush of a QSaveFile.
#include <QIODevice>
#include <QImage>

#include "runtime/Result.h"

namespace rt {

// Writes image (Format_RGB32) as an uncompressed, bottom-up 24-bit bitmap at the
// device's current position. False when a write failed; the device tells why.
bool WriteBitmap24(QIODevice& file, const QImage& image);

// The same into an open file, from its start; a failed write gives the system's
// reason, as ReasonForError tells it for a file being written.
Result<void> WriteBitmap24(int fd, const QImage& image);

}  // namespace rt
