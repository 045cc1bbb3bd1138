#include "runtime/StoppableDevice.h"

namespace rt {

StoppableDevice::StoppableDevice(QIODevice& file, std::stop_token stop) : file_(file), stop_(std::move(stop)) {
    // Unbuffered: each read of the reader reaches readData, so a stop is seen at once.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QIODevice::seek(file_.pos());
}

bool StoppableDevice::seek(qint64 pos) { return file_.seek(pos) && QIODevice::seek(pos); }

qint64 StoppableDevice::readData(char* data, qint64 maxSize) {
    if (stop_.stop_requested()) return -1;
    return file_.read(data, maxSize);
}

}  // namespace rt
