#pragma once
// A control placed in its form's client area in twips. Its place is kept in
// whole device pixels; the widget takes the logical rectangle nearest to it.
#include <QWidget>
#include <string>
#include <type_traits>

#include "runtime/LogicalRect.h"
#include "runtime/Twips.h"

namespace rt {

class Form;
struct WidgetAccess;
template <class Widget>
class Named;
template <class Widget>
Widget& WidgetOf(Named<Widget>& control);
template <class Widget>
const Widget& WidgetOf(const Named<Widget>& control);
template <class C>
C* ControlOf(QObject* object);

// What a control is made on: its form, or, in the run time's tests, any widget.
class Parent {
public:
    Parent(Form* form);
    template <class W>
        requires(std::is_base_of_v<QWidget, W> && !std::is_base_of_v<Form, W>)
    Parent(W* widget) : widget_(widget) {}

    QWidget* Widget() const { return widget_; }

private:
    QWidget* widget_;
};

// A control as one stop of its form's tab order.
class TabStop {
public:
    template <class Widget>
    TabStop(Named<Widget>* control) : widget_(control->QtWidget()) {}

private:
    friend class Form;
    QWidget* widget_;
};

// Every control has a name in its form's design, "picZoom(2)" for instance.
// Its Qt widget is the run time's own: the program sees the control only.
template <class Widget>
class Named : protected Widget {
public:
    using Widget::Widget;
    using QtType = Widget;

    std::string Name() const { return this->objectName().toStdString(); }
    void SetName(const std::string& name) { this->setObjectName(QString::fromStdString(name)); }

    // What assistive technology (a screen reader) says for the control: its
    // name, a sentence about it, and the tip shown when the pointer rests on it.
    void SetAccessibleName(const std::string& name) { this->setAccessibleName(QString::fromStdString(name)); }
    void SetAccessibleDescription(const std::string& text) {
        this->setAccessibleDescription(QString::fromStdString(text));
    }
    void SetToolTip(const std::string& text) { this->setToolTip(QString::fromStdString(text)); }

protected:
    Widget* QtWidget() { return this; }
    const Widget* QtWidget() const { return this; }

private:
    friend class TabStop;
    template <class W>
    friend W& WidgetOf(Named<W>& control);
    template <class W>
    friend const W& WidgetOf(const Named<W>& control);
    template <class C>
    friend C* ControlOf(QObject* object);
};

// How a rectangle in twips becomes whole device pixels.
enum class PixelRounding {
    // Each edge goes to its nearest pixel, so controls that meet in twips meet on screen.
    Edges,
    // The corner and the size each go to their nearest pixel, so a box's size
    // in pixels does not depend on where it stands.
    Size,
};

inline QRect ToDevice(float left, float top, float width, float height, PixelRounding rounding) {
    const int x = ToPixels(left), y = ToPixelsY(top);
    if (rounding == PixelRounding::Size) return QRect(x, y, ToPixels(width), ToPixelsY(height));
    return QRect(x, y, ToPixels(left + width) - x, ToPixelsY(top + height) - y);
}

template <class Widget, PixelRounding Rounding = PixelRounding::Edges>
class Control : public Named<Widget> {
public:
    using Named<Widget>::Named;

    void Move(float left, float top, float width, float height) { Place(ToDevice(left, top, width, height, Rounding)); }
    void Move(float left, float top) { Place(QRect(QPoint(ToPixels(left), ToPixelsY(top)), Device().size())); }
    void SetWidth(float twips) { Place(QRect(Device().topLeft(), QSize(ToPixels(twips), Device().height()))); }
    void SetHeight(float twips) { Place(QRect(Device().topLeft(), QSize(Device().width(), ToPixelsY(twips)))); }

    float Left() const { return ToTwips(Device().x()); }
    float Top() const { return ToTwipsY(Device().y()); }
    float Width() const { return ToTwips(Device().width()); }
    float Height() const { return ToTwipsY(Device().height()); }

protected:
    // Puts the control on the device rectangle.
    virtual void Place(const QRect& device) {
        Placed(device, NearestLogical(device));
        this->setGeometry(placed_);
    }
    // Notes the device rectangle and the logical one the widget takes for it.
    void Placed(const QRect& device, const QRect& logical) {
        device_ = device;
        placed_ = logical;
    }

    // Where Move put it, unless the widget has been placed otherwise since.
    QRect Device() const {
        if (this->geometry() == placed_) return device_;
        const double ratio = DevicePixelRatio();
        const QRect g = this->geometry();
        return QRect(int(g.x() * ratio + 0.5), int(g.y() * ratio + 0.5), int(g.width() * ratio + 0.5),
                     int(g.height() * ratio + 0.5));
    }

private:
    QRect device_;
    QRect placed_;
};

}  // namespace rt
