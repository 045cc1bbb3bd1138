// A save that cannot be carried out throws with its reason, leaves the folder
// exactly as it was (the old file byte for byte, no temporary file) and lets the
// next save succeed once the cause is gone.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runtime/BitmapWriter.h"
#include "runtime/PictureFiles.h"
#include "support/TestSeams.h"
#include "support/FileAttributes.h"
#include "support/TestPictures.h"

namespace {

using testfiles::SetImmutable;

// Everything below a folder, links not followed: each path with what it is and
// holds (a file's bytes, a link's target, a folder's entries, a node's kind,
// owner and permissions).
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> entries;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return entries;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) continue;
        std::string what = "mode " + std::to_string(st.st_mode) + " owner " + std::to_string(st.st_uid) + ":" +
                           std::to_string(st.st_gid) + " ";
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
            what += "link to " + std::string(target, size_t(std::max<ssize_t>(n, 0)));
        } else if (S_ISREG(st.st_mode)) {
            QFile file(QString::fromStdString(path));
            what += file.open(QIODevice::ReadOnly)
                        ? std::to_string(file.size()) + " bytes, sha1 " +
                              QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex().toStdString()
                        : "<unreadable>";
        } else if (S_ISDIR(st.st_mode)) {
            what += "folder";
            for (const auto& [inner, innerWhat] : Snapshot(path)) entries[inner] = innerWhat;
        } else {
            what += "node " + std::to_string(st.st_rdev);
        }
        entries[path] = what;
    }
    ::closedir(dir);
    return entries;
}

QByteArray OldFile() { return QByteArray("the previous Tessaly.bmp, whatever it held\n").repeated(40); }

bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// One place a save can fail. setUp makes it; it returns an empty string, or
// why the case cannot be made on this machine.
class SaveFaults;
struct SaveFault {
    std::string name;
    std::function<std::string(SaveFaults&)> setUp;
    const char* reason;  // the reason, in Japanese; nothing of the system's English
};

class SaveFaults : public testing::TestWithParam<SaveFault> {
public:
    QString root;                   // everything below it is compared before and after
    QString folder;                 // the program's folder
    QString target;                 // where the picture is saved
    int pictureSide = 64;           // the picture saved
    std::vector<std::function<void()>> undo;

    std::string MountTmpfs(const QString& at, const char* options) {
        QDir().mkpath(at);
        if (::mount("tmpfs", at.toUtf8().constData(), "tmpfs", MS_NOSUID | MS_NODEV, options) != 0)
            return std::string("cannot mount a tmpfs here (") + std::strerror(errno) + ")";
        undo.push_back([at] { ::umount2(at.toUtf8().constData(), MNT_DETACH); });
        return {};
    }

protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        root = dir_.path();
        folder = dir_.path() + "/program";
        target = folder + "/Tessaly.bmp";
        QDir().mkpath(folder);
    }
    void TearDown() override {
        for (auto it = undo.rbegin(); it != undo.rend(); ++it) (*it)();
    }

private:
    QTemporaryDir dir_;
};

void PrintTo(const SaveFault& fault, std::ostream* out) { *out << fault.name; }

std::string WriteOld(SaveFaults& t) { return Write(t.target, OldFile()) ? "" : "cannot write the old file"; }

// Writes the old file, then makes path immutable (undone after the case); why not, when it cannot.
template <class Path>
std::string WriteOldThenMakeImmutable(SaveFaults& t, const Path& path) {
    if (std::string e = WriteOld(t); !e.empty()) return e;
    if (!SetImmutable(path, true)) return "no immutable attribute on this file system (chattr +i)";
    t.undo.push_back([path] { SetImmutable(path, false); });
    return {};
}

// Puts a symbolic link named Tessaly.bmp in the program's folder (removed once
// the case has looked), pointing at target.
std::string LinkInTheWay(SaveFaults& t, const QString& linkTarget) {
    if (::symlink(linkTarget.toUtf8().constData(), t.target.toUtf8().constData()) != 0) return "cannot make a link";
    t.undo.push_back([path = t.target] { ::unlink(path.toUtf8().constData()); });
    return {};
}

const char* kLinkInTheWay = "同じ名前のシンボリックリンクがあるため保存できません。";
const char* kNodeInTheWay = "同じ名前のパイプかデバイスがあるため保存できません。";

