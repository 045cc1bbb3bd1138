#pragma once
// The widget behind a control (runtime/ControlGeometry.h), for the run time and
// its tests. Its place is kept in whole device pixels; the widget takes the
// logical rectangle nearest to it.
#include <QRect>
#include <QString>
#include <QWidget>
#include <string>

#include "runtime/ControlGeometry.h"
#include "runtime/LogicalRect.h"
#include "runtime/Twips.h"

namespace rt {

// The Qt widget a control is made on.
inline QWidget* ParentWidget(const Parent& parent) { return reinterpret_cast<QWidget*>(parent.Window()); }
inline Parent InWidget(QWidget* widget) { return Parent(reinterpret_cast<ParentWindow*>(widget)); }

// What a control asks of its widget, whatever the widget's Qt class.
class ControlSide {
public:
    ControlSide() = default;
    ControlSide(const ControlSide&) = delete;
    ControlSide& operator=(const ControlSide&) = delete;
    // Deletes the control too, unless the control is what is being deleted.
    virtual ~ControlSide();

    virtual QWidget& Widget() = 0;
    virtual void Move(float left, float top, float width, float height) = 0;
    virtual void Move(float left, float top) = 0;
    virtual void SetWidth(float twips) = 0;
    virtual void SetHeight(float twips) = 0;
    virtual float Left() const = 0;
    virtual float Top() const = 0;
    virtual float Width() const = 0;
    virtual float Height() const = 0;

    // The control of this widget; null while it is being deleted.
    Control* OwnControl() const { return control_; }

private:
    friend class Control;
    Control* control_ = nullptr;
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

template <class QtWidget, PixelRounding Rounding = PixelRounding::Edges>
class ControlWidget : public QtWidget, public ControlSide {
public:
    explicit ControlWidget(Parent parent) : QtWidget(ParentWidget(parent)) {}

    QWidget& Widget() override { return *this; }

    void Move(float left, float top, float width, float height) override {
        Place(ToDevice(left, top, width, height, Rounding));
    }
    void Move(float left, float top) override {
        Place(QRect(QPoint(ToPixels(left), ToPixelsY(top)), Device().size()));
    }
    void SetWidth(float twips) override {
        Place(QRect(Device().topLeft(), QSize(ToPixels(twips), Device().height())));
    }
    void SetHeight(float twips) override {
        Place(QRect(Device().topLeft(), QSize(Device().width(), ToPixelsY(twips))));
    }

    float Left() const override { return ToTwips(Device().x()); }
    float Top() const override { return ToTwipsY(Device().y()); }
    float Width() const override { return ToTwips(Device().width()); }
    float Height() const override { return ToTwipsY(Device().height()); }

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
