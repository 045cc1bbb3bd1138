// The start-up baseline: a minimal Qt program showing one empty window.
#include <QApplication>
#include <QWidget>

#include "bench/FirstPaint.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    bench::FirstPaint firstPaint;
    application.installEventFilter(&firstPaint);
    QWidget window;
    window.showMaximized();  // as the program shows its main window
    return QApplication::exec();
}
