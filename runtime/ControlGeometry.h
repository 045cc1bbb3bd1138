#pragma once
// A control placed in its form's client area in twips. Its place is kept in
// whole device pixels; the widget takes the logical rectangle nearest to it.
#include <QWidget>
#include <string>

#include "runtime/Twips.h"

namespace rt {

// Every control has a name in its form's design, "picZoom(2)" for instance.
template <class Widget>
class Named : public Widget {
public:
    using Widget::Widget;

    std::string Name() const { return this->objectName().toStdString(); }
    void SetName(const std::string& name) { this->setObjectName(QString::fromStdString(name)); }
};

template <class Widget>
class Control : public Named<Widget> {
public:
    using Named<Widget>::Named;

    void Move(float left, float top, float width, float height) {
        const int x = ToPixels(left), y = ToPixelsY(top);
        device_ = QRect(x, y, ToPixels(left + width) - x, ToPixelsY(top + height) - y);
        placed_ = NearestLogical(device_);
        this->setGeometry(placed_);
    }
    float Left() const { return ToTwips(Device().x()); }
    float Top() const { return ToTwipsY(Device().y()); }
    float Width() const { return ToTwips(Device().width()); }
    float Height() const { return ToTwipsY(Device().height()); }

private:
    // Where Move put it, unless the widget has been placed otherwise since.
    QRect Device() const {
        if (this->geometry() == placed_) return device_;
        const double ratio = DevicePixelRatio();
        const QRect g = this->geometry();
        return QRect(int(g.x() * ratio + 0.5), int(g.y() * ratio + 0.5), int(g.width() * ratio + 0.5),
                     int(g.height() * ratio + 0.5));
    }
    QRect device_;
    QRect placed_;
};

}  // namespace rt
