#pragma once
// Enter and Esc in a form: Enter presses the focused button, else the default
// button, which is drawn as the default; Esc presses the cancel button. A
// button that is disabled or hidden is not pressed, and the key goes on.
class QKeyEvent;
class QWidget;

namespace rt {

class CommandButton;

class DialogKeys {
public:
    void SetDefaultButton(CommandButton* button);
    void SetCancelButton(CommandButton* button) { cancelButton_ = button; }
    // True when the key pressed a button; focus is the window's focused widget.
    bool Press(const QKeyEvent& event, QWidget* focus) const;

private:
    CommandButton* defaultButton_ = nullptr;  // drawn as the default while set
    CommandButton* cancelButton_ = nullptr;
};

}  // namespace rt
