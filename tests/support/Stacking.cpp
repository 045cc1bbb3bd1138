/*
 * Lists a form's named child widgets; children() runs from bottom to top, so each name goes in at
 * the front.
 */
#include "support/Stacking.h"

namespace testwidgets {

std::vector<std::string> Stacking(const QWidget& form) {
    std::vector<std::string> names;
    for (QObject* child : form.children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->objectName().isEmpty() && !w->isWindow())
            names.insert(names.begin(), w->objectName().toStdString());
    return names;
}

}  // namespace testwidgets
