#pragma once
// The widget behind a CommandButton, for the run time and its tests.
#include <QPushButton>
#include <functional>
#include <string>

#include "runtime/ControlWidget.h"

namespace rt {

class CommandButtonWidget : public ControlWidget<QPushButton> {
    Q_OBJECT
public:
    explicit CommandButtonWidget(Parent parent);

    std::string Caption() const;
    void SetCaption(const std::string& caption);

    std::function<void()> onClick;

private:
    // A modal window other than the button's own is open, so its window takes no input.
    bool BlockedByAModalWindow() const;
};

}  // namespace rt
