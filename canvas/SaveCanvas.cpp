// Saving the canvas as Tessaly.bmp beside the program.
#include "app/vizOdeRodid.h"
#include "runtime/App.h"
#include "runtime/FileNames.h"
#include "runtime/MsgBox.h"
#include "runtime/PictureFiles.h"

void vizOdeRodid::cmdSave_Click() {
    // Without the program's folder there is nowhere the file belongs: write nothing.
    if (!rt::App::PathFound()) {
        rt::rtcMsgBox("プログラムのあるフォルダーが見つからないため、Tessaly.bmp を保存できませんでした。", rt::vbCritical,
                      rt::App::Title());
        return;
    }
    const std::string path = rt::JoinPath(rt::App::Path(), "Tessaly.bmp");
    Picture3().SetPicture(Picture3().Image());
    if (const rt::Result<void> saved = rt::SavePicture(Picture3().Picture(), path); !saved) {
        // The old file is still whole; the canvas stays in view so the user can try again.
        rt::rtcMsgBox(std::string("[") + rt::DisplayName(path) + "]を作成できませんでした。\n" + saved.Reason(), rt::vbCritical, rt::App::Title());
        return;
    }
    // The path as a person can read it, whatever bytes the folder's name holds.
    rt::rtcMsgBox(std::string("[") + rt::DisplayName(path) + "]という名前で作成しました。", rt::vbInformation, rt::App::Title());
    ShowSlotView();
}
