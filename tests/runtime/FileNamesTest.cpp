// File names as bytes: the readable form of any name, clean paths, and folders
// and files reached through paths longer than one system call takes.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/FileNames.h"

namespace {

// `what` serves twice: PrintTo shows it when a case fails, and the suite's name generator turns it
// into the test's name, so it must stay unique once punctuation and spaces become underscores.
struct DisplayCase {
    const char* what;
    std::string bytes;
    std::string shown;
};

// GoogleTest finds this overload through the argument's namespace; without it a failing case would
// be printed as a raw dump of the struct's memory.
void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.what; }

class DisplayNameTest : public testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayNameTest, ShowsValidTextAsItIsAndEveryOtherByteAsAnEscape) {
    EXPECT_EQ(rt::DisplayName(GetParam().bytes), GetParam().shown);
}

// Each byte of a broken sequence gets its own escape with two uppercase hex digits: a character
// cut short after E3 81 gives \xE3\x81, not one mark for both. The overlong slash case splits its
// input literal because a hex escape takes every hex digit that follows, so the b would otherwise
// become part of it.
INSTANTIATE_TEST_SUITE_P(
    Names, DisplayNameTest,
    testing::Values(DisplayCase{"plain", "photo.jpg", "photo.jpg"},
                    DisplayCase{"Japanese in UTF-8", "\xE5\x86\x99\xE7\x9C\x9F.jpg", "\xE5\x86\x99\xE7\x9C\x9F.jpg"},
                    DisplayCase{"four-byte character", "\xF0\x9F\x93\xB7.gif", "\xF0\x9F\x93\xB7.gif"},
                    DisplayCase{"two stray bytes", "\xFF\xFE.jpg", "\\xFF\\xFE.jpg"},
                    // テスト in Shift_JIS: each lead byte is invalid, each trail byte is ASCII.
                    DisplayCase{"Shift_JIS", "\x83\x65\x83\x58\x83\x67.bmp", "\\x83e\\x83X\\x83g.bmp"},
                    DisplayCase{"Latin-1", "caf\xE9.jpg", "caf\\xE9.jpg"},
                    DisplayCase{"overlong slash", "a\xC0\xAF" "b", "a\\xC0\\xAFb"},
                    DisplayCase{"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
                    DisplayCase{"above U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
                    DisplayCase{"cut short at the end", "x\xE3\x81", "x\\xE3\\x81"},
                    DisplayCase{"newline and tab", "a\nb\tc", "a\\x0Ab\\x09c"},
                    DisplayCase{"delete", "a\x7F", "a\\x7F"},
                    DisplayCase{"empty", "", ""}),
    [](const testing::TestParamInfo<DisplayCase>& info) {
        std::string name = info.param.what;
        // GoogleTest accepts only letters, digits and underscores here, so "Latin-1" becomes
        // "Latin_1". The cast matters because isalnum is undefined for negative char values.
        std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

// In "/a//b/./c/../d/" the empty and "." parts vanish, ".." takes c away and the last slash goes,
// which leaves /a/b/d. Going above the root stays at the root. Dots inside a longer name, as in
// "..b" and "c.", are ordinary bytes.
TEST(CleanPathTest, ResolvesDotsAndSeparatorsOnTheBytes) {
    struct Case {
        std::string path, clean;
    } const cases[] = {
        {"/", "/"},
        {"//", "/"},
        {"/a//b/./c/../d/", "/a/b/d"},
        {"/..", "/"},
        {"/a/../../b", "/b"},
        {"/\xFF\xFE/./\x83\x65", "/\xFF\xFE/\x83\x65"},
        {"/a/..b/c.", "/a/..b/c."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(rt::CleanPath(c.path), c.clean);
    }
    // With a null buffer glibc allocates one of the right size, which this test must free. A
    // relative path is expected to come back absolute, resolved against this folder.
    char* cwd = ::getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    EXPECT_EQ(rt::CleanPath("x/../y"), std::string(cwd) + "/y");
    std::free(cwd);
}

TEST(CleanPathTest, NamesTheLastPartAndTheFolderAbove) {
    EXPECT_EQ(rt::BaseName("/a/\xFF.jpg"), "\xFF.jpg");
    // The root has no last part and nothing above it, so both functions give back "/" rather than
    // an empty string.
    EXPECT_EQ(rt::BaseName("/"), "/");
    EXPECT_EQ(rt::ParentPath("/a/\xFF.jpg"), "/a");
    EXPECT_EQ(rt::ParentPath("/a"), "/");
    EXPECT_EQ(rt::ParentPath("/"), "/");
}

// A chain of folders made one level at a time, as no single call can name it.
class LongPathTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        deep_ = dir_.path().toStdString();
        // O_PATH is enough for a descriptor that only serves as the starting point of mkdirat and
        // openat.
        int fd = ::open(deep_.c_str(), O_PATH | O_DIRECTORY);
        ASSERT_GE(fd, 0);
        // Parts of 200 bytes, some not UTF-8, until the path is past 5,000 bytes.
        for (int i = 0; deep_.size() <= 5000; ++i) {
            // Two bytes plus 198 letters keep each name under the 255-byte limit for one part.
            // Each level adds 201 bytes with its slash, so a start of 20 bytes passes 5,000 after
            // 25 levels.
            const std::string part = std::string(i % 3 == 0 ? "\xFF\xFE" : "\x83\x65") + std::string(198, char('a' + i % 26));
            ASSERT_EQ(::mkdirat(fd, part.c_str(), 0755), 0);
            // The child is opened relative to its parent before the parent is closed, so a single
            // descriptor walks down and no call ever sees the whole path.
            const int sub = ::openat(fd, part.c_str(), O_PATH | O_DIRECTORY);
            ::close(fd);
            ASSERT_GE(sub, 0);
            fd = sub;
            deep_ += "/" + part;
        }
        for (const char* name : {"\xFF\xFE.jpg", "a.bmp"}) {
            const int file = ::openat(fd, name, O_CREAT | O_WRONLY, 0644);
            ASSERT_GE(file, 0);
            ASSERT_EQ(::write(file, "BMxy", 4), 4);
            ::close(file);
        }
        ASSERT_EQ(::mkdirat(fd, "\x83\x65sub", 0755), 0);
        ::close(fd);
    }

    QTemporaryDir dir_;
    std::string deep_;
};

TEST_F(LongPathTest, ListsOpensAndStatsPastPathMax) {
    ASSERT_GT(deep_.size(), size_t(PATH_MAX));
    struct stat st;
    // This proves that the plain call fails on this path, so the successes below can't come from
    // handing it to the kernel whole.
    ASSERT_EQ(::stat(deep_.c_str(), &st), -1) << "the kernel took a path past PATH_MAX";
    EXPECT_EQ(errno, ENAMETOOLONG);

    EXPECT_TRUE(rt::IsFolder(deep_));
    EXPECT_TRUE(rt::IsFolder(deep_ + "/\x83\x65sub"));
    EXPECT_FALSE(rt::IsFolder(deep_ + "/a.bmp"));
    ASSERT_EQ(rt::StatPath(deep_ + "/\xFF\xFE.jpg", &st), 0);
    EXPECT_EQ(st.st_size, 4);

    const int fd = rt::OpenPath(deep_ + "/\xFF\xFE.jpg", O_RDONLY);
    ASSERT_GE(fd, 0);
    char head[4] = {};
    EXPECT_EQ(::read(fd, head, 4), 4);
    EXPECT_EQ(std::string(head, 4), "BMxy");
    ::close(fd);

    const rt::Result<std::vector<rt::FolderEntry>> entries = rt::ReadFolder(deep_);
    ASSERT_TRUE(entries);
    std::vector<std::string> names;
    for (const rt::FolderEntry& e : entries.Value()) names.push_back(e.name);
    // Folder order is up to the file system, so the names are sorted first. std::string compares
    // bytes as unsigned, which puts 'a' (0x61) before 0x83 and 0xFF.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.bmp", "\x83\x65sub", "\xFF\xFE.jpg"}));
    EXPECT_EQ(rt::EntryType(deep_, "\x83\x65sub"), DT_DIR);
    EXPECT_EQ(rt::EntryType(deep_, "a.bmp"), DT_REG);
    EXPECT_EQ(rt::EntryType(deep_, "missing"), DT_UNKNOWN);
}

TEST_F(LongPathTest, MissingPartsFailWithTheirReason) {
    const rt::Result<std::vector<rt::FolderEntry>> nothing = rt::ReadFolder(deep_ + "/nothing");
    ASSERT_FALSE(nothing);
    EXPECT_EQ(nothing.Reason(), "ファイルが見つかりません。");  // ENOENT
    // a.bmp is a regular file, so nothing can lie beneath it. errno has to be checked before
    // another call can change it.
    EXPECT_EQ(rt::OpenPath(deep_ + "/a.bmp/x", O_RDONLY), -1);
    EXPECT_EQ(errno, ENOTDIR);
    const rt::Result<std::vector<rt::FolderEntry>> file = rt::ReadFolder(deep_ + "/a.bmp");
    ASSERT_FALSE(file);
    EXPECT_EQ(file.Reason(), "ファイルが見つかりません。");  // ENOTDIR
}

}  // namespace
