// The main window as designed: every control's place, size, colour and settings.
#include <algorithm>
#include <map>
#include <string>

#include "app/vizOdeRodid.h"
#include "runtime/PictureFiles.h"
#include "runtime/SystemColours.h"

namespace {

// The kind decides which member CreateControls fills; all but Button become a PictureBox.
enum class Kind { Source, Preview, BlueCopy, Canvas, Button };

// One row of kDesign. A row's place in the table sets the stacking, while tabIndex alone sets the
// keyboard order.
struct ControlDesign {
    Kind kind;
    int index;  // element of the control array, or the button's position below
    float left, top, width, height;
    // Applied to picture boxes only; the button branch reads neither this nor backColor.
    bool visible;
    uint32_t backColor;
    // Must be unique: a repeated value would replace the earlier control in byTabIndex and drop it
    // from the tab order.
    int tabIndex;
    const char* caption;
};

// Blue is the high byte here (0x00BBGGRR). ZoomPic ANDs the preview onto it, so a pixel of red 96,
// green 222, blue 136 becomes 0, 0, 136.
constexpr uint32_t kBlue = 0x00FF0000;
constexpr uint32_t kDesktop = rt::kDesktopColour;
constexpr uint32_t kWindow = rt::kWindowBackground;
// The values index both button arrays in CreateControls, so all three must keep the same order:
// Save is 2 and picks "cmdSave" and cmdSave_.
enum ButtonId { File, Tiling, Save, Quit };

// Topmost first: the order in which the boxes lie over one another.
constexpr ControlDesign kDesign[] = {
    {Kind::BlueCopy, 4, 5400, 480, 3495, 615, false, kBlue, 19, nullptr},
    {Kind::BlueCopy, 3, 4140, 180, 3495, 615, false, kBlue, 18, nullptr},
    {Kind::Preview, 4, 4800, 60, 855, 1095, true, kDesktop, 17, nullptr},
    {Kind::Preview, 3, 3600, 435, 855, 1095, true, kDesktop, 16, nullptr},
    {Kind::Source, 4, 4620, 5100, 4800, 3600, false, kWindow, 15, nullptr},
    {Kind::Source, 3, 2880, 4320, 4800, 3600, false, kWindow, 14, nullptr},
    {Kind::Source, 2, 1980, 3540, 4800, 3600, false, kWindow, 13, nullptr},
    {Kind::Preview, 2, 2400, 795, 855, 1095, true, kDesktop, 11, nullptr},
    {Kind::Preview, 1, 1200, 1170, 855, 1095, true, kDesktop, 10, nullptr},
    {Kind::BlueCopy, 2, 1620, 540, 3495, 615, false, kBlue, 9, nullptr},
    {Kind::BlueCopy, 1, 120, 420, 3495, 615, false, kBlue, 8, nullptr},
    {Kind::Button, Quit, 3240, 0, 975, 375, true, 0, 5, "&Quit"},
    {Kind::Button, Tiling, 1080, 0, 975, 375, true, 0, 4, "&Tiling"},
    {Kind::Button, Save, 2160, 0, 975, 375, true, 0, 3, "&Save"},
    {Kind::Button, File, 30, 0, 975, 375, true, 0, 1, "&File"},
    {Kind::Canvas, 0, 5880, 120, 255, 135, true, kWindow, 2, nullptr},
    {Kind::Preview, 0, 0, 1530, 855, 1095, true, kDesktop, 7, nullptr},
    {Kind::Source, 0, 1260, 2880, 4800, 3600, false, kWindow, 0, nullptr},
    {Kind::BlueCopy, 0, 480, 360, 3495, 615, false, kBlue, 6, nullptr},
    {Kind::Source, 1, 0, 2220, 4800, 3600, false, kWindow, 12, nullptr},
};

// The name a control has in the design, "picZoom(2)" for instance.
std::string ControlName(Kind kind, int index) {
    // The canvas is no array element, so its index is ignored. Buttons must not come here: the
    // last choice below would name them picCol.
    if (kind == Kind::Canvas) return "Picture3";
    const char* array = kind == Kind::Source ? "picSrc" : kind == Kind::Preview ? "picZoom" : "picCol";
    return std::string(array) + "(" + std::to_string(index) + ")";
}

}  // namespace

