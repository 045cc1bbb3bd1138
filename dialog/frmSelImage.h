#pragma once
// The image selection dialog: a drive list, a folder list, the picture files of
// the folder, a preview check box, OK and cancel. With preview on, each file the
// user selects goes straight into the slot it was opened for.
#include <cstdint>
#include <string>

#include "runtime/CheckBox.h"
#include "runtime/CommandButton.h"
#include "runtime/DirListBox.h"
#include "runtime/DriveListBox.h"
#include "runtime/FileListBox.h"
#include "runtime/Form.h"
#include "runtime/FormReference.h"
#include "runtime/Picture.h"
#include "runtime/PictureLoader.h"

class vizOdeRodid;

class frmSelImage : public rt::Form {
public:
    explicit frmSelImage(vizOdeRodid& owner);

    // The slot's picture when the dialog opened; cancel puts it back.
    rt::Picture OldPic;
    // The slot the dialog was opened for.
    int16_t PicIndex = 0;

    rt::DriveListBox& Drive1() { return *Drive1_; }
    rt::DirListBox& Dir1() { return *Dir1_; }
    rt::FileListBox& File1() { return *File1_; }
    rt::CheckBox& chkPreview() { return *chkPreview_; }
    rt::CommandButton& cmdOK() { return *cmdOK_; }
    rt::CommandButton& cmdNG() { return *cmdNG_; }

protected:
    void Form_Load() override;
    void Form_Unload(int16_t& Cancel) override;

private:
    void CreateControls();

    void Drive1_Change();
    void Dir1_Change();
    void File1_Click();
    void chkPreview_Click();
    void cmdOK_Click();
    void cmdNG_Click();

    // The selected file, with its folder.
    std::string SelectedPath();
    // Loads the selected file into the slot in the background and renders the slot
    // once it is decoded; a later choice supersedes it.
    void PreviewSelectedFile();
    // Loads the selected file into the slot and renders the slot, waiting for the
    // picture meanwhile; false, after telling the user, when the file cannot be
    // read as a picture, and false when the wait was abandoned.
    bool LoadSelectedFile();
    // Puts a loaded picture into the slot and renders it; tells the user why not.
    bool PutInSlotOrSayWhyNot(const rt::LoadedPicture& loaded);
    // Decodes the file of the next row in the direction the selection last moved,
    // and renders it for the slot, in the background: chosen next, it shows at once.
    void ReadAheadNextFile();

    // Decodes the chosen pictures off the user-interface thread.
    rt::PictureLoader Loader;

    vizOdeRodid& vizOdeRodid_;
    rt::DriveListBox* Drive1_ = nullptr;
    rt::DirListBox* Dir1_ = nullptr;
    rt::FileListBox* File1_ = nullptr;
    rt::CheckBox* chkPreview_ = nullptr;
    rt::CommandButton* cmdOK_ = nullptr;
    rt::CommandButton* cmdNG_ = nullptr;
};

// The program's one reference to the dialog: its first use after the dialog was
// discarded makes a new one, and the dialog's unload discards it.
rt::FormReference<frmSelImage>& SelImage();
