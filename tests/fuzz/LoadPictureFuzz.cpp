// libFuzzer target: any bytes given to LoadPicture give a picture or a
// RuntimeError with a reason, never a crash, a hang or undefined behaviour.
#include <sys/mman.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QImage>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "runtime/JpegDecoder.h"
#include "runtime/PictureFiles.h"
#include "runtime/PictureImage.h"
#include "support/TestSeams.h"

namespace {

int g_file = -1;     // one in-memory regular file, rewritten for every input
std::string g_path;  // its name, as a user's file would be named

// Qt's decoders are not instrumented, so the fuzzer learns about them only from
// what comes out: each distinct reason, size class and pixel format counts as
// new coverage.
__attribute__((section("__libfuzzer_extra_counters"))) uint8_t g_outcomes[4096];

void Count(const std::string& outcome) { ++g_outcomes[std::hash<std::string>{}(outcome) % sizeof g_outcomes]; }

int SizeClass(int n) { return n <= 0 ? 0 : 32 - __builtin_clz(unsigned(n)); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication application(*argc, *argv);  // finds the image plugins
    // Fresh pixel buffers start as a value no decoder writes: a picture showing
    // it holds memory its decoder never wrote.
    rt::SetFreshPixelsMarkedForTests(true);
    g_file = ::memfd_create("fuzz-picture", MFD_CLOEXEC);
    if (g_file < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    g_path = "/proc/self/fd/" + std::to_string(g_file);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (::ftruncate(g_file, 0) != 0 || ::pwrite(g_file, data, size, 0) != ssize_t(size)) std::abort();
    try {
        const rt::Picture picture = rt::LoadPicture(g_path).Value();
        const QImage& pixels = picture.Pixels();
        if (pixels.isNull() || int64_t(pixels.width()) * pixels.height() > rt::kMaxPicturePixels) std::abort();
        // Every pixel was written (and the last one exists, so memory that is short shows).
        for (int y = 0; y < pixels.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
            for (int x = 0; x < pixels.width(); ++x)
                if (row[x] == rt::kUnwrittenPixelForTests) std::abort();
        }
        Count("picture " + std::to_string(SizeClass(pixels.width())) + "x" + std::to_string(SizeClass(pixels.height())) +
              " format " + std::to_string(int(pixels.format())));
    } catch (const rt::RuntimeError& error) {
        if (std::string(error.what()).empty()) std::abort();
        std::string reason = error.what();  // without the sizes it may name
        std::erase_if(reason, [](char c) { return c >= '0' && c <= '9'; });
        Count(reason);
    }
    return 0;
}
