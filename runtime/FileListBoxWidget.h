#pragma once
// The widget behind a FileListBox (runtime/FileListBox.h), for the run time and its tests.
#include <QListWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/ControlWidget.h"

namespace rt {

class FileListBoxWidget : public ControlWidget<QListWidget> {
    Q_OBJECT
public:
    explicit FileListBoxWidget(Parent parent);

    // The folder listed. Assigning lists it afresh with no entry selected and
    // runs no handler; a folder that cannot be read lists nothing, and
    // ListFailure then says why (empty after a folder was listed).
    std::string Path() const { return path_; }
    void SetPath(const std::string& path);

    // Wildcard patterns separated by ";" ("*.bmp;*.jpg"). Assigning lists afresh.
    std::string Pattern() const { return pattern_; }
    void SetPattern(const std::string& pattern);

    // The selected entry, -1 when none is; as wide as the list is long.
    int ListIndex() const { return index_; }
    void SetListIndex(int index);
    int ListCount() const { return count(); }
    // Entry i as a bare file name, in bytes; empty outside the list.
    std::string List(int index) const;
    const std::string& ListFailure() const { return failure_; }
    // Which way the selection last moved: +1 down the list, -1 up; +1 before it has
    // moved from one entry to another since the list was filled.
    int LastStep() const { return step_; }


    std::function<void()> onClick;

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    void Refresh();
    void SelectionChanged();

    std::string path_;
    std::string pattern_ = "*.*";
    std::vector<std::string> names_;
    std::string failure_;
    int index_ = -1;
    int step_ = 1;
    bool listing_ = false;
    bool deselecting_ = false;
};

}  // namespace rt
