// How a save replaces Tessaly.bmp: the old file's owner and permissions stay,
// the temporary file is hidden and never outlives the save, also when the file
// system has no unnamed temporary files (FUSE) and when SIGTERM, SIGINT or
// SIGHUP arrive at any moment.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <chrono>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "runtime/PictureFiles.h"
#include "support/TestSeams.h"
#include "support/Child.h"
#include "support/FuseMount.h"
#include "support/TestPictures.h"

namespace {

// The names in a folder, hidden ones included.
std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
        ::closedir(dir);
    }
    return names;
}

QByteArray Read(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool Write(const std::string& path, const QByteArray& bytes) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

uint32_t Le32(const QByteArray& b, int at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(b[at + i]);
    return v;
}

// Whether bytes are a whole 24-bit bitmap of side x side pixels of one colour
// (blue, green, red as stored).
bool IsWholeSolidBitmap(const QByteArray& bytes, int side, const char bgr[3]) {
    const int stride = (side * 3 + 3) / 4 * 4;
    if (bytes.size() != 54 + stride * side || !bytes.startsWith("BM")) return false;
    if (Le32(bytes, 2) != uint32_t(bytes.size()) || Le32(bytes, 10) != 54 || Le32(bytes, 18) != uint32_t(side) ||
        Le32(bytes, 22) != uint32_t(side) || uint8_t(bytes[28]) != 24)
        return false;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            for (int c = 0; c < 3; ++c)
                if (bytes[54 + y * stride + x * 3 + c] != bgr[c]) return false;
    return true;
}

// The two roads a save can take: an unnamed file (O_TMPFILE) given its name at
// the end, or a hidden named one renamed over the target.
struct Road {
    const char* name;
    bool named;
    bool onFuse;  // a FUSE mirror, which has no O_TMPFILE: the named road by itself
};
const Road kRoads[] = {{"Unnamed", false, false}, {"Named", true, false}, {"Fuse", false, true}};

class SaveRoad : public testing::TestWithParam<Road> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        folder = dir_.path().toStdString();
        if (GetParam().onFuse) {
            if (const std::string why = fuse_.StartPassthrough(folder); !why.empty()) GTEST_SKIP() << why;
            folder = fuse_.Path();
        }
        rt::SetNamedTemporaryFilesForTests(GetParam().named);
    }
    void TearDown() override {
        rt::SetNamedTemporaryFilesForTests(false);
        rt::SetBeforeReplaceHookForTests(nullptr);
    }
    std::string Target() const { return folder + "/Tessaly.bmp"; }

    std::string folder;  // where Tessaly.bmp is saved

private:
    QTemporaryDir dir_;
    testsupport::FuseMount fuse_;
};

std::string RoadName(const testing::TestParamInfo<Road>& info) { return info.param.name; }

TEST_P(SaveRoad, KeepsTheOldFilesOwnerAndPermissions) {
    const bool root = ::geteuid() == 0;
    struct Case {
        mode_t mode;
        bool otherOwner;  // nobody:nogroup, which only root may give away
    };
    for (const Case c : {Case{0640, false}, Case{0604, root}, Case{0600, root}}) {
        SCOPED_TRACE(testing::Message() << std::oct << c.mode << (c.otherOwner ? " nobody:nogroup" : ""));
        ASSERT_TRUE(Write(Target(), "old"));
        ASSERT_EQ(::chmod(Target().c_str(), c.mode), 0);
        if (c.otherOwner) {
            ASSERT_EQ(::chown(Target().c_str(), 65534, 65534), 0);
        }
        struct stat before {};
        ASSERT_EQ(::stat(Target().c_str(), &before), 0);

        ASSERT_TRUE(rt::SavePicture(testpics::Solid(9, 4, Qt::red), Target()));
        struct stat after {};
        ASSERT_EQ(::stat(Target().c_str(), &after), 0);
        EXPECT_NE(after.st_ino, before.st_ino) << "written into the old file instead of replacing it";
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(Read(Target()).size(), 54 + 4 * 28);
    }
    if (!root) GTEST_SKIP() << "owners other than our own are given only by root; permissions were checked";
}

