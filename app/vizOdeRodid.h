#pragma once
// The main window: five picture slots, the collage canvas and four buttons.
// Slot i is picSrc(i) (the picture, never shown), picZoom(i) (the preview at
// 0.75) and picCol(i) (the blue copy, flush right of the preview).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/CommandButton.h"
#include "runtime/Form.h"
#include "runtime/PaintsAhead.h"
#include "runtime/PictureBox.h"
#include "runtime/PictureLoader.h"

class vizOdeRodid : public rt::Form {
public:
    vizOdeRodid();

    // Folder last shown in the selection dialog; it opens there next time.
    std::string DefDir;
    // The dialog's preview check box, carried to the next opening.
    bool bPrev = false;

    // Renders slot idx (or all five for -1) from its picture, scaled by sZoom.
    void ZoomPic(float sZoom, const int16_t& idx);
    // What ZoomPic(sZoom, idx) of one slot will paint, for making it ahead.
    rt::PaintsAhead ZoomPicAhead(float sZoom, int16_t idx);
    // Gives slot Index the picture and renders it at 0.75, as the dialog does for
    // a preview, for OK and for cancel.
    void ShowInSlot(int16_t Index, const rt::Picture& picture);
    // Loads the files named on the command line into slots 0 to 4, in order;
    // more than five: the rest are left out, said on standard error.
    void OpenFiles(const std::vector<std::string>& Files);

    rt::PictureBox& picSrc(int i) { return *picSrc_.at(i); }
    rt::PictureBox& picZoom(int i) { return *picZoom_.at(i); }
    rt::PictureBox& picCol(int i) { return *picCol_.at(i); }
    rt::PictureBox& Picture3() { return *Picture3_; }
    rt::CommandButton& cmdFile() { return *cmdFile_; }
    rt::CommandButton& cmdTiling() { return *cmdTiling_; }
    rt::CommandButton& cmdSave() { return *cmdSave_; }
    rt::CommandButton& cmdQuit() { return *cmdQuit_; }

protected:
    void Form_Load() override;
    void Form_Unload(int16_t& Cancel) override;

private:
    // The built-in picture, stored with the window.
    static constexpr const char* kBuiltInPicture = ":/assets/builtin.bmp";

    void CreateControls();

    void cmdFile_Click();
    void cmdQuit_Click();
    void picZoom_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
    void picCol_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
    void BringSlotToFrontAndOpenDialogOnRightClick(int16_t Index, int16_t Button);
    // Picture files dropped on a slot from a file manager: taken only in the slot
    // view, with no dialog open and no tiling run going; loaded from that slot on.
    bool picZoom_OLEDragOver(int16_t Index);
    bool picCol_OLEDragOver(int16_t Index);
    void picZoom_OLEDragDrop(int16_t Index, const std::vector<std::string>& Files);
    void picCol_OLEDragDrop(int16_t Index, const std::vector<std::string>& Files);
    bool TakesDrops();
    void LoadFilesIntoSlots(int16_t Index, const std::vector<std::string>& Files);
    bool LoadFileIntoSlot(int16_t Index, const std::string& path);
    // Tiling or a slot's dialog while files still load: the one decoding and the rest are left out.
    void StopLoadingFiles();
    // The keyboard's right click on a slot, for a user without a mouse.
    void picZoom_KeyDown(int16_t Index, int16_t& KeyCode, int16_t Shift);
    void picCol_KeyDown(int16_t Index, int16_t& KeyCode, int16_t Shift);
    // Names the slots' boxes for assistive technology, with a tip on how to choose a picture.
    void NameSlots();
    // Tells assistive technology which file slot i shows now.
    void DescribeSlot(int i);
    // The slot view back: the canvas hidden, every preview and blue copy shown.
    void ShowSlotView();
    // File, Tiling, Save and Quit all taking clicks, or none of them.
    void SetButtonsEnabled(bool enabled);

    // Opens the image selection dialog for a slot and returns when it is closed.
    void OpenSelImage(int16_t Index);

    // The collage canvas.
    void cmdTiling_Click();
    void TilePic();
    void ClearCanvasForARun();
    void TilePasses();
    void Picture3_Click();
    // The keyboard's click on the canvas.
    void Picture3_KeyDown(int16_t& KeyCode, int16_t Shift);
    void cmdSave_Click();

    int32_t lScrWidth = 0;
    int32_t lScrHeight = 0;
    bool bStop = false;
    // A run is in progress; a Tiling click during it asks it to start afresh.
    bool bRunning = false;
    bool bRestart = false;
    // Files given from outside are loading into the slots.
    bool bLoadingFiles = false;
    // Decodes them in the background while they load; null otherwise, so no picture is kept after.
    std::unique_ptr<rt::PictureLoader> FileLoader;

    std::array<rt::PictureBox*, 5> picSrc_{};
    std::array<rt::PictureBox*, 5> picZoom_{};
    std::array<rt::PictureBox*, 5> picCol_{};
    rt::PictureBox* Picture3_ = nullptr;
    rt::CommandButton* cmdFile_ = nullptr;
    rt::CommandButton* cmdTiling_ = nullptr;
    rt::CommandButton* cmdSave_ = nullptr;
    rt::CommandButton* cmdQuit_ = nullptr;
};
