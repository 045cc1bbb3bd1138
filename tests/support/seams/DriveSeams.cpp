// A table of volumes instead of the mounted ones, and a folder the run started in.
#include <algorithm>
#include <optional>

#include "runtime/DriveQuestions.h"
#include "runtime/DriveState.h"
#include "runtime/FileNames.h"
#include "runtime/MountedVolumes.h"
#include "support/TestSeams.h"
#include "support/seams/Wrap.h"

namespace rt {
namespace {

// Set while a test's table stands in for the mount table.
std::optional<std::vector<TestVolume>> table;
std::string workingDir;
// Replaced whenever the table is, so each table starts a run of its own.
DriveState* state = new DriveState;

const TestVolume* InTable(const std::string& mountPath) {
    for (const TestVolume& v : *table)
        if (CleanPath(v.mountPath) == mountPath) return &v;
    return nullptr;
}

void StartAfresh() {
    delete state;
    state = new DriveState;
}

}  // namespace

void SetVolumesForTests(const std::vector<TestVolume>& volumes, const std::string& working) {
    table = volumes;
    workingDir = working;
    StartAfresh();
}

void UseRealVolumesForTests() {
    table.reset();
    workingDir.clear();
    StartAfresh();
}

}  // namespace rt

// rt::DriveStateOfTheRun()
TESSALY_WRAP(rt::DriveState&, _ZN2rt18DriveStateOfTheRunEv, ()) { return *rt::state; }

// rt::ReadMountedVolumes()
TESSALY_WRAP(std::vector<std::string>, _ZN2rt18ReadMountedVolumesB5cxx11Ev, ()) {
    if (!rt::table) return TESSALY_REAL(_ZN2rt18ReadMountedVolumesB5cxx11Ev)();
    std::vector<std::string> mounts;
    for (const rt::TestVolume& v : *rt::table) mounts.push_back(rt::CleanPath(v.mountPath));
    std::sort(mounts.begin(), mounts.end());
    return mounts;
}

// rt::WorkingFolder()
TESSALY_WRAP(std::string, _ZN2rt13WorkingFolderB5cxx11Ev, ()) {
    return rt::table ? rt::workingDir : TESSALY_REAL(_ZN2rt13WorkingFolderB5cxx11Ev)();
}

// rt::AskDrive(drive, question, path): a volume of the table that is not ready never answers.
TESSALY_WRAP(rt::Result<bool>, _ZN2rt8AskDriveERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEPFbS7_ES7_,
             (const std::string& drive, bool (*question)(const std::string&), const std::string& path)) {
    if (rt::table)
        if (const rt::TestVolume* v = rt::InTable(drive); v && !v->ready) return rt::NotAnswering(drive);
    return TESSALY_REAL(_ZN2rt8AskDriveERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEPFbS7_ES7_)(drive, question, path);
}
