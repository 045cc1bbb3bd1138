#pragma once
// A drop-down list of the drives, each shown as its mount path (bytes that are
// not UTF-8 shown as \xHH, the drive itself kept as its bytes). A new list
// reads the mount table afresh and shows the current drive. onChange runs when the user chooses another drive
// and when an assignment changes Drive, nested inside the assignment;
// assigning the drive already shown runs nothing.
#include <QComboBox>
#include <functional>
#include <string>

#include "runtime/ControlGeometry.h"

namespace rt {

class DriveListBox : public Control<QComboBox> {
    Q_OBJECT
public:
    explicit DriveListBox(Parent parent);

    // The selected drive: its mount path, as bytes.
    std::string Drive() const { return drive_; }
    // Selects the listed drive that holds the path (a drive's own mount path
    // selects that drive); a path on no listed drive changes nothing.
    void SetDrive(const std::string& path);

    std::function<void()> onChange;

private:
    void Select(int index);
    std::string DriveAt(int index) const;

    std::string drive_;
};

}  // namespace rt