const SaveFault kFaults[] = {
    {"TargetIsALinkToAFileElsewhere",
     [](SaveFaults& t) {
         QDir().mkpath(t.root + "/elsewhere");
         if (!Write(t.root + "/elsewhere/precious.bmp", OldFile())) return std::string("cannot write");
         return LinkInTheWay(t, t.root + "/elsewhere/precious.bmp");
     },
     kLinkInTheWay},
    {"TargetIsALinkToAFileBesideIt",
     [](SaveFaults& t) {
         if (!Write(t.folder + "/other.bmp", OldFile())) return std::string("cannot write");
         return LinkInTheWay(t, "other.bmp");
     },
     kLinkInTheWay},
    {"TargetIsADanglingLink",
     [](SaveFaults& t) {
         QDir().mkpath(t.root + "/elsewhere");
         return LinkInTheWay(t, t.root + "/elsewhere/not-yet.bmp");
     },
     kLinkInTheWay},
    {"TargetIsALinkToADevice", [](SaveFaults& t) { return LinkInTheWay(t, "/dev/null"); }, kLinkInTheWay},
    {"TargetIsALinkToAFolder",
     [](SaveFaults& t) {
         QDir().mkpath(t.root + "/elsewhere");
         return LinkInTheWay(t, t.root + "/elsewhere");
     },
     kLinkInTheWay},
    {"TargetIsANamedPipe",
     [](SaveFaults& t) {
         if (::mkfifo(t.target.toUtf8().constData(), 0644) != 0) return std::string("cannot make a pipe");
         t.undo.push_back([path = t.target] { ::unlink(path.toUtf8().constData()); });
         return std::string();
     },
     kNodeInTheWay},
    {"TargetIsADeviceNode",
     [](SaveFaults& t) {
         // The same device as /dev/null.
         if (::mknod(t.target.toUtf8().constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
             return std::string("cannot make a device node here (") + std::strerror(errno) + ")";
         t.undo.push_back([path = t.target] { ::unlink(path.toUtf8().constData()); });
         return std::string();
     },
     kNodeInTheWay},
    {"TargetIsAFolder",
     [](SaveFaults& t) {
         QDir().mkpath(t.target);
         return Write(t.target + "/inside.txt", "kept") ? "" : "cannot write";
     },
     "同じ名前のフォルダーがあるため保存できません。"},
    {"FolderMissing",
     [](SaveFaults& t) {
         const std::string e = WriteOld(t);
         t.target = t.folder + "/gone/Tessaly.bmp";
         return e;
     },
     "保存先のフォルダーが見つかりません。"},
    {"FolderImmutable",
     [](SaveFaults& t) { return WriteOldThenMakeImmutable(t, t.folder); },
     "書き込み権限がありません。"},
    {"OldFileImmutable",
     [](SaveFaults& t) { return WriteOldThenMakeImmutable(t, t.target); },
     "書き込み権限がありません。"},
    {"FolderOnReadOnlyMount",
     [](SaveFaults& t) -> std::string {
         if (std::string e = t.MountTmpfs(t.folder, "size=1m"); !e.empty()) return e;
         if (std::string e = WriteOld(t); !e.empty()) return e;
         if (::mount("tmpfs", t.folder.toUtf8().constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m") != 0)
             return std::string("cannot remount read-only (") + std::strerror(errno) + ")";
         return {};
     },
     "読み取り専用の場所なので書き込めません。"},
    {"FolderNotWritableByPermissions",
     [](SaveFaults& t) -> std::string {
         if (::geteuid() == 0) return "root ignores permission bits; the immutable and read-only rows cover this";
         if (std::string e = WriteOld(t); !e.empty()) return e;
         QFile::setPermissions(t.folder, QFile::ReadOwner | QFile::ExeOwner);
         t.undo.push_back([f = t.folder] { QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
         return {};
     },
     "書き込み権限がありません。"},
    {"DiskFull",
     [](SaveFaults& t) -> std::string {
         if (std::string e = t.MountTmpfs(t.folder, "size=256k"); !e.empty()) return e;
         if (std::string e = WriteOld(t); !e.empty()) return e;
         // Fill what is left, then save a picture far larger than anything free.
         QFile filler(t.folder + "/filler");
         if (!filler.open(QIODevice::WriteOnly)) return "cannot make the filler";
         const QByteArray block(4096, 'x');
         while (filler.write(block) == block.size() && filler.flush()) {
         }
         filler.close();
         t.pictureSide = 400;  // 480,054 bytes
         return {};
     },
     "ディスクの空きが足りません。"},
    // The disk is fine but the picture's data cannot be made: nothing from the
    // system to quote, and the half-written file must not replace the old one.
    {"EncoderFailsInTheHeader",
     [](SaveFaults& t) -> std::string {
         rt::SetBitmapWriteFaultForTests(10);
         t.undo.push_back([] { rt::SetBitmapWriteFaultForTests(-1); });
         return WriteOld(t);
     },
     "画像を書き出せませんでした。"},
    {"EncoderFailsPartWay",
     [](SaveFaults& t) -> std::string {
         t.pictureSide = 1000;  // 3,000,054 bytes: fails in the third of its pieces
         rt::SetBitmapWriteFaultForTests(2'500'000);
         t.undo.push_back([] { rt::SetBitmapWriteFaultForTests(-1); });
         return WriteOld(t);
     },
     "画像を書き出せませんでした。"},
};

TEST_P(SaveFaults, FailsWithItsReasonAndLeavesTheFolderAsItWas) {
    const SaveFault& fault = GetParam();
    if (const std::string skip = fault.setUp(*this); !skip.empty()) GTEST_SKIP() << skip;
    const auto before = Snapshot(root.toStdString());

    const rt::Result<void> saved = rt::SavePicture(testpics::Solid(pictureSide, pictureSide, Qt::blue), target.toStdString());
    ASSERT_FALSE(saved) << "the save succeeded";
    EXPECT_EQ(saved.Reason(), fault.reason);
    EXPECT_EQ(Snapshot(root.toStdString()), before) << "something changed: a file was lost, altered or left behind";

    // Once the cause is gone, the same save works and replaces the old file.
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) (*it)();
    undo.clear();
    if (QFileInfo(target).isDir()) QDir(target).removeRecursively();
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::remove(folder + "/filler");
    ASSERT_TRUE(rt::SavePicture(testpics::Solid(pictureSide, pictureSide, Qt::blue), target.toStdString()));
    EXPECT_EQ(rt::LoadPicture(target.toStdString()).Value().PixelWidth(), pictureSide);
}

INSTANTIATE_TEST_SUITE_P(Targets, SaveFaults, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<SaveFault>& info) { return info.param.name; });

}  // namespace
