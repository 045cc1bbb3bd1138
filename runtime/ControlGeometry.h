#pragma once
// Placing a control in its form's client area in twips; geometry is whole pixels.
#include <QWidget>

#include "runtime/Twips.h"

namespace rt {

inline void MoveControl(QWidget& control, float left, float top, float width, float height) {
    control.setGeometry(ToPixels(left), ToPixels(top), ToPixels(width), ToPixels(height));
}
inline float LeftOf(const QWidget& control) { return ToTwips(control.x()); }
inline float TopOf(const QWidget& control) { return ToTwips(control.y()); }
inline float WidthOf(const QWidget& control) { return ToTwips(control.width()); }
inline float HeightOf(const QWidget& control) { return ToTwips(control.height()); }

}  // namespace rt
