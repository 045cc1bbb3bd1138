#pragma once
// A control placed in its form's client area in twips. Its widget is the run
// time's own (runtime/ControlWidget.h): the program sees the control only.
#include <string>

namespace rt {

class ControlSide;
class Form;
struct ParentWindow;

// What a control is made on: its form, or, in the run time's tests, any widget
// (InWidget, runtime/QtWidget.h).
class Parent {
public:
    Parent(Form* form);
    explicit Parent(ParentWindow* window) : window_(window) {}

    ParentWindow* Window() const { return window_; }

private:
    ParentWindow* window_;
};

// A control and its widget go together: the widget belongs to the parent, and
// deleting either the control or the widget deletes the other.
// Every control has a name in its form's design, "picZoom(2)" for instance.
class Control {
public:
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control();

    std::string Name() const;
    void SetName(const std::string& name);

    // What assistive technology (a screen reader) says for the control: its
    // name, a sentence about it, and the tip shown when the pointer rests on it.
    void SetAccessibleName(const std::string& name);
    void SetAccessibleDescription(const std::string& text);
    void SetToolTip(const std::string& text);

    void Move(float left, float top, float width, float height);
    void Move(float left, float top);
    void SetWidth(float twips);
    void SetHeight(float twips);

    float Left() const;
    float Top() const;
    float Width() const;
    float Height() const;

protected:
    explicit Control(ControlSide* widget);

private:
    friend class ControlSide;
    friend class TabStop;
    ControlSide* side_;  // null once the widget has gone
};

// A control as one stop of its form's tab order.
class TabStop {
public:
    TabStop(Control* control) : side_(control->side_) {}

private:
    friend class Form;
    ControlSide* side_;
};

}  // namespace rt
