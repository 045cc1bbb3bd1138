#include "runtime/PictureFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <cerrno>
#include <climits>

#include "runtime/BitmapWriter.h"
#include "runtime/FolderHandle.h"
#include "runtime/PictureImage.h"
#include "runtime/Reasons.h"
#include "runtime/ReplacingFile.h"
#include "runtime/SignalsHeldBack.h"

namespace rt {
namespace {

// What a failed step of a save leaves in errno, as the reason.
Failure SavingFailure(int error) {
    if (error == 0) return Failure{"画像を書き出せませんでした。"};
    return Failure{ReasonForError(error, FileAccess::Write)};
}

}  // namespace

// Saving never writes into what is already there: the picture goes into a new
// file, which replaces the target by a rename once it is complete. So a link
// named like the target is never followed, and a target that is not a regular
// file (a link, a folder, a pipe, a device) is refused before anything is made.
Result<void> SavePicture(const Picture& picture, const std::string& path) {
    if (picture.IsEmpty()) return Failure{"保存する画像がありません。"};
    const size_t slash = path.rfind('/');
    const std::string folderPath = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return SavingFailure(EISDIR);
    if (name.size() > NAME_MAX) return SavingFailure(ENAMETOOLONG);

    const FolderHandle folder(folderPath);
    if (folder.Fd() < 0) return SavingFailure(errno);
    struct stat old {};
    bool exists = false;
    if (::fstatat(folder.Fd(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(old.st_mode)) return Failure{"同じ名前のシンボリックリンクがあるため保存できません。"};
        if (S_ISDIR(old.st_mode)) return SavingFailure(EISDIR);
        if (!S_ISREG(old.st_mode)) return Failure{"同じ名前のパイプかデバイスがあるため保存できません。"};
        exists = true;
    } else if (errno != ENOENT) {
        return SavingFailure(errno);
    }
    // Alpha is dropped; RGB32 makes that explicit and gives 24 bits.
    const QImage pixels = picture.Pixels().format() == QImage::Format_RGB32
                              ? static_cast<const QImage&>(picture.Pixels())
                              : picture.Pixels().convertToFormat(QImage::Format_RGB32);

    const SignalsHeldBack held;
    ReplacingFile file(folder.Fd(), name);
    if (Result<void> made = file.Create(); !made) return made;
    if (Result<void> written = WriteBitmap24(file.Fd(), pixels); !written) return written;
    if (exists) {
        // The old file's owner and permissions, where we may give them; the
        // owner first, since changing it clears set-id bits.
        if (::fchown(file.Fd(), old.st_uid, old.st_gid) != 0) (void)::fchown(file.Fd(), uid_t(-1), old.st_gid);
        (void)::fchmod(file.Fd(), old.st_mode & 07777);
    }
    if (::fdatasync(file.Fd()) != 0) return SavingFailure(errno);
    return file.Replace(exists);
}

}  // namespace rt
