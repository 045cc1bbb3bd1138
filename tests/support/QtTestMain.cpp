// Runs the GUI tests inside one QApplication on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "runtime/DoEvents.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Nested loops that chain zero-delay timers need the plain dispatcher.
    setenv("QT_NO_GLIB", "1", 0);
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    rt::SetPacingForTests(false);
    return RUN_ALL_TESTS();
}
