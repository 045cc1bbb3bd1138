#pragma once
// A push button. "&" in the caption marks its access key (Alt+letter).
#include <QPushButton>
#include <functional>
#include <string>

#include "runtime/ControlGeometry.h"

namespace rt {

class CommandButton : public Control<QPushButton> {
    Q_OBJECT
public:
    explicit CommandButton(Parent parent);

    std::string Caption() const;
    void SetCaption(const std::string& caption);

    // A disabled button takes no clicks, nor its access key.
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool enabled) { setEnabled(enabled); }


    std::function<void()> onClick;

private:
    // A modal window other than the button's own is open, so its window takes no input.
    bool BlockedByAModalWindow() const;
};

}  // namespace rt
