#include "dialog/frmSelImage.h"

#include "app/LoadFailureText.h"
#include "app/vizOdeRodid.h"
#include "runtime/App.h"
#include "runtime/Drives.h"
#include "runtime/FileNames.h"
#include "runtime/MsgBox.h"
#include "runtime/PictureFiles.h"
#include "runtime/PictureLoader.h"

rt::FormReference<frmSelImage>& SelImage() {
    static rt::FormReference<frmSelImage> reference;
    return reference;
}

frmSelImage::frmSelImage(vizOdeRodid& owner) : vizOdeRodid_(owner) {
    // No caption and no position of its own: the opener sets both.
    SetClientSize(5595, 3570);
    SetDialogFrame();
    SetOwner(owner);
    CreateControls();
}

// The controls in tab order.
void frmSelImage::CreateControls() {
    // Each list is named for what it holds; a screen reader would otherwise name the
    // drive list by the drive it shows, and the other two not at all.
    Drive1_ = new rt::DriveListBox(this);
    Drive1_->Move(120, 120, 2475, 300);
    Drive1_->SetAccessibleName("ドライブ");

    Dir1_ = new rt::DirListBox(this);
    Dir1_->Move(120, 540, 2415, 2400);
    Dir1_->SetAccessibleName("フォルダー");

    File1_ = new rt::FileListBox(this);
    File1_->Move(2700, 120, 2775, 2790);
    File1_->SetPattern("*.bmp;*.jpg;*.jpeg;*.gif");
    File1_->SetAccessibleName("画像ファイル");

    chkPreview_ = new rt::CheckBox(this);
    chkPreview_->Move(180, 3120, 1575, 255);
    chkPreview_->SetCaption("プレビュー");

    cmdOK_ = new rt::CommandButton(this);
    cmdOK_->Move(3000, 3120, 1035, 315);
    cmdOK_->SetCaption("&OK");
    SetDefaultButton(cmdOK_);

    cmdNG_ = new rt::CommandButton(this);
    cmdNG_->Move(4200, 3120, 1275, 315);
    cmdNG_->SetCaption("キャンセル(&C)");
    SetCancelButton(cmdNG_);

    SetTabOrder({Drive1_, Dir1_, File1_, chkPreview_, cmdOK_, cmdNG_});

    Drive1_->onChange = [this] { Drive1_Change(); };
    Dir1_->onChange = [this] { Dir1_Change(); };
    File1_->onClick = [this] { File1_Click(); };
    chkPreview_->onClick = [this] { chkPreview_Click(); };
    cmdOK_->onClick = [this] { cmdOK_Click(); };
    cmdNG_->onClick = [this] { cmdNG_Click(); };
}

void frmSelImage::Form_Load() {
    // 1. The remembered folder, or the program's folder when it has gone.
    if (vizOdeRodid_.DefDir.empty() || rt::rtcDir(vizOdeRodid_.DefDir, rt::vbDirectory).empty())
        vizOdeRodid_.DefDir = rt::App::Path();
    // A program folder that cannot be read must not keep the dialog shut: the current folder opens.
    if (rt::rtcDir(vizOdeRodid_.DefDir, rt::vbDirectory).empty()) vizOdeRodid_.DefDir = rt::rtcCurrentDir();
    const std::string folder = vizOdeRodid_.DefDir;

    // 2. On another drive this runs Drive1_Change, which moves the lists to that drive's current folder,
    Drive1().SetDrive(rt::DriveOfPath(folder));
    // 3. and this brings them on to the folder of step 1 all the same.
    if (const rt::Result<void> shown = Dir1().SetPath(folder); !shown) {
        // Locked since it was remembered (or gone in the meantime): the user hears why, the lists
        // stay where they are, and the folder is remembered no longer.
        rt::rtcMsgBox(shown.Reason(), rt::vbCritical, rt::App::Title());
        vizOdeRodid_.DefDir = File1().Path();
    }

    // 4. Checking the box loads nothing yet: no file is selected.
    chkPreview().SetValue(vizOdeRodid_.bPrev ? 1 : 0);
}

