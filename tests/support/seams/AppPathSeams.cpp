// The program's folder, and the files its executable is found from.
#include "runtime/App.h"
#include "runtime/ExecutablePath.h"
#include "support/TestSeams.h"
#include "support/seams/Wrap.h"

namespace rt::App {
namespace {
// An empty string in any of these three means no override, and the wrappers below then use the
// real value.
std::string folder;
std::string exeLink;
std::string maps;
}  // namespace

void SetPathForTests(const std::string& path) { folder = path; }

// The two are judged separately: with link set and memoryMap empty, only the link is replaced and
// the caller's own maps path still goes through.
void SetProgramFilesForTests(const std::string& link, const std::string& memoryMap) {
    exeLink = link;
    maps = memoryMap;
}

}  // namespace rt::App

// rt::App::Path()
TESSALY_WRAP(std::string, _ZN2rt3App4PathB5cxx11Ev, ()) {
    return rt::App::folder.empty() ? TESSALY_REAL(_ZN2rt3App4PathB5cxx11Ev)() : rt::App::folder;
}

// rt::App::PathFound()
TESSALY_WRAP(bool, _ZN2rt3App9PathFoundEv, ()) {
    // A set folder counts as found without the real function being asked.
    return !rt::App::folder.empty() || TESSALY_REAL(_ZN2rt3App9PathFoundEv)();
}

// rt::ExecutablePath(const std::string& link, const std::string& maps)
TESSALY_WRAP(rt::Result<std::string>, _ZN2rt14ExecutablePathERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES7_,
             (const std::string& link, const std::string& maps)) {
    // The real search still runs; only its inputs are swapped.
    return TESSALY_REAL(_ZN2rt14ExecutablePathERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES7_)(
        rt::App::exeLink.empty() ? link : rt::App::exeLink, rt::App::maps.empty() ? maps : rt::App::maps);
}
