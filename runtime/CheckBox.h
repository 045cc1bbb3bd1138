#pragma once
// A check box. Value is 0 (unchecked) or 1 (checked). onClick runs when the
// user switches it and when an assignment changes Value, nested inside the
// assignment; assigning the value it already has runs nothing.
#include <functional>
#include <string>

#include "runtime/ControlGeometry.h"

namespace rt {

class CheckBoxWidget;

class CheckBox : public Control {
public:
    using Widget = CheckBoxWidget;
    explicit CheckBox(Parent parent);

    int Value() const;
    void SetValue(int value);

    std::string Caption() const;
    void SetCaption(const std::string& caption);

    std::function<void()>& onClick;

private:
    explicit CheckBox(CheckBoxWidget* widget);
    friend struct WidgetAccess;
    CheckBoxWidget& widget_;
};

}  // namespace rt
