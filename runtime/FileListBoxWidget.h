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

    // Each does what the control's member of that name says (runtime/FileListBox.h);
    // the control forwards to it, and the handler lives here, where the events come.
    std::string Path() const { return path_; }
    void SetPath(const std::string& path);

    std::string Pattern() const { return pattern_; }
    void SetPattern(const std::string& pattern);

    int ListIndex() const { return index_; }
    void SetListIndex(int index);
    int ListCount() const { return count(); }
    std::string List(int index) const;
    const std::string& ListFailure() const { return failure_; }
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
