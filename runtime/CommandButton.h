#pragma once
// A push button. "&" in the caption marks its access key (Alt+letter).
#include <functional>
#include <string>

#include "runtime/ControlGeometry.h"

namespace rt {

class CommandButtonWidget;

class CommandButton : public Control {
public:
    using Widget = CommandButtonWidget;
    explicit CommandButton(Parent parent);

    std::string Caption() const;
    void SetCaption(const std::string& caption);

    // A disabled button takes no clicks, nor its access key.
    bool Enabled() const;
    void SetEnabled(bool enabled);

    std::function<void()>& onClick;

private:
    explicit CommandButton(CommandButtonWidget* widget);
    friend struct WidgetAccess;
    CommandButtonWidget& widget_;
};

}  // namespace rt
