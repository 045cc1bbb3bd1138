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

    // Each does what the control's member of that name says (runtime/DriveListBox.h);
    // the control forwards to it, and the handler lives here, where the events come.
    std::string Drive() const { return drive_; }
    void SetDrive(const std::string& path);

    std::function<void()> onChange;

private:
    void Select(int index);
    std::string DriveAt(int index) const;

    std::string drive_;
};

}  // namespace rt