void frmSelImage::Drive1_Change() {
    // 1. The drive of the folder shown before the change.
    const std::string kept = rt::DriveOfPath(Dir1().Path());
    // 2. and 3., the first to fail ending them.
    rt::Result<void> changed = rt::rtcChangeDrive(Drive1().Drive());
    if (changed) changed = Dir1().SetPath(rt::rtcCurrentDir());
    if (!changed) {
        rt::rtcMsgBox("ドライブ" + rt::DisplayName(Drive1().Drive()) + ":の準備ができていません。", rt::vbCritical,
                      rt::App::Title());
        // Runs this handler again for the drive of the folder shown; if that fails too, its own
        // message ends the chain, since the list then already shows that drive.
        Drive1().SetDrive(kept);
    }
}

void frmSelImage::Dir1_Change() {
    // The photo read ahead belongs to the folder shown before.
    Loader.DropReadAhead();
    File1().SetPath(Dir1().Path());
    vizOdeRodid_.DefDir = File1().Path();
}

void frmSelImage::File1_Click() {
    if (chkPreview().Value() == 1) PreviewSelectedFile();
}

void frmSelImage::chkPreview_Click() {
    vizOdeRodid_.bPrev = chkPreview().Value() != 0;
    // Unchecking stops nothing: a file selected while the box was checked still reaches the slot.
    if (File1().ListIndex() >= 0 && chkPreview().Value() == 1) PreviewSelectedFile();
    // What was read ahead is for previews to come.
    if (chkPreview().Value() == 0) Loader.DropReadAhead();
}

void frmSelImage::cmdOK_Click() {
    // With nothing selected there is nothing to load, and the dialog stays open.
    if (File1().ListIndex() < 0) return;
    // A file that cannot be read leaves the dialog open for another choice, and so
    // does cancelling or choosing another file while it loads.
    if (!LoadSelectedFile()) return;
    Unload();
}

void frmSelImage::cmdNG_Click() {
    // A preview still decoding must not cover the old picture afterwards.
    Loader.Cancel();
    vizOdeRodid_.ShowInSlot(PicIndex, OldPic);
    Unload();
}

void frmSelImage::Form_Unload(int16_t& Cancel) {
    (void)Cancel;
    // Nothing decoded from now on reaches the slot, whichever way the dialog closes.
    Loader.Cancel();
    SelImage().Clear();
}

std::string frmSelImage::SelectedPath() {
    // Exactly one separator, in a drive's root too.
    return rt::JoinPath(File1().Path(), File1().List(File1().ListIndex()));
}

void frmSelImage::PreviewSelectedFile() {
    // 1.
    const std::string path = SelectedPath();
    // 2. and 3. once the picture is decoded, unless another file has been chosen by then.
    Loader.Request(path, [this](const rt::LoadedPicture& loaded) {
        if (PutInSlotOrSayWhyNot(loaded)) ReadAheadNextFile();
    });
    // While photos decode slower than the user steps on, the row after this one
    // is read ahead of it: the loader takes it only then.
    ReadAheadNextFile();
}

void frmSelImage::ReadAheadNextFile() {
    // Only for previews to come: a preview that arrives after unchecking reads nothing ahead.
    if (chkPreview().Value() != 1) return;
    const int next = File1().ListIndex() + File1().LastStep();
    if (next < 0 || next >= File1().ListCount()) return;
    Loader.ReadAhead(rt::JoinPath(File1().Path(), File1().List(next)), vizOdeRodid_.ZoomPicAhead(0.75f, PicIndex));
}

bool frmSelImage::LoadSelectedFile() {
    // 1.
    const std::string path = SelectedPath();
    // A preview already decoded from this file is taken as it is; one still decoding is waited for.
    const rt::Result<rt::LoadedPicture> loaded = Loader.Wait(path);
    if (!loaded) return false;
    // The slot shows this very picture already.
    const rt::Result<rt::Picture>& picture = loaded.Value().picture;
    if (picture && vizOdeRodid_.picSrc(PicIndex).Picture().SameObject(picture.Value())) return true;
    // 2. and 3.
    return PutInSlotOrSayWhyNot(loaded.Value());
}

bool frmSelImage::PutInSlotOrSayWhyNot(const rt::LoadedPicture& loaded) {
    // The slot keeps its picture when the file cannot be read.
    if (!loaded.picture) {
        rt::rtcMsgBox(LoadFailureText(loaded.path, loaded.picture.Reason()), rt::vbCritical, rt::App::Title());
        return false;
    }
    vizOdeRodid_.ShowInSlot(PicIndex, loaded.picture.Value());
    return true;
}
