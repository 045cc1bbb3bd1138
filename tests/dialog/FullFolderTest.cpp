// A folder of 100,000 files, a quarter of them pictures, written in a scrambled
// order: the file list shows exactly the pictures, in name order regardless of
// case, each row the file it names.
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <string>

#include "DialogFixture.h"
#include "runtime/FileListBox.h"
#include "runtime/QtWidget.h"
#include "support/ByteNames.h"

namespace dialogtest {
namespace {

constexpr int kFiles = 100'000;

// File i: every fourth one a picture, its prefix's and extension's case varying,
// so that only a sort that ignores case puts them in the order of their numbers.
std::string NameOf(int i) {
    static const char* prefixes[] = {"Photo_", "PHOTO_", "photo_"};
    static const char* pictures[] = {".jpg", ".JPG", ".bmp", ".Gif", ".jpeg"};
    static const char* others[] = {".txt", ".png", ".jpg.txt", "jpg"};
    char name[64];
    if (i % 4 == 0) std::snprintf(name, sizeof name, "%s%06d%s", prefixes[i % 3], i, pictures[(i / 4) % 5]);
    else std::snprintf(name, sizeof name, "%s%06d%s", prefixes[i % 3], i, others[i % 4]);
    return name;
}

TEST(FullFolderTest, AHundredThousandFilesListExactlyThePicturesInNameOrder) {
    // In memory where the machine has it: 100,000 files are made and removed three times faster.
    QTemporaryDir temp(::access("/dev/shm", W_OK) == 0 ? QStringLiteral("/dev/shm/tessaly-full-XXXXXX")
                                                       : QDir::tempPath() + QStringLiteral("/tessaly-full-XXXXXX"));
    ASSERT_TRUE(temp.isValid());
    const std::string folder = temp.path().toStdString();
    const int fd = testfiles::MakeFolders(folder);
    ASSERT_GE(fd, 0);
    // 7919 is prime to 100,000: every file once, far from name order.
    for (long k = 0; k < kFiles; ++k) {
        const int i = int(k * 7919 % kFiles);
        const int file = ::openat(fd, NameOf(i).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0) << NameOf(i);
        ::close(file);
    }
    ::close(fd);

    QWidget form;
    rt::FileListBox list(rt::InWidget(&form));
    list.SetPattern("*.bmp;*.jpg;*.jpeg;*.gif");
    const auto started = std::chrono::steady_clock::now();
    list.SetPath(folder);
    // A guard against a hang, not a measurement: the benchmark times it.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

    ASSERT_EQ(list.ListCount(), kFiles / 4);
    ASSERT_EQ(rt::WidgetOf(list).count(), kFiles / 4);
    int wrong = 0;
    for (int row = 0; row < list.ListCount(); ++row) {
        const std::string expected = NameOf(row * 4);
        if (list.List(row) != expected || rt::WidgetOf(list).item(row)->text().toStdString() != expected) {
            if (++wrong <= 5) ADD_FAILURE() << "row " << row << " is " << list.List(row) << ", not " << expected;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(list.List(kFiles / 4), "");
    testfiles::EmptyFolder(folder);  // quicker than the temporary folder's own removal
}

}  // namespace
}  // namespace dialogtest
