// What assistive technology says of the slots and the canvas, and the tip that
// tells how a slot gets another picture.
#include <string>

#include "app/vizOdeRodid.h"
#include "runtime/FileNames.h"

namespace {

const char* const kHowToChoose = "右クリックかメニューキーで別の画像を選べます。";
const char* const kTip = "右クリックかメニューキーで画像を選べます。";

std::string Number(int i) { return std::to_string(i + 1); }

}  // namespace

void vizOdeRodid::NameSlots() {
    for (int i = 0; i <= 4; ++i) {
        // Numbered from 1, as the dialog's caption numbers them.
        picZoom(i).SetAccessibleName("画像 " + Number(i) + "のプレビュー");
        picCol(i).SetAccessibleName("画像 " + Number(i) + "の青いコピー");
        picZoom(i).SetToolTip(kTip);
        picCol(i).SetToolTip(kTip);
    }
    Picture3().SetAccessibleName("コラージュ");
    Picture3().SetAccessibleDescription("クリックするか、Enter キーかスペースキーを押すと止まります。");
}

void vizOdeRodid::DescribeSlot(int i) {
    const std::string& file = picSrc(i).Picture().File();
    std::string shown;
    if (file == kBuiltInPicture) shown = "表示中: 組み込みの画像。";
    else if (!file.empty()) shown = "表示中: " + rt::DisplayName(rt::BaseName(file)) + "。";
    picZoom(i).SetAccessibleDescription(shown + kHowToChoose);
    picCol(i).SetAccessibleDescription(shown + kHowToChoose);
}
