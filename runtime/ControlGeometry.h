#pragma once
// A control placed in its form's client area in twips; geometry is whole pixels.
#include <QWidget>

#include "runtime/Twips.h"

namespace rt {

template <class Widget>
class Control : public Widget {
public:
    using Widget::Widget;

    void Move(float left, float top, float width, float height) {
        this->setGeometry(ToPixels(left), ToPixels(top), ToPixels(width), ToPixels(height));
    }
    float Left() const { return ToTwips(this->x()); }
    float Top() const { return ToTwips(this->y()); }
    float Width() const { return ToTwips(this->width()); }
    float Height() const { return ToTwips(this->height()); }
};

}  // namespace rt
