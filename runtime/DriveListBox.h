#pragma once
// A drop-down list of the drives, each shown as its mount path (bytes that are
// not UTF-8 shown as \xHH, the drive itself kept as its bytes). A new list
// reads the mount table afresh and shows the current drive. onChange runs when the user chooses another drive
// and when an assignment changes Drive, nested inside the assignment;
// assigning the drive already shown runs nothing.
#include <functional>
#include <string>

#include "runtime/ControlGeometry.h"

namespace rt {

class DriveListBoxWidget;

class DriveListBox : public Control {
public:
    using Widget = DriveListBoxWidget;
    explicit DriveListBox(Parent parent);

    // The selected drive: its mount path, as bytes.
    std::string Drive() const;
    // Selects the listed drive that holds the path (a drive's own mount path
    // selects that drive); a path on no listed drive changes nothing.
    void SetDrive(const std::string& path);

    std::function<void()>& onChange;

private:
    explicit DriveListBox(DriveListBoxWidget* widget);
    friend struct WidgetAccess;
    DriveListBoxWidget& widget_;
};

}  // namespace rt
