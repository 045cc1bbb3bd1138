#pragma once
// A secondary window that must stay as it was shown (a message box): a window
// manager's minimising, maximising or making it full-screen is undone. An X11
// window manager may grant these whatever the window's size hints say
// (weston's XWayland maximises a fixed-size box), and a minimised modal window
// would leave the program with no window that takes input.
class QWidget;

namespace rt {

void RefuseStateChanges(QWidget& window);

}  // namespace rt
