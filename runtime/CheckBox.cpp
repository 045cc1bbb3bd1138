#include "runtime/CheckBox.h"

#include "runtime/ControlGeometry.h"

namespace rt {

CheckBox::CheckBox(Parent parent) : Control<QCheckBox>(parent.Widget()) {
    connect(QtWidget(), &QCheckBox::toggled, QtWidget(), [this](bool checked) { Changed(checked); });
}

// The user's clicks and assignments both arrive here, synchronously.
void CheckBox::Changed(bool checked) {
    const int value = checked ? 1 : 0;
    if (value == value_) return;
    value_ = value;
    if (onClick) onClick();
}

void CheckBox::SetValue(int value) { setChecked(value != 0); }

std::string CheckBox::Caption() const { return text().toStdString(); }
void CheckBox::SetCaption(const std::string& caption) { setText(QString::fromStdString(caption)); }


}  // namespace rt
