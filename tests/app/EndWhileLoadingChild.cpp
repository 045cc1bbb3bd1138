// Starts the main window with one file on the command line, holds that file's
// decode, and ends the program while it is held: with Quit ("quit") or the
// window's close box ("close"). It says "holding" first; "loaded" would mean the
// file loaded without a chance to end the program meanwhile.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <string>

#include "app/vizOdeRodid.h"
#include "runtime/QtWidget.h"
#include "support/HeldDecode.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string how = argv[2];
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    auto* held = new testsupport::HeldDecode(argv[1]);
    auto* window = new vizOdeRodid;
    window->Load();
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        if (!held->Holding()) return;
        turns.stop();
        std::puts("holding");
        std::fflush(stdout);
        if (how == "quit")
            QTest::mouseClick(rt::WidgetOf(&window->cmdQuit()), Qt::LeftButton);
        else
            rt::WidgetOf(*window).close();
    });
    turns.start();
    window->OpenFiles({argv[1]});
    std::puts("loaded");
    return 1;
}
