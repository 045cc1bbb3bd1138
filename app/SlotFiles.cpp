// Picture files that reach the slots from outside the dialog: dropped on a
// slot from a file manager, or named on the command line.
#include <cstdio>
#include <string>
#include <vector>

#include "app/LoadFailureText.h"
#include "app/vizOdeRodid.h"
#include "dialog/frmSelImage.h"
#include "runtime/App.h"
#include "runtime/BusyCursor.h"
#include "runtime/MsgBox.h"
#include "runtime/PictureFiles.h"

namespace {
constexpr int16_t kLastSlot = 4;
}

bool vizOdeRodid::picZoom_OLEDragOver(int16_t Index) {
    (void)Index;
    return TakesDrops();
}

bool vizOdeRodid::picCol_OLEDragOver(int16_t Index) {
    (void)Index;
    return TakesDrops();
}

void vizOdeRodid::picZoom_OLEDragDrop(int16_t Index, const std::vector<std::string>& Files) {
    if (TakesDrops()) LoadFilesIntoSlots(Index, Files);
}

void vizOdeRodid::picCol_OLEDragDrop(int16_t Index, const std::vector<std::string>& Files) {
    if (TakesDrops()) LoadFilesIntoSlots(Index, Files);
}

// Only the slot view takes files, and only while nothing else has the slots: not
// while the dialog is open, a tiling run goes on or dropped files still load.
bool vizOdeRodid::TakesDrops() {
    return !SelImage().Get() && !bRunning && !Picture3().Visible() && !bLoadingFiles;
}

void vizOdeRodid::OpenFiles(const std::vector<std::string>& Files) {
    if (Files.size() > kLastSlot + 1) {
        std::string left = rt::App::ExeName() + ": 枠は 5 つなので、次のファイルは開きません / only five slots, left out:";
        for (size_t i = kLastSlot + 1; i < Files.size(); ++i) left += " " + Files[i];
        std::fputs((left + "\n").c_str(), stderr);
    }
    LoadFilesIntoSlots(0, Files);
}

// The first file goes into slot Index, each further one into the next slot, up
// to the last; a file that does not load leaves its slot as it was.
void vizOdeRodid::LoadFilesIntoSlots(int16_t Index, const std::vector<std::string>& Files) {
    bLoadingFiles = true;
    for (const std::string& path : Files) {
        if (Index > kLastSlot) break;
        LoadFileIntoSlot(Index, path);
        ++Index;
    }
    bLoadingFiles = false;
}

// As OK in the dialog does: the picture goes into the slot and the slot is
// rendered, or the user hears why not and the slot keeps its picture.
void vizOdeRodid::LoadFileIntoSlot(int16_t Index, const std::string& path) {
    std::string failure;
    {
        const rt::BusyCursor busy;
        const rt::Result<rt::Picture> loaded = rt::LoadPicture(path);
        if (loaded) {
            ShowInSlot(Index, loaded.Value());
            return;
        }
        failure = loaded.Reason();
    }
    rt::rtcMsgBox(LoadFailureText(path, failure), rt::vbCritical, rt::App::Title());
}
