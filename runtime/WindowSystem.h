#pragma once
// What the desktop's window system lets a program do with its windows, and
// the few things the run time does differently on each.

class QWidget;

namespace rt {

// In a Wayland session that also offers an X display (XWayland), the program
// runs on X11 unless the user chose a platform (QT_QPA_PLATFORM): there a
// window can be placed, so the dialog opens where it was designed to and the
// restored main window is centred. Called before the application is made.
void PreferXWaylandInWaylandSession();

// The platform the program runs on.
bool OnWayland();
bool OnX11();


// Keeps a fixed-size secondary window (the dialog, a message box) on Wayland,
// where Qt draws the title bar itself with minimise and maximise buttons the
// window cannot do without. A maximise is undone before the window grows past
// its size (a fixed size would break the protocol and end the program), and a
// minimise, which Wayland cannot undo, is answered by showing the window anew.
void KeepOnScreen(QWidget& window);

// For a window a modal one may block, on Wayland, where Qt's own title bar can
// minimise it and only the compositor could bring it back: while it is blocked,
// a minimise is answered by showing it anew, and its modal window with it.
void KeepUpWhileBlocked(QWidget& window);

// For a window shown modal on X11. Once the window manager has placed it and
// given it the focus, it is marked as owner's (WM_TRANSIENT_FOR), so that it
// keeps the place it was mapped at: a window manager places a window with an
// owner itself. And when a window it blocks gets the keyboard focus anyway (a
// compositor that ignores a late WM_TRANSIENT_FOR raised that window over it at
// a click), it is shown anew where it was, above the others and with the focus,
// so it is never out of reach.
void KeepWithinReach(QWidget& modal, QWidget* owner);

}  // namespace rt
