// A folder of more pictures than a 16-bit index can count.
#include <fcntl.h>
#include <unistd.h>

#include <QTest>
#include <cstdio>

#include "DialogFixture.h"
#include "runtime/App.h"
#include "runtime/PictureImage.h"
#include "runtime/QtWidget.h"

namespace dialogtest {
namespace {

constexpr int kFiles = 70000;

std::string NameOfRow(int row) {
    char name[32];
    std::snprintf(name, sizeof name, "p%05d.bmp", row);
    return name;
}

// Rows past 32,767 that a 16-bit index would turn into other rows (32,767 and 1).
struct BigRow {
    int row;
    int width, height;  // the picture at that row, so the slot tells which file loaded
};

void PrintTo(const BigRow& r, std::ostream* os) { *os << "row " << r.row; }

constexpr BigRow kRows[] = {{40000, 14, 9}, {65537, 9, 14}};

class BigFolderTest : public DialogTest, public testing::WithParamInterface<BigRow> {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        big = MakeFolder(A + "/big");
        // Empty files do for the listing; real pictures only at the rows that are loaded.
        for (int row = 0; row < kFiles; ++row) {
            const int fd = open((big + "/" + NameOfRow(row)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            ASSERT_GE(fd, 0);
            close(fd);
        }
        for (const BigRow& r : kRows) WriteBitmap(big + "/" + NameOfRow(r.row), r.width, r.height);
        window->DefDir = big;
    }
    std::string big;
};

TEST_P(BigFolderTest, TheSelectedRowIsTheFileThatLoads) {
    const BigRow r = GetParam();
    InDialog(1, [&](frmSelImage& d) {
        rt::FileListBox& list = d.File1();
        ASSERT_EQ(list.ListCount(), kFiles);
        // The user scrolls to the row and clicks the one above it, then presses Down.
        rt::WidgetOf(list).scrollToItem(rt::WidgetOf(list).item(r.row));
        ClickEntry(rt::WidgetOf(list), r.row - 1);
        QTest::keyClick(rt::WidgetOf(&list), Qt::Key_Down);
        EXPECT_EQ(rt::WidgetOf(list).currentRow(), r.row) << "highlighted";
        EXPECT_EQ(list.ListIndex(), r.row);
        EXPECT_EQ(list.List(list.ListIndex()), NameOfRow(r.row));
        // Assigning selects too, and an index outside the list changes nothing.
        list.SetListIndex(0);
        list.SetListIndex(r.row);
        EXPECT_EQ(rt::WidgetOf(list).currentRow(), r.row);
        list.SetListIndex(kFiles);
        EXPECT_EQ(list.ListIndex(), r.row);
        d.chkPreview().SetValue(1);
        AwaitPreviews();
        EXPECT_EQ(window->picSrc(1).Picture().Pixels(), BitmapPixels(r.width, r.height)) << "previewed";
        QTest::mouseClick(rt::WidgetOf(&d.cmdOK()), Qt::LeftButton);
        EXPECT_FALSE(d.Loaded());
    });
    EXPECT_EQ(window->picSrc(1).Picture().Pixels(), BitmapPixels(r.width, r.height)) << "committed";
}

INSTANTIATE_TEST_SUITE_P(Rows, BigFolderTest, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<BigRow>& info) { return "Row" + std::to_string(info.param.row); });

}  // namespace
}  // namespace dialogtest
