#pragma once
// The widget behind a DriveListBox (runtime/DriveListBox.h), for the run time and its tests.
#include <QComboBox>
#include <functional>
#include <string>

#include "runtime/ControlWidget.h"

namespace rt {

class DriveListBoxWidget : public ControlWidget<QComboBox> {
    Q_OBJECT
public:
    explicit DriveListBoxWidget(Parent parent);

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
