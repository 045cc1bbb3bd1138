// Picture files that reach the slots from outside the dialog: dropped on a
// slot from a file manager, or named on the command line.
#include <cstdio>
#include <string>
#include <vector>

#include "app/LoadFailureText.h"
#include "app/vizOdeRodid.h"
#include "dialog/frmSelImage.h"
#include "runtime/App.h"
#include "runtime/MsgBox.h"
#include "runtime/PictureLoader.h"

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
// to the last; a file that does not load leaves its slot as it was. Each file
// decodes in the background while the window goes on handling events.
void vizOdeRodid::LoadFilesIntoSlots(int16_t Index, const std::vector<std::string>& Files) {
    bLoadingFiles = true;
    FileLoader = std::make_unique<rt::PictureLoader>();
    for (const std::string& path : Files) {
        if (Index > kLastSlot) break;
        if (!LoadFileIntoSlot(Index, path)) break;
        ++Index;
    }
    FileLoader.reset();
    bLoadingFiles = false;
}

// As OK in the dialog does: the picture goes into the slot and the slot is
// rendered, or the user hears why not and the slot keeps its picture. False
// when the loading was stopped meanwhile.
bool vizOdeRodid::LoadFileIntoSlot(int16_t Index, const std::string& path) {
    const rt::Result<rt::LoadedPicture> loaded = FileLoader->Wait(path);
    if (!loaded) return false;
    const rt::Result<rt::Picture>& picture = loaded.Value().picture;
    if (picture)
        ShowInSlot(Index, picture.Value());
    else
        rt::rtcMsgBox(LoadFailureText(path, picture.Reason()), rt::vbCritical, rt::App::Title());
    return true;
}

// The user has moved on to something else that uses the slots; what is loaded stays.
void vizOdeRodid::StopLoadingFiles() {
    if (FileLoader) FileLoader->Cancel();
}
