// Runs the GUI tests inside one QApplication on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "support/TestSeams.h"

namespace {

// Each test starts with the run time as the program has it, at full speed:
// nothing another test changed is left over.
class FreshSeams : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        rt::ResetTestSeams();
        rt::SetPacingForTests(false);
    }
};

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Nested loops that chain zero-delay timers need the plain dispatcher.
    setenv("QT_NO_GLIB", "1", 0);
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshSeams);
    return RUN_ALL_TESTS();
}
