#pragma once
// Centring a window on its screen, frame and all. The frame is not known before
// the window manager has drawn it, so the client is centred when the window is
// first shown and the whole window once it is framed. A maximised window waits
// until it is restored. Once only: after that the window stays where the user
// puts it.
class QWidget;

namespace rt {

class FrameCentring {
public:
    // Before window is first shown: centres its client and waits for the frame.
    void Begin(QWidget& window);
    // After each move, resize or state change of window.
    void GeometryChanged(QWidget& window);

private:
    bool pending_ = false;  // the restored window is yet to be centred, frame included
    // The client size it is restored at; valid while pending_.
    int restoredWidth_ = 0;
    int restoredHeight_ = 0;
};

}  // namespace rt
