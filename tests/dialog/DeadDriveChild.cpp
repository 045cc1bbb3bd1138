// Asks a drive that never answers, then ends as the program does, through Qt's
// own exit; DeadMountTest checks that the end comes.
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "runtime/Drives.h"
#include "support/TestSeams.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    // Registered first, so it runs last of everything exit() does.
    std::atexit([] {
        std::puts("exited");
        std::fflush(stdout);
    });
    QCoreApplication application(argc, argv);
    rt::UseRealVolumesForTests();
    std::puts(rt::rtcChangeDrive(argv[1]) ? "changed" : "not ready");
    std::fflush(stdout);
    return 0;
}
