#pragma once
// The Qt widget behind a control and the control behind a widget, for the run
// time and its tests; the program itself never reaches past a control.
#include <QObject>

#include "runtime/ControlGeometry.h"
#include "runtime/Form.h"

namespace rt {

template <class Widget>
Widget& WidgetOf(Named<Widget>& control) {
    return control;
}
template <class Widget>
const Widget& WidgetOf(const Named<Widget>& control) {
    return control;
}
template <class Widget>
Widget* WidgetOf(Named<Widget>* control) {
    return control ? &WidgetOf(*control) : nullptr;
}

struct WidgetAccess {
    static QWidget& Of(Form& form) { return form; }
    static const QWidget& Of(const Form& form) { return form; }
};

// The window of a form.
inline QWidget& WidgetOf(Form& form) { return WidgetAccess::Of(form); }
inline const QWidget& WidgetOf(const Form& form) { return WidgetAccess::Of(form); }
inline QWidget* WidgetOf(Form* form) { return form ? &WidgetOf(*form) : nullptr; }

// The control of type C that the object is, or nullptr.
template <class C>
C* ControlOf(QObject* object) {
    using Widget = typename C::QtType;
    if (!object || !object->metaObject()->inherits(&C::staticMetaObject)) return nullptr;
    return static_cast<C*>(static_cast<Named<Widget>*>(static_cast<Widget*>(object)));
}

}  // namespace rt