// Called from the constructor. The loop has to finish first, because the accessors used after it
// dereference the pointers it fills.
void vizOdeRodid::CreateControls() {
    // Controls are created in stacking order; the map sorts them by tab index meanwhile.
    std::map<int, rt::TabStop> byTabIndex;
    // Qt stacks a later child above an earlier one, so the bottom one comes first.
    for (auto it = std::rbegin(kDesign); it != std::rend(kDesign); ++it) {
        const ControlDesign& d = *it;
        if (d.kind == Kind::Button) {
            auto* button = new rt::CommandButton(this);
            const char* names[] = {"cmdFile", "cmdTiling", "cmdSave", "cmdQuit"};
            button->SetName(names[d.index]);
            button->SetCaption(d.caption);
            button->Move(d.left, d.top, d.width, d.height);
            // Holds the addresses of the member pointers, so the row's index picks the member to
            // set.
            rt::CommandButton** slot[] = {&cmdFile_, &cmdTiling_, &cmdSave_, &cmdQuit_};
            *slot[d.index] = button;
            byTabIndex.insert_or_assign(d.tabIndex, button);
            continue;
        }
        auto* box = new rt::PictureBox(this);
        // ZoomPic scales the source box's own Height and Width, so that box has to follow the size
        // of its picture.
        box->SetAutoSize(d.kind == Kind::Source);
        // ZoomPic paints on the previews and blue copies and reads the result back through
        // Image(); source boxes are not painted on.
        box->SetAutoRedraw(d.kind != Kind::Source);
        box->SetBackColor(d.backColor);
        box->Move(d.left, d.top, d.width, d.height);
        box->SetVisible(d.visible);
        switch (d.kind) {
        case Kind::Source: picSrc_[d.index] = box; break;
        case Kind::Preview: picZoom_[d.index] = box; break;
        case Kind::BlueCopy: picCol_[d.index] = box; break;
        // Only the canvas gets here, as buttons have already continued.
        default: Picture3_ = box; break;
        }
        box->SetName(ControlName(d.kind, d.index));
        byTabIndex.insert_or_assign(d.tabIndex, box);
    }

    std::vector<rt::TabStop> tabOrder;
    // Keys come out ascending: picSrc(0) at 0, cmdFile at 1, Picture3 at 2, cmdSave at 3.
    for (const auto& [index, control] : byTabIndex) tabOrder.push_back(control);
    SetTabOrder(tabOrder);

    // The built-in picture is stored with the window, in the first slot only.
    picSrc(0).SetPicture(rt::LoadPicture(kBuiltInPicture).Value());

    NameSlots();

    // Each handler captures i by value and so keeps its own slot number after the loop ends.
    for (int16_t i = 0; i < 5; ++i) {
        picZoom(i).onMouseDown = [this, i](int16_t b, int16_t s, float x, float y) { picZoom_MouseDown(i, b, s, x, y); };
        picCol(i).onMouseDown = [this, i](int16_t b, int16_t s, float x, float y) { picCol_MouseDown(i, b, s, x, y); };
        // Both boxes of a slot take picture files dropped from a file manager.
        picZoom(i).SetOLEDropMode(1);
        picCol(i).SetOLEDropMode(1);
        // This only answers whether a drop would be taken; the drop handler asks TakesDrops again,
        // since the state may have changed.
        picZoom(i).onOLEDragOver = [this, i] { return picZoom_OLEDragOver(i); };
        picCol(i).onOLEDragOver = [this, i] { return picCol_OLEDragOver(i); };
        picZoom(i).onOLEDragDrop = [this, i](const std::vector<std::string>& files) { picZoom_OLEDragDrop(i, files); };
        picCol(i).onOLEDragDrop = [this, i](const std::vector<std::string>& files) { picCol_OLEDragDrop(i, files); };
        // The key code goes by reference because the handler sets it to 0 once it has acted on the
        // key.
        picZoom(i).onKeyDown = [this, i](int16_t& k, int16_t s) { picZoom_KeyDown(i, k, s); };
        picCol(i).onKeyDown = [this, i](int16_t& k, int16_t s) { picCol_KeyDown(i, k, s); };
    }
    // The canvas and the buttons are single controls, so their handlers carry no index.
    Picture3().onClick = [this] { Picture3_Click(); };
    Picture3().onKeyDown = [this](int16_t& k, int16_t s) { Picture3_KeyDown(k, s); };
    cmdFile().onClick = [this] { cmdFile_Click(); };
    cmdTiling().onClick = [this] { cmdTiling_Click(); };
    cmdSave().onClick = [this] { cmdSave_Click(); };
    cmdQuit().onClick = [this] { cmdQuit_Click(); };
}
