/*
 * Ties a control to its widget with a pair of raw pointers and forwards names, texts and geometry
 * to the widget side. Whichever of the two is deleted first deletes the other. The forwarding
 * methods use side_ unchecked, so they need a widget that still exists.
 */
#include "runtime/ControlGeometry.h"

#include <QString>

#include "runtime/ControlWidget.h"

namespace rt {

Control::Control(ControlSide* widget) : side_(widget) { widget->control_ = this; }

Control::~Control() {
    if (ControlSide* widget = side_) {
        // Both links are cut before the delete; otherwise ~ControlSide would find control_ set and
        // delete this control a second time.
        side_ = nullptr;
        widget->control_ = nullptr;
        delete widget;
    }
}

ControlSide::~ControlSide() {
    if (Control* control = control_) {
        control_ = nullptr;
        control->side_ = nullptr;
        // The control must therefore be on the heap if its widget can go first, for instance with
        // its Qt parent.
        delete control;
    }
}

std::string Control::Name() const { return side_->Widget().objectName().toStdString(); }
void Control::SetName(const std::string& name) { side_->Widget().setObjectName(QString::fromStdString(name)); }

void Control::SetAccessibleName(const std::string& name) {
    side_->Widget().setAccessibleName(QString::fromStdString(name));
}
void Control::SetAccessibleDescription(const std::string& text) {
    side_->Widget().setAccessibleDescription(QString::fromStdString(text));
}
void Control::SetToolTip(const std::string& text) { side_->Widget().setToolTip(QString::fromStdString(text)); }

void Control::Move(float left, float top, float width, float height) { side_->Move(left, top, width, height); }
void Control::Move(float left, float top) { side_->Move(left, top); }
void Control::SetWidth(float twips) { side_->SetWidth(twips); }
void Control::SetHeight(float twips) { side_->SetHeight(twips); }

float Control::Left() const { return side_->Left(); }
float Control::Top() const { return side_->Top(); }
float Control::Width() const { return side_->Width(); }
float Control::Height() const { return side_->Height(); }

}  // namespace rt
