#pragma once
// A dialog's frame: title bar and close box only, at its client size and no
// other. Requests to resize are refused (equal minimum and maximum sizes); a
// window manager's minimising or maximising is undone.
//
// On native Wayland Qt would draw the title bar itself, with minimise and
// maximise buttons: there the window is frameless and carries the program's
// own title bar (TitleStrip), with the client area below it.
class QSize;
class QWidget;

namespace rt {

class DialogFrame {
public:
    bool On() const { return on_; }
    // Gives window the frame at its present size, before its controls are made.
    void Apply(QWidget& window);
    // A new client size, kept fixed when the frame is on.
    void Resize(QWidget& window, const QSize& client);
    // Where the window's controls go: below the own title bar, or the window itself.
    QWidget& ClientArea(QWidget& window) const { return client_ ? *client_ : window; }
    // After a move, resize or state change: queues the undoing of a state the frame refuses.
    void StateMayHaveChanged(QWidget& window);

private:
    static void Undo(QWidget& window);

    bool on_ = false;  // Apply has run; window's size is fixed since
    QWidget* client_ = nullptr;  // with an own title bar only; a child of the window
    int titleHeight_ = 0;
};

}  // namespace rt
