// Loads one picture in a fresh process and reports what it cost, for the tests
// that bound the memory of a load:
//
//   load_child PATH [AVAILABLE_BYTES]
//
// prints "<peak resident KB before> <peak resident KB after> <seconds> <ok|reason>".
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/PictureFiles.h"
#include "support/TestSeams.h"

namespace {
long PeakResidentKb() {
    long kb = -1;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
        std::fclose(status);
    }
    return kb;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    QCoreApplication application(argc, argv);
    if (argc > 2) rt::SetAvailableMemoryForTests(std::atoll(argv[2]));
    const long before = PeakResidentKb();
    std::string outcome = "ok";
    const auto start = std::chrono::steady_clock::now();
    try {
        rt::Picture picture = rt::LoadPicture(argv[1]).Value();
    } catch (const rt::RuntimeError& error) {
        outcome = error.what();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%ld %ld %.3f %s\n", before, PeakResidentKb(), seconds, outcome.c_str());
    return 0;
}
