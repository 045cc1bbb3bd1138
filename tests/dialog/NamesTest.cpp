// Names that are not UTF-8, and paths past PATH_MAX: listed in a readable form,
// entered, previewed and loaded by their own bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTest>
#include <climits>
#include <ostream>

#include "DialogFixture.h"
#include "runtime/App.h"
#include "runtime/QtWidget.h"
#include "support/ByteNames.h"
#include "support/PictureBytes.h"
#include "support/TestPictures.h"

namespace dialogtest {
namespace {

using Strings = std::vector<std::string>;

// A folder past PATH_MAX under base: parts of 200 bytes, each with a stray byte.
std::string Deep(const std::string& base) {
    std::string path = base;
    for (int i = 0; path.size() <= PATH_MAX + 200; ++i) path += "/\xFF" + std::string(199, char('a' + i));
    return path;
}

struct NameCase {
    const char* what;
    bool deep;               // the dialog opens on a folder past PATH_MAX, not on the program's folder
    std::string folder;      // a subfolder there, entered from the folder list
    std::string folderShown;
    std::string file;        // a picture in it, 30 x 10
    std::string fileShown;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.what; }

class NamesTest : public DialogTest, public testing::WithParamInterface<NameCase> {
protected:
    // The temporary folder cannot remove names that are not UTF-8 by itself.
    void TearDown() override {
        DialogTest::TearDown();
        testfiles::EmptyFolder(root);
    }
};

TEST_P(NamesTest, ListedReadablyEnteredPreviewedAndLoadedByTheirBytes) {
    const NameCase& c = GetParam();
    const std::string start = c.deep ? Deep(app) : app;
    const int startFd = testfiles::MakeFolders(start);
    ASSERT_GE(startFd, 0);
    ASSERT_EQ(::mkdirat(startFd, c.folder.c_str(), 0755), 0);
    const int folderFd = ::openat(startFd, c.folder.c_str(), O_PATH | O_DIRECTORY);
    ASSERT_GE(folderFd, 0);
    ASSERT_TRUE(testfiles::WriteAt(folderFd, c.file, testpics::Encoded(testpics::Gradient(30, 10), "BMP").toStdString()));
    ASSERT_TRUE(testfiles::WriteAt(folderFd, "notes.txt", "not a picture"));
    ::close(folderFd);
    ::close(startFd);
    const std::string folder = start + "/" + c.folder;

    window->DefDir = start;
    window->bPrev = true;
    InDialog(3, [&](frmSelImage& d) {
        ASSERT_EQ(d.Dir1().Path(), start);
        int row = -1;
        for (int i = 0; i < d.Dir1().ListCount(); ++i)
            if (d.Dir1().List(i) == folder) row = i;
        ASSERT_GE(row, 0) << "the folder is not listed";
        EXPECT_EQ(rt::WidgetOf(d.Dir1()).item(row)->text().trimmed().toStdString(), c.folderShown);

        DoubleClickEntry(rt::WidgetOf(d.Dir1()), row);
        EXPECT_EQ(d.Dir1().Path(), folder);
        EXPECT_EQ(d.File1().Path(), folder);
        EXPECT_EQ(window->DefDir, folder);
        EXPECT_EQ(Entries(rt::WidgetOf(d.File1())), Strings{c.fileShown});
        ASSERT_EQ(d.File1().ListCount(), 1);
        EXPECT_EQ(d.File1().List(0), c.file);

        ClickEntry(rt::WidgetOf(d.File1()), 0);
        AwaitPreviews();
        EXPECT_EQ(window->picSrc(3).Picture().PixelWidth(), 30);
        EXPECT_EQ(window->picSrc(3).Picture().PixelHeight(), 10);
        rt::WidgetOf(d.cmdOK()).click();
        EXPECT_FALSE(Open(d));
    });
    EXPECT_EQ(window->picSrc(3).Picture().PixelWidth(), 30);
    EXPECT_EQ(window->DefDir, folder);
    EXPECT_EQ(messages, std::vector<Message>{});
}

// A file that is no picture is named in the message as the list shows it.
TEST_F(DialogTest, AFileThatIsNoPictureIsNamedReadably) {
    const int fd = testfiles::MakeFolders(app);
    ASSERT_TRUE(testfiles::WriteAt(fd, "\xFF\xFE-broken.jpg", "not a picture"));
    ::close(fd);
    window->bPrev = true;
    InDialog(1, [&](frmSelImage& d) {
        int row = -1;
        for (int i = 0; i < d.File1().ListCount(); ++i)
            if (d.File1().List(i) == "\xFF\xFE-broken.jpg") row = i;
        ASSERT_GE(row, 0);
        ClickEntry(rt::WidgetOf(d.File1()), row);
        AwaitPreviews();
    });
    ASSERT_EQ(messages.size(), 1u);
    const std::string heading = "[" + app + "/\\xFF\\xFE-broken.jpg]を画像として読み込めませんでした。\n";
    EXPECT_EQ(messages[0].text.substr(0, heading.size()), heading);
    testfiles::EmptyFolder(root);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NamesTest,
    testing::Values(
        NameCase{"StrayBytes", false, "\xFF\xFE-dir", "\\xFF\\xFE-dir", "\xFF\xFE.jpg", "\\xFF\\xFE.jpg"},
        // 画像 and テスト in Shift_JIS; 0xE6 0x91 0x9C happens to be valid UTF-8 and shows as such.
        NameCase{"ShiftJis", false, "\x89\xE6\x91\x9C", "\\x89\xE6\x91\x9C", "\x83\x65\x83\x58\x83\x67.bmp",
                 "\\x83e\\x83X\\x83g.bmp"},
        NameCase{"Latin1", false, "Fotograf\xED" "as", "Fotograf\\xEDas", "caf\xE9.gif", "caf\\xE9.gif"},
        NameCase{"Utf8", false, "\xE5\x86\x99\xE7\x9C\x9F", "\xE5\x86\x99\xE7\x9C\x9F", "\xE5\xA4\x8F.jpg",
                 "\xE5\xA4\x8F.jpg"},
        NameCase{"PastPathMax", true, "\x83\x65-deep", "\\x83e-deep", "\xFF.jpeg", "\\xFF.jpeg"}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace dialogtest
