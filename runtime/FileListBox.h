#pragma once
// A file list: the regular files of one folder whose names match Pattern,
// regardless of case, sorted by name; hidden files are left out. A new list
// lists the current folder. onClick runs when the user selects an entry, by
// mouse or arrow keys, and when an assignment changes ListIndex.
// Names are kept as the bytes the file system has, whatever their encoding;
// the list shows their readable form (DisplayName).
#include <functional>
#include <string>

#include "runtime/ControlGeometry.h"

namespace rt {

class FileListBoxWidget;

class FileListBox : public Control {
public:
    using Widget = FileListBoxWidget;
    explicit FileListBox(Parent parent);

    // The folder listed. Assigning lists it afresh with no entry selected and
    // runs no handler; a folder that cannot be read lists nothing, and
    // ListFailure then says why (empty after a folder was listed).
    std::string Path() const;
    void SetPath(const std::string& path);

    // Wildcard patterns separated by ";" ("*.bmp;*.jpg"). Assigning lists afresh.
    std::string Pattern() const;
    void SetPattern(const std::string& pattern);

    // The selected entry, -1 when none is; as wide as the list is long.
    int ListIndex() const;
    void SetListIndex(int index);
    int ListCount() const;
    // Entry i as a bare file name, in bytes; empty outside the list.
    std::string List(int index) const;
    const std::string& ListFailure() const;
    // Which way the selection last moved: +1 down the list, -1 up; +1 before it has
    // moved from one entry to another since the list was filled.
    int LastStep() const;

    std::function<void()>& onClick;

private:
    explicit FileListBox(FileListBoxWidget* widget);
    friend struct WidgetAccess;
    FileListBoxWidget& widget_;
};

}  // namespace rt
