/*
 * Parks the thread that decodes one chosen file until the test lets it go. The constructor
 * installs a hook that sends each decode to Hold, which lets other paths through at once.
 */
#include "support/HeldDecode.h"

#include <QImage>
#include <QImageWriter>
#include <QString>
#include <cstdint>

#include "support/TestSeams.h"

namespace testsupport {

HeldDecode::HeldDecode(std::string path) : path_(std::move(path)) {
    rt::SetDecodeHookForTests([this](const std::string& path) { Hold(path); });
}

HeldDecode::~HeldDecode() {
    // Must come before the wait below, which would otherwise block on a decode that is still held.
    Release();
    // A decode that is held still reaches this object's Hold; it must have left it.
    rt::WaitForDecodesForTests();
    rt::SetDecodeHookForTests(nullptr);
}

bool HeldDecode::Holding() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return holding_;
}

void HeldDecode::Release() {
    const std::lock_guard<std::mutex> lock(mutex_);
    release_ = true;
    released_.notify_all();
}

void HeldDecode::Hold(const std::string& path) {
    if (path != path_) return;
    std::unique_lock<std::mutex> lock(mutex_);
    holding_ = true;
    // Waiting gives up the mutex, so Holding and Release can take it meanwhile. A Release that
    // came first makes this return at once.
    released_.wait(lock, [this] { return release_; });
    holding_ = false;
}

std::string WriteProgressiveJpeg(const std::string& path, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // A fixed seed gives the same noise, and so the same picture, on every run.
    uint32_t state = 12345;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            row[x] = 0xFF000000u | (state >> 8);
        }
    }
    QImageWriter writer(QString::fromStdString(path), "JPEG");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(true);
    return writer.write(image) ? path : std::string();
}

}  // namespace testsupport
