#pragma once
// The order in which a window's controls lie on each other.
#include <QWidget>
#include <string>
#include <vector>

namespace testwidgets {

// The names of form's child controls, topmost first; windows it owns are left out.
std::vector<std::string> Stacking(const QWidget& form);

}  // namespace testwidgets
