#include "app/vizOdeRodid.h"

#include "app/Program.h"
#include "runtime/App.h"
#include "runtime/KeyCodes.h"
#include "runtime/Numbers.h"
#include "runtime/Screen.h"
#include "runtime/SystemColours.h"

vizOdeRodid::vizOdeRodid() {
    // The window needs the program's built-in picture and its name.
    rt::App::Introduce(TessalyDudez());
    SetDesignCaption(rt::App::Title());
    SetClientSize(8790, 10140);
    SetStartCentred(true);
    SetStartMaximized(true);
    SetBackColor(rt::kDesktopColour);
    SetIcon(":/assets/tessaly.ico");
    CreateControls();
}

void vizOdeRodid::Form_Load() {
    // All five slots share the one built-in picture.
    for (int i = 1; i <= 4; ++i) picSrc(i).SetPicture(picSrc(0).Picture());
    lScrWidth = rt::CLng(rt::Screen::Width());
    lScrHeight = rt::CLng(rt::Screen::Height());
    ZoomPic(0.75f, -1);
    Show();
    // The canvas covers the whole screen, so it reaches below the client area.
    Picture3().Move(0, 0, rt::Screen::Width(), rt::Screen::Height());
    Picture3().SetBackColor(rt::kDesktopColour);
    Picture3().SetVisible(false);
}

void vizOdeRodid::Form_Unload(int16_t& Cancel) {
    (void)Cancel;
    rt::EndProgram();
}

void vizOdeRodid::cmdFile_Click() { ShowSlotView(); }

void vizOdeRodid::ShowSlotView() {
    Picture3().SetVisible(false);
    for (int i = 0; i <= 4; ++i) {
        picZoom(i).SetVisible(true);
        picCol(i).SetVisible(true);
    }
}

void vizOdeRodid::SetButtonsEnabled(bool enabled) {
    cmdFile().SetEnabled(enabled);
    cmdQuit().SetEnabled(enabled);
    cmdSave().SetEnabled(enabled);
    cmdTiling().SetEnabled(enabled);
}

void vizOdeRodid::ShowInSlot(int16_t Index, const rt::Picture& picture) {
    picSrc(Index).SetPicture(picture);
    ZoomPic(0.75f, Index);
}

void vizOdeRodid::cmdQuit_Click() { Unload(); }

void vizOdeRodid::picZoom_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y) {
    (void)Shift, (void)X, (void)Y;
    BringSlotToFrontAndOpenDialogOnRightClick(Index, Button);
}

void vizOdeRodid::picCol_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y) {
    (void)Shift, (void)X, (void)Y;
    BringSlotToFrontAndOpenDialogOnRightClick(Index, Button);
}

namespace {

// The keys that do on a slot what a right click does: the context-menu key and
// Shift+F10, as on the rest of the desktop, and Enter and Space, as on a button.
bool IsRightClickKey(int16_t KeyCode, int16_t Shift) {
    switch (KeyCode) {
    case rt::vbKeyContextMenu: return (Shift & (rt::vbCtrlMask | rt::vbAltMask)) == 0;
    case rt::vbKeyF10: return Shift == rt::vbShiftMask;
    case rt::vbKeyReturn:
    case rt::vbKeySpace: return Shift == 0;
    default: return false;
    }
}

}  // namespace

void vizOdeRodid::picZoom_KeyDown(int16_t Index, int16_t& KeyCode, int16_t Shift) {
    if (!IsRightClickKey(KeyCode, Shift)) return;
    KeyCode = 0;
    picZoom_MouseDown(Index, 2, 0, 0, 0);
}

void vizOdeRodid::picCol_KeyDown(int16_t Index, int16_t& KeyCode, int16_t Shift) {
    if (!IsRightClickKey(KeyCode, Shift)) return;
    KeyCode = 0;
    picCol_MouseDown(Index, 2, 0, 0, 0);
}

// Any button brings the slot to the front; the right one also opens the dialog.
void vizOdeRodid::BringSlotToFrontAndOpenDialogOnRightClick(int16_t Index, int16_t Button) {
    picZoom(Index).ZOrder();
    picCol(Index).ZOrder();
    if (Button != 2) return;
    StopLoadingFiles();
    OpenSelImage(Index);
}
