// An installed program's folder is not the user's to write: the Pictures
// folder stands in for it, or the home folder where there is none.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "runtime/App.h"
#include "support/TestSeams.h"
#include "support/FileAttributes.h"

namespace {

// stat follows symbolic links, so a link to a folder counts as one; a missing path gives false,
// not an error.
bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Builds a program folder inside a temporary directory and points App at it through a link, so
// each test decides whether that folder can be written and which home the user has. SetUp saves
// HOME and XDG_CONFIG_HOME before MakeHome replaces them, and TearDown puts them back, so nothing
// leaks into later tests of the process.
class AppStandInTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        base_ = dir_.path().toStdString();
        Keep("HOME");
        Keep("XDG_CONFIG_HOME");
        program_ = base_ + "/usr/bin";
        ASSERT_EQ(::mkdir((base_ + "/usr").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(program_.c_str(), 0755), 0);
        { std::ofstream(program_ + "/tessaly-dudez") << "x"; }
        link_ = base_ + "/exe";
        ASSERT_EQ(::symlink((program_ + "/tessaly-dudez").c_str(), link_.c_str()), 0);
        // The second path does not exist, so the folder can be learnt from the link alone.
        rt::App::SetProgramFilesForTests(link_, "/nonexistent");
    }
    void TearDown() override {
        // The attribute has to come off first: an immutable folder refuses chmod, and the
        // temporary directory could not be deleted while it is set.
        if (immutable_) testfiles::SetImmutable(QString::fromStdString(program_), false);
        ::chmod(program_.c_str(), 0755);
        rt::App::SetProgramFilesForTests("", "");
        for (const auto& [name, value] : kept_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }

    void Keep(const char* name) {
        const char* value = std::getenv(name);
        // The value is copied because a later setenv may invalidate the pointer getenv gave;
        // nullopt keeps an unset variable apart from an empty one, so TearDown can unset it again.
        kept_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }

    // The program's folder as an installed program's is: there, but not ours to write.
    bool CloseProgramFolder() {
        // Mode bits stop an ordinary user but not root, who needs the immutable attribute instead.
        // False means the folder could not be closed, and the test has to be skipped.
        if (::geteuid() != 0) return ::chmod(program_.c_str(), 0555) == 0;
        immutable_ = testfiles::SetImmutable(QString::fromStdString(program_), true);
        return immutable_;
    }

    // A home of our own, and user-dirs.dirs saying where its pictures go (if anything).
    std::string MakeHome(const std::string& name, const std::string& userDirs = "") {
        const std::string home = base_ + "/" + name;
        // Fails if the name was used before in the same test, so every home starts without a
        // Pictures folder.
        EXPECT_EQ(::mkdir(home.c_str(), 0755), 0);
        const std::string config = home + "/.config";
        EXPECT_EQ(::mkdir(config.c_str(), 0755), 0);
        // The unnamed stream closes at the end of the statement, so the file is complete before
        // App reads it.
        if (!userDirs.empty()) std::ofstream(config + "/user-dirs.dirs") << userDirs;
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        return home;
    }

    QTemporaryDir dir_;
    std::string base_, program_, link_;
    bool immutable_ = false;
    std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: in a
// helper it would leave only the helper, and the test would run on.
#define CLOSE_PROGRAM_FOLDER_OR_SKIP()                                                                   \
    if (!CloseProgramFolder())                                                                           \
    GTEST_SKIP() << "root writes into read-only folders, and this file system has no immutable attribute " \
                    "(chattr +i)"

TEST_F(AppStandInTest, AWritableProgramFolderIsItself) {
    const std::string home = MakeHome("home");
    EXPECT_EQ(rt::App::Path(), program_);
    EXPECT_FALSE(IsFolder(home + "/Pictures")) << "nothing is made for a program that keeps its file beside itself";
}

TEST_F(AppStandInTest, AClosedProgramFolderGivesThePicturesFolderMadeIfMissing) {
    CLOSE_PROGRAM_FOLDER_OR_SKIP();
    struct Case {
        const char* what;
        std::string homeName;
        std::string userDirs;
        std::string pictures;  // below the home folder
    } const cases[] = {
        {"no user-dirs.dirs", "plain", "", "/Pictures"},
        {"a localised Pictures folder", "german", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/Bilder"},
        {"a nested one", "nested", "XDG_PICTURES_DIR=\"$HOME/media/写真\"\n", "/media/写真"},
        {"a home whose name is not UTF-8", "h\xFF\xFE", "", "/Pictures"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string home = MakeHome(c.homeName, c.userDirs);
        // Path has to be called before the folder is looked for, since the call itself makes it.
        // For "nested" neither media nor the folder below it exists yet, so both must be made.
        EXPECT_EQ(rt::App::Path(), home + c.pictures);
        EXPECT_TRUE(IsFolder(home + c.pictures));
        EXPECT_TRUE(rt::App::PathFound());
        // An existing one is taken as it is.
        EXPECT_EQ(rt::App::Path(), home + c.pictures);
    }
}

TEST_F(AppStandInTest, WithoutAPicturesFolderTheHomeFolderStandsIn) {
    CLOSE_PROGRAM_FOLDER_OR_SKIP();
    {
        SCOPED_TRACE("Pictures switched off in user-dirs.dirs");
        // An entry naming the home folder itself means there is no separate Pictures folder, so
        // Path must give the home without adding "/Pictures".
        const std::string home = MakeHome("off", "XDG_PICTURES_DIR=\"$HOME/\"\n");
        EXPECT_EQ(rt::App::Path(), home);
    }
    {
        SCOPED_TRACE("a file where the Pictures folder would be made");
        const std::string home = MakeHome("file");
        { std::ofstream(home + "/Pictures") << "not a folder"; }
        EXPECT_EQ(rt::App::Path(), home);
    }
}

// A program folder that has gone is not a reason to save elsewhere.
TEST_F(AppStandInTest, AProgramFolderThatHasGoneIsStillItself) {
    MakeHome("home");
    // rmdir takes only empty folders, so the program goes first. The link now dangles, but its
    // text still names the folder.
    ASSERT_EQ(::unlink((program_ + "/tessaly-dudez").c_str()), 0);
    ASSERT_EQ(::rmdir(program_.c_str()), 0);
    EXPECT_EQ(rt::App::Path(), program_);
}

}  // namespace
