// A window that refuses state changes is back as it was shown after a window
// manager minimised, maximised or made it full-screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "runtime/RefusedStates.h"

namespace {

class RefusedStates : public testing::TestWithParam<Qt::WindowState> {};

TEST_P(RefusedStates, AreUndoneOnceGranted) {
    QWidget box;
    box.setGeometry(40, 60, 300, 120);
    rt::RefuseStateChanges(box);
    box.show();
    QApplication::processEvents();
    // As the window system grants a request: the state changes, then the event loop runs.
    box.setWindowState(GetParam());
    ASSERT_EQ(box.windowState(), GetParam());
    QApplication::processEvents();
    EXPECT_EQ(box.windowState(), Qt::WindowNoState);
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.size(), QSize(300, 120));
}

TEST_P(RefusedStates, StayWithoutTheRefusal) {
    // The test's own check: without the refusal the granted state stays.
    QWidget plain;
    plain.setGeometry(40, 60, 300, 120);
    plain.show();
    QApplication::processEvents();
    plain.setWindowState(GetParam());
    QApplication::processEvents();
    EXPECT_EQ(plain.windowState(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(States, RefusedStates,
                         testing::Values(Qt::WindowMinimized, Qt::WindowMaximized, Qt::WindowFullScreen));

}  // namespace
