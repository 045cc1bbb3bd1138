#include "runtime/Application.h"

#include <QApplication>

#include "runtime/App.h"

namespace rt {

int RunProgram(int argc, char** argv, const std::function<void()>& start) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromStdString(App::Title()));
    // The program ends when its main window is unloaded, not when a window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    start();
    return QApplication::exec();
}

}  // namespace rt
