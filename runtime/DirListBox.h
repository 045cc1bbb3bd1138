#pragma once
// A folder list: the chain of folders from the drive's root down to the folder
// shown, then that folder's subfolders sorted by name (hidden ones left out).
// Double-click or Enter on an entry opens that folder. A new list shows the
// current folder. onChange runs when the user opens another folder and when an
// assignment changes Path, nested inside the assignment; assigning the folder
// already shown runs nothing. Paths are kept as the bytes the file system has;
// the list shows their readable form (DisplayName).
//
// A folder that cannot be listed (no read permission, a failing disk) is never
// entered: the user's attempt shows why in a message box and the list stays as
// it was, so onChange does not run for it.
#include <functional>
#include <string>

#include "runtime/ControlGeometry.h"
#include "runtime/Result.h"

namespace rt {

class DirListBoxWidget;

class DirListBox : public Control {
public:
    using Widget = DirListBoxWidget;
    explicit DirListBox(Parent parent);

    // The full path of the folder shown.
    std::string Path() const;
    // Shows the folder. Fails, changing nothing, when there is no such folder
    // or it cannot be listed; the reason is the message for it.
    Result<void> SetPath(const std::string& path);

    // The entries as listed, each a full path: the chain first, then the subfolders.
    int ListCount() const;
    std::string List(int index) const;

    std::function<void()>& onChange;

private:
    explicit DirListBox(DirListBoxWidget* widget);
    friend struct WidgetAccess;
    DirListBoxWidget& widget_;
};

}  // namespace rt
