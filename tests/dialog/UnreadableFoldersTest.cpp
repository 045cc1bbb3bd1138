// Folders that cannot be listed are never entered and never remembered: the
// user hears why, and the lists stay where they were. Root lists every folder
// whatever its mode, so these cases run as an unprivileged user (CTest runs
// them again through tests/support/run-as-nobody.sh).
#include <sys/stat.h>
#include <unistd.h>

#include <QTest>
#include <cerrno>
#include <ostream>

#include "DialogFixture.h"
#include "runtime/App.h"
#include "runtime/FileListBox.h"
#include "runtime/QtWidget.h"

namespace dialogtest {
namespace {

using Strings = std::vector<std::string>;

struct LockedCase {
    const char* what;
    mode_t mode;
};

void PrintTo(const LockedCase& c, std::ostream* os) { *os << c.what; }

class UnreadableFolderTest : public DialogTest, public testing::WithParamInterface<LockedCase> {
protected:
    void SetUp() override {
        if (::geteuid() == 0)
            GTEST_SKIP() << "root lists a folder whatever its mode; CTest runs this case as nobody "
                            "(dialog.unreadable-folders-as-nobody)";
        DialogTest::SetUp();
        locked = MakeFolder(app + "/locked");
        WriteBitmap(locked + "/inside.bmp", 8, 8);
        ASSERT_EQ(::chmod(locked.c_str(), GetParam().mode), 0);
    }
    void TearDown() override {
        if (!locked.empty()) ::chmod(locked.c_str(), 0755);
        if (::geteuid() != 0) DialogTest::TearDown();
    }

    int LockedRow(frmSelImage& d) {
        for (int i = 0; i < d.Dir1().ListCount(); ++i)
            if (d.Dir1().List(i) == locked) return i;
        ADD_FAILURE() << "the locked folder is not listed";
        return 0;
    }

    std::string locked;
};

std::string Refused(const std::string& path) { return "[" + path + "]を開けませんでした。\n読み取り権限がありません。"; }

TEST_P(UnreadableFolderTest, EnteringItSaysWhyAndLeavesTheListsWhereTheyWere) {
    InDialog(0, [&](frmSelImage& d) {
        ASSERT_EQ(d.Dir1().Path(), app);
        const Strings files = Entries(rt::WidgetOf(d.File1()));
        const Strings folders = Entries(rt::WidgetOf(d.Dir1()));
        const int row = LockedRow(d);

        // By double-click, then by Enter: each time one message and nothing moves.
        DoubleClickEntry(rt::WidgetOf(d.Dir1()), row);
        rt::WidgetOf(d.Dir1()).setCurrentRow(row);
        QTest::keyClick(rt::WidgetOf(&d.Dir1()), Qt::Key_Return);
        EXPECT_EQ(messages, (std::vector<Message>{{Refused(locked), 16, "Tessaly Dudez"},
                                                  {Refused(locked), 16, "Tessaly Dudez"}}));
        EXPECT_TRUE(Open(d));
        EXPECT_EQ(d.Dir1().Path(), app);
        EXPECT_EQ(Entries(rt::WidgetOf(d.Dir1())), folders);
        EXPECT_EQ(d.File1().Path(), app);
        EXPECT_EQ(Entries(rt::WidgetOf(d.File1())), files);
        EXPECT_EQ(window->DefDir, app);

        // Assigning it from code changes nothing either.
        const rt::Result<void> assigned = d.Dir1().SetPath(locked);
        ASSERT_FALSE(assigned);
        EXPECT_EQ(assigned.Reason(), Refused(locked));
        EXPECT_EQ(d.Dir1().Path(), app);
    });
    EXPECT_EQ(window->DefDir, app);

    // Not remembered: the next opening is on the program's folder, with its pictures.
    messages.clear();
    InDialog(0, [&](frmSelImage& d) {
        EXPECT_EQ(d.Dir1().Path(), app);
        EXPECT_EQ(Entries(rt::WidgetOf(d.File1())), (Strings{"a.bmp", "b.jpg", "PHOTO.JPG"}));
    });
    EXPECT_TRUE(messages.empty());
}

// Remembered while it could be read, locked since: the dialog says so once and
// opens where it can.
TEST_P(UnreadableFolderTest, ARememberedFolderLockedSinceIsNamedAtOpening) {
    window->DefDir = locked;
    InDialog(0, [&](frmSelImage& d) {
        EXPECT_NE(d.Dir1().Path(), locked);
        EXPECT_EQ(d.File1().Path(), d.Dir1().Path());
        EXPECT_EQ(window->DefDir, d.Dir1().Path());
    });
    EXPECT_EQ(messages, (std::vector<Message>{{Refused(locked), 16, "Tessaly Dudez"}}));
    EXPECT_NE(window->DefDir, locked);
}

TEST_P(UnreadableFolderTest, TheFileListListsNothingAndKeepsTheReason) {
    QWidget form;
    rt::FileListBox list(rt::InWidget(&form));
    list.SetPath(app);
    EXPECT_EQ(list.ListFailure(), "");
    EXPECT_GT(list.ListCount(), 0);
    list.SetPath(locked);
    EXPECT_EQ(list.ListCount(), 0);
    EXPECT_EQ(list.ListFailure(), "読み取り権限がありません。");
}

INSTANTIATE_TEST_SUITE_P(Modes, UnreadableFolderTest,
                         testing::Values(LockedCase{"Mode000", 0000}, LockedCase{"Mode311", 0311},
                                         LockedCase{"WriteOnly200", 0200}),
                         [](const testing::TestParamInfo<LockedCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace dialogtest
