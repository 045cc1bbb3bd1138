#pragma once
// Holds the background decode of one file at its start, until released, so a
// test sees what the windows do while that file decodes without racing it.
// Released at the latest when the object goes.
#include <condition_variable>
#include <mutex>
#include <string>

namespace testsupport {

class HeldDecode {
public:
    explicit HeldDecode(std::string path);
    ~HeldDecode();
    HeldDecode(const HeldDecode&) = delete;
    HeldDecode& operator=(const HeldDecode&) = delete;

    // A decode of the file has started and waits to be released.
    bool Holding();
    // Lets it (and any later decode of the file) go on.
    void Release();

private:
    void Hold(const std::string& path);

    const std::string path_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool holding_ = false;
    bool release_ = false;
};

// A progressive JPEG of noise, which costs its decoder real work at every scan;
// written to path, which is returned (empty when it could not be written).
std::string WriteProgressiveJpeg(const std::string& path, int width, int height);

}  // namespace testsupport
