#pragma once
// A check box. Value is 0 (unchecked) or 1 (checked). onClick runs when the
// user switches it and when an assignment changes Value, nested inside the
// assignment; assigning the value it already has runs nothing.
#include <QCheckBox>
#include <functional>
#include <string>

#include "runtime/ControlGeometry.h"

namespace rt {

class CheckBox : public Control<QCheckBox> {
    Q_OBJECT
public:
    explicit CheckBox(Parent parent);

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
