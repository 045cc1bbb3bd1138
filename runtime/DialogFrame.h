#pragma once
// A dialog's frame: title bar and close box only, at its client size and no
// other. Requests to resize are refused (equal minimum and maximum sizes); a
// window manager's minimising or maximising is undone.
class QWidget;

namespace rt {

class DialogFrame {
public:
    bool On() const { return on_; }
    // Gives window the frame at its present size.
    void Apply(QWidget& window);
    // A new client size, kept fixed when the frame is on.
    void Resized(QWidget& window);
    // After a move, resize or state change: queues the undoing of a state the frame refuses.
    void StateMayHaveChanged(QWidget& window);

private:
    static void Undo(QWidget& window);

    bool on_ = false;  // Apply has run; window's size is fixed since
};

}  // namespace rt