TEST_P(SaveRoad, ANewFileGetsTheUsualPermissions) {
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(rt::SavePicture(testpics::Solid(3, 3, Qt::red), Target()));
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(Target().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(st.st_uid, ::geteuid());
}

// The temporary file, when it has a name at all, is hidden (".Tessaly.bmp.XXXXXX")
// and gone once the save is over.
TEST_P(SaveRoad, TheTemporaryFileIsHiddenAndGoneAfterwards) {
    for (const bool oldFile : {true, false}) {
        SCOPED_TRACE(oldFile ? "over an old file" : "no old file");
        ::unlink(Target().c_str());
        if (oldFile) {
            ASSERT_TRUE(Write(Target(), "old"));
        }
        std::set<std::string> seen;
        rt::SetBeforeReplaceHookForTests([&] { seen = Names(folder); });
        const rt::Result<void> saved = rt::SavePicture(testpics::Solid(5, 5, Qt::green), Target());
        rt::SetBeforeReplaceHookForTests(nullptr);
        ASSERT_TRUE(saved);

        std::set<std::string> others = seen;
        others.erase("Tessaly.bmp");
        EXPECT_LE(others.size(), 1u);
        for (const std::string& name : others)
            EXPECT_TRUE(QRegularExpression("^\\.Tessaly\\.bmp\\.[A-Za-z0-9]{6}$").match(QString::fromStdString(name)).hasMatch())
                << name;
        if (GetParam().named || GetParam().onFuse) {
            EXPECT_EQ(others.size(), 1u) << "the named road names its file";
        }
        EXPECT_EQ(Names(folder), std::set<std::string>{"Tessaly.bmp"});
    }
}

// A link in the way is refused on every road, and the file it points at stays.
TEST_P(SaveRoad, NeverWritesThroughALink) {
    ASSERT_TRUE(Write(folder + "/precious.bmp", "precious"));
    ASSERT_EQ(::symlink("precious.bmp", Target().c_str()), 0);
    const rt::Result<void> saved = rt::SavePicture(testpics::Solid(5, 5, Qt::green), Target());
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.Reason(), "同じ名前のシンボリックリンクがあるため保存できません。");
    EXPECT_EQ(Read(folder + "/precious.bmp"), "precious");
    char link[64] = {};
    EXPECT_EQ(::readlink(Target().c_str(), link, sizeof link - 1), 12);
    EXPECT_STREQ(link, "precious.bmp");
    EXPECT_EQ(Names(folder), (std::set<std::string>{"Tessaly.bmp", "precious.bmp"}));
}

INSTANTIATE_TEST_SUITE_P(Roads, SaveRoad, testing::ValuesIn(kRoads), RoadName);

// ---- signals during saves ----

struct SignalCase {
    const char* name;
    Road road;
    int signal;
};

const SignalCase kSignalCases[] = {
    {"UnnamedSigterm", kRoads[0], SIGTERM}, {"UnnamedSigint", kRoads[0], SIGINT}, {"UnnamedSighup", kRoads[0], SIGHUP},
    {"NamedSigterm", kRoads[1], SIGTERM},   {"NamedSigint", kRoads[1], SIGINT},   {"NamedSighup", kRoads[1], SIGHUP},
    {"FuseSigterm", kRoads[2], SIGTERM},    {"FuseSigint", kRoads[2], SIGINT},    {"FuseSighup", kRoads[2], SIGHUP},
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }
void PrintTo(const Road& r, std::ostream* out) { *out << r.name; }

class SaveUnderSignals : public testing::TestWithParam<SignalCase> {};

// A child saves a 1200 x 1200 canvas (4.3 MB) again and again; the signal comes
// at a random moment. Whenever it comes, the folder then holds Tessaly.bmp and
// nothing else, and that file is the old one or a whole new picture.
TEST_P(SaveUnderSignals, LeaveOnlyAWholeTessalyBmp) {
    const SignalCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::string folder = dir.path().toStdString();
    testsupport::FuseMount fuse;
    if (c.road.onFuse) {
        if (const std::string why = fuse.StartPassthrough(folder); !why.empty()) GTEST_SKIP() << why;
        folder = fuse.Path();
    }
    const std::string target = folder + "/Tessaly.bmp";
    const QByteArray old = "the old Tessaly.bmp";
    ASSERT_TRUE(Write(target, old));

    constexpr int kSide = 1200;
    const char first[3] = {0x30, 0x20, 0x10}, second[3] = {char(0xA0), char(0xB0), char(0xC0)};
    std::mt19937 random(std::random_device{}());
    // Up to 150 ms: several saves, so the signal falls anywhere in one of them.
    std::uniform_int_distribution<int> delayUs(0, 150'000);
    int replaced = 0;
    constexpr int kRounds = 16;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const testsupport::Child child = testsupport::StartChild(
            {TESSALY_SAVE_LOOP_CHILD, folder, std::to_string(kSide), c.road.named ? "named" : "unnamed"});
        const pid_t pid = child.pid;
        ASSERT_GT(pid, 0);
        char byte = 0;
        const bool started = ::read(child.out, &byte, 1) == 1;
        ::close(child.out);
        ASSERT_TRUE(started) << "the child did not start";
        // The random moment is the point of the test: nothing to wait on here.
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(pid, c.signal);
        const int status = testsupport::WaitForExit(pid, 20000);
        if (status == -1) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            FAIL() << "the child did not end after the signal";
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
            << "the child ended otherwise: status " << status;

        EXPECT_EQ(Names(folder), std::set<std::string>{"Tessaly.bmp"});
        const QByteArray now = Read(target);
        const bool whole = now == old || IsWholeSolidBitmap(now, kSide, first) || IsWholeSolidBitmap(now, kSide, second);
        EXPECT_TRUE(whole) << "Tessaly.bmp is neither the old file nor a whole picture (" << now.size() << " bytes)";
        if (now != old) ++replaced;
        if (HasFailure()) break;
    }
    EXPECT_GT(replaced, 0) << "no save ever completed: the signals came too early to test anything";
}

INSTANTIATE_TEST_SUITE_P(Signals, SaveUnderSignals, testing::ValuesIn(kSignalCases),
                         [](const testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

}  // namespace
