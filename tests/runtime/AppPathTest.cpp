// The program's folder comes from the executable's own path, as bytes, however
// long; when it cannot be found, Path still names a folder and PathFound says so.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "runtime/App.h"
#include "support/TestSeams.h"

namespace {

class AppPathTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        base_ = dir_.path().toStdString();
    }
    void TearDown() override { rt::App::SetProgramFilesForTests("", ""); }

    static std::string Cwd() {
        char* cwd = ::getcwd(nullptr, 0);
        std::string s = cwd ? cwd : "";
        std::free(cwd);
        return s;
    }

    QTemporaryDir dir_;
    std::string base_;
};

TEST_F(AppPathTest, IsTheFolderOfTheExecutableAsTheLinkSaysInBytes) {
    struct Case {
        const char* what;
        std::string folder;
    } const cases[] = {
        {"stray bytes", "/\xFF\xFE"},
        {"Shift_JIS", "/\x83\x65\x83\x58\x83\x67"},
        {"space and newline", "/a b\nc"},
        {"nested", "/x/\xE5\x86\x99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string link = base_ + "/exe-" + std::to_string(&c - cases);
        ASSERT_EQ(::symlink((base_ + c.folder + "/Tessaly").c_str(), link.c_str()), 0);
        rt::App::SetProgramFilesForTests(link, "/nonexistent");
        EXPECT_EQ(rt::App::Path(), base_ + c.folder);
        EXPECT_TRUE(rt::App::PathFound());
    }
}

// A path past PATH_MAX is no link the kernel reads out; the memory map names it.
TEST_F(AppPathTest, PastPathMaxComesFromTheMappingOfTheSameFile) {
    const std::string exe = base_ + "/exe";
    { std::ofstream(exe) << "x"; }
    struct stat st;
    ASSERT_EQ(::stat(exe.c_str(), &st), 0);
    std::string longFolder;
    while (longFolder.size() < 5000) longFolder += "/\xFF" + std::string(200, 'q');
    char device[32];
    std::snprintf(device, sizeof device, "%02x:%02x", major(st.st_dev), minor(st.st_dev));
    const std::string maps = base_ + "/maps";
    {
        std::ofstream out(maps, std::ios::binary);
        out << "5581a000-5581b000 r--p 00000000 " << device << " " << (st.st_ino + 1) << "     /usr/lib/other\n";
        out << "5582a000-5582b000 r-xp 00001000 " << device << " " << st.st_ino << "     " << longFolder
            << "/new\\012line/Tessaly\n";
        out << "7f000000-7f001000 rw-p 00000000 00:00 0 \n";
    }
    // A regular file is no link: reading it as one fails, as a link past PATH_MAX does.
    rt::App::SetProgramFilesForTests(exe, maps);
    EXPECT_EQ(rt::App::Path(), longFolder + "/new\nline");
    EXPECT_TRUE(rt::App::PathFound());
}

TEST_F(AppPathTest, NotFoundAtAllIsTheWorkingFolderAndSaysSo) {
    rt::App::SetProgramFilesForTests(base_ + "/no-such-link", base_ + "/no-such-map");
    EXPECT_FALSE(rt::App::PathFound());
    EXPECT_EQ(rt::App::Path(), Cwd());
    EXPECT_FALSE(rt::App::Path().empty());
}

TEST_F(AppPathTest, OfThisTestIsTheFolderItWasBuiltIn) {
    rt::App::SetProgramFilesForTests("", "");
    EXPECT_TRUE(rt::App::PathFound());
    char real[PATH_MAX];
    ASSERT_NE(::realpath(TESSALY_TEST_BINARY_DIR, real), nullptr);
    EXPECT_EQ(rt::App::Path(), std::string(real));
}

}  // namespace
