#pragma once
// The Qt widget behind a control and the control behind a widget, for the run
// time and its tests; the program itself never reaches past a control.
#include <QObject>
#include <type_traits>

#include "runtime/CheckBoxWidget.h"
#include "runtime/CommandButtonWidget.h"
#include "runtime/ControlWidget.h"
#include "runtime/DirListBoxWidget.h"
#include "runtime/DriveListBoxWidget.h"
#include "runtime/FileListBoxWidget.h"
#include "runtime/Form.h"
#include "runtime/FormWindow.h"
#include "runtime/PictureBoxWidget.h"

namespace rt {

struct WidgetAccess {
    template <class C>
    static typename C::Widget& Of(const C& control) {
        return control.widget_;
    }
    static FormWindow& Of(Form& form) { return *form.window_; }
    static const FormWindow& Of(const Form& form) { return *form.window_; }
};

// The widget of a control: a CommandButtonWidget is a QPushButton, and so on.
template <class C>
    requires std::is_base_of_v<Control, C>
typename C::Widget& WidgetOf(C& control) {
    return WidgetAccess::Of(control);
}
template <class C>
    requires std::is_base_of_v<Control, C>
const typename C::Widget& WidgetOf(const C& control) {
    return WidgetAccess::Of(control);
}
template <class C>
    requires std::is_base_of_v<Control, C>
typename C::Widget* WidgetOf(C* control) {
    return control ? &WidgetOf(*control) : nullptr;
}

// The window of a form.
inline FormWindow& WidgetOf(Form& form) { return WidgetAccess::Of(form); }
inline const FormWindow& WidgetOf(const Form& form) { return WidgetAccess::Of(form); }
inline FormWindow* WidgetOf(Form* form) { return form ? &WidgetOf(*form) : nullptr; }

// The control of type C whose widget the object is, or nullptr.
template <class C>
C* ControlOf(QObject* object) {
    auto* widget = dynamic_cast<ControlSide*>(object);
    return widget ? dynamic_cast<C*>(widget->OwnControl()) : nullptr;
}

}  // namespace rt
