/*
 * Forwards the control's calls to the Qt check box made for it and turns Qt's toggled signal into
 * onClick. An assignment goes through setChecked, so it reaches Changed by the same path as a
 * click.
 */
#include "runtime/CheckBox.h"

#include "runtime/CheckBoxWidget.h"

namespace rt {

CheckBox::CheckBox(Parent parent) : CheckBox(new CheckBoxWidget(parent)) {}
CheckBox::CheckBox(CheckBoxWidget* widget) : Control(widget), onClick(widget->onClick), widget_(*widget) {}

int CheckBox::Value() const { return widget_.Value(); }
void CheckBox::SetValue(int value) { widget_.SetValue(value); }
std::string CheckBox::Caption() const { return widget_.Caption(); }
void CheckBox::SetCaption(const std::string& caption) { widget_.SetCaption(caption); }

CheckBoxWidget::CheckBoxWidget(Parent parent) : ControlWidget(parent) {
    connect(this, &QCheckBox::toggled, this, [this](bool checked) { Changed(checked); });
}

// The user's clicks and assignments both arrive here, synchronously.
void CheckBoxWidget::Changed(bool checked) {
    const int value = checked ? 1 : 0;
    if (value == value_) return;
    // Stored before onClick runs, so a handler that reads Value sees the new state.
    value_ = value;
    if (onClick) onClick();
}

// Any non-zero value checks the box: after SetValue(2), Value is 1.
void CheckBoxWidget::SetValue(int value) { setChecked(value != 0); }

std::string CheckBoxWidget::Caption() const { return text().toStdString(); }
void CheckBoxWidget::SetCaption(const std::string& caption) { setText(QString::fromStdString(caption)); }

}  // namespace rt
