// Files dropped on a picture box: taken as a copy only while its handler says
// so, reported as byte names after the drop has been answered.
#include <gtest/gtest.h>

#include <QDialog>
#include <QTimer>
#include <QWidget>

#include "runtime/PictureBox.h"
#include "runtime/QtWidget.h"
#include "support/Drops.h"

namespace {

// Sends made-up drags through testdrops::Drop to a picture box's widget, then checks the widget's
// answers and the file lists its handler received. SetUp turns on drop mode 1 and installs both
// handlers: onOLEDragOver returns the current value of takes, so a test steers it by setting that
// field before the drop, and onOLEDragDrop adds each list to dropped. A refused drop must leave
// dropped empty.
struct DropBox : testing::Test {
    QWidget window;
    rt::PictureBox* box = new rt::PictureBox(rt::InWidget(&window));
    std::vector<std::vector<std::string>> dropped;
    bool takes = true;

    void SetUp() override {
        box->Move(0, 0, 1500, 1500);
        box->SetOLEDropMode(1);
        box->onOLEDragOver = [this] { return takes; };
        box->onOLEDragDrop = [this](const std::vector<std::string>& files) { dropped.push_back(files); };
        window.show();
    }
    QWidget& Widget() { return rt::WidgetOf(*box); }
};

TEST_F(DropBox, TakesFilesAsACopyAndReportsThemOnceTheDropIsAnswered) {
    // A space, two bytes that are no valid UTF-8 and Japanese letters: each name must come back
    // from the URI list byte for byte.
    const std::vector<std::string> files = {"/tmp/a b.jpg", "/tmp/\xFF\xFE.bmp", "/写真.gif"};
    bool reportedInsideTheDrop = false;
    // This replaces the handler from SetUp, so it has to record the files itself.
    box->onOLEDragDrop = [&](const std::vector<std::string>& got) {
        dropped.push_back(got);
        reportedInsideTheDrop = true;
    };
    const testdrops::Answer answer = testdrops::Drop(Widget(), testdrops::UriList(files));
    EXPECT_TRUE(answer.enterTaken);
    EXPECT_TRUE(answer.moveTaken);
    EXPECT_TRUE(answer.dropTaken);
    // A move would let the file manager delete what it dropped.
    EXPECT_EQ(answer.dropAction, Qt::CopyAction);
    // Three files must arrive as one report. The assertion also keeps dropped[0] from being read
    // on an empty vector.
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0], files);
    EXPECT_TRUE(reportedInsideTheDrop);
}

TEST_F(DropBox, RefusesWhatItMayNotTake) {
    const QByteArray files = testdrops::UriList({"/tmp/a.jpg"});
    // Each row spoils a single condition and leaves the others fit for acceptance, so a refusal
    // can be traced to that condition.
    const struct {
        const char* what;
        bool dropMode, takes;
        QByteArray list;
        Qt::DropActions offered;
    } cases[] = {
        {"its handler says no", true, false, files, Qt::CopyAction | Qt::MoveAction},
        {"only a move is offered", true, true, files, Qt::MoveAction},
        {"no local file in the list", true, true, "http://example.org/a.jpg\r\nfile://elsewhere/b.jpg\r\n",
         Qt::CopyAction},
        {"drop mode 0", false, true, files, Qt::CopyAction},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        box->SetOLEDropMode(c.dropMode ? 1 : 0);
        takes = c.takes;
        const testdrops::Answer answer = testdrops::Drop(Widget(), c.list, c.offered);
        // The row without local files is held to refusing the drop itself; its answers to enter
        // and move are left open.
        if (c.list == files) {
            EXPECT_FALSE(answer.enterTaken);
            EXPECT_FALSE(answer.moveTaken);
        }
        EXPECT_FALSE(answer.dropTaken);
        // dropped is not cleared between rows, so one stray report fails its own row and those
        // after it.
        EXPECT_TRUE(dropped.empty());
    }
}

TEST_F(DropBox, RefusesDropsWhileAModalWindowBlocksItsOwn) {
    QDialog modal(&window);
    testdrops::Answer answer;
    // exec() blocks, so the drop is queued beforehand and runs inside the dialog's event loop,
    // while the dialog blocks the box's window. reject() then ends exec(), and the answer is
    // checked afterwards.
    QTimer::singleShot(0, [&] {
        answer = testdrops::Drop(Widget(), testdrops::UriList({"/tmp/a.jpg"}));
        modal.reject();
    });
    modal.exec();
    EXPECT_FALSE(answer.enterTaken);
    EXPECT_FALSE(answer.dropTaken);
    EXPECT_TRUE(dropped.empty());
}

}  // namespace
