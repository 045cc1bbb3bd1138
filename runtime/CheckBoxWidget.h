#pragma once
// The widget behind a CheckBox, for the run time and its tests.
#include <QCheckBox>
#include <functional>
#include <string>

#include "runtime/ControlWidget.h"

namespace rt {

class CheckBoxWidget : public ControlWidget<QCheckBox> {
    Q_OBJECT
public:
    explicit CheckBoxWidget(Parent parent);

    int Value() const { return value_; }
    void SetValue(int value);

    std::string Caption() const;
    void SetCaption(const std::string& caption);

    std::function<void()> onClick;

private:
    void Changed(bool checked);

    int value_ = 0;
};

}  // namespace rt
