#include <string>

#include "app/vizOdeRodid.h"
#include "dialog/frmSelImage.h"

// Opens the selection dialog for a slot and returns once it has been unloaded.
void vizOdeRodid::OpenSelImage(int16_t Index) {
    // The first use makes a new dialog; it is loaded at the caption, so Form_Load sees OldPic and PicIndex.
    frmSelImage& dialog = SelImage().Use(*this);
    dialog.OldPic = picSrc(Index).Picture();
    dialog.PicIndex = Index;
    dialog.SetCaption("画像 " + std::to_string(Index + 1) + "の選択");
    // The preview's place in the client area serves as a place on the screen.
    dialog.Move(picZoom(Index).Left(), picZoom(Index).Top());
    dialog.Show(1);
}
