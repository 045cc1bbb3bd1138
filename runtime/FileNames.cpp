/*
 * Moves names and paths between the program and the system calls as plain bytes. OpenPath and
 * StatPath hand a short path straight to the kernel and take a long one down through
 * OpenLongParent; ReadFolder, IsFolder and EntryType go through these two and so work at either
 * length. Errors travel in errno up to ReadFolder, which turns them into a Failure, so errno is
 * saved around a close on the way. BaseName and ParentPath look only at the text and expect a path
 * in the form CleanPath gives.
 */
#include "runtime/FileNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "runtime/Reasons.h"

namespace rt {
namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when there is none.
size_t Utf8Length(const std::string& s, size_t i) {
    // Unsigned, because plain char may be signed and a byte such as 0x83 would then compare as
    // negative.
    const auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = at(i);
    size_t length;
    unsigned low = 0x80, high = 0xBF;  // the bounds of the second byte
    if (lead < 0x80) return 1;
    // 0x80 to 0xBF only continue a sequence, and 0xC0 and 0xC1 could only begin overlong forms, so
    // these leads fall through to 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;       // no overlong forms
        if (lead == 0xED) high = 0x9F;      // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;      // nothing above U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut off by the end of the string is not valid; this test must come before the
    // reads of the bytes after the lead.
    if (i + length > s.size()) return 0;
    if (at(i + 1) < low || at(i + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
    return length;
}

// One call takes a path of fewer than PATH_MAX bytes; longer ones go in runs.
constexpr size_t kRun = PATH_MAX - 256;

// Opens the folder that holds the last part of a long path, walking down in
// runs of whole parts; rest gets what is left to open in it.
int OpenLongParent(const std::string& path, std::string& rest) {
    const size_t lastSlash = path.rfind('/');
    // O_PATH asks for no read permission on the folders passed through, just as an ordinary path
    // lookup does not.
    int fd = ::open(path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    size_t from = path.find_first_not_of('/');
    while (fd >= 0 && from != std::string::npos && from < lastSlash) {
        // The longest run of whole parts that fits in one call.
        size_t end = from;
        // For "/a/b/c" from is 1 and lastSlash 4: the slashes at 2 and 4 both fit, so one call
        // opens "a/b" and rest becomes "c".
        for (size_t next = path.find('/', from); next != std::string::npos && next <= lastSlash;
             next = path.find('/', next + 1)) {
            if (next - from >= kRun) break;
            end = next;
        }
        if (end == from) {  // one part alone is too long for any call
            ::close(fd);
            errno = ENAMETOOLONG;
            return -1;
        }
        // The run starts after the slashes, so it is relative and openat takes it from fd, not
        // from the root.
        const int sub = ::openat(fd, path.substr(from, end - from).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        // The close may overwrite errno, and the caller needs the reason openat failed; a failed
        // sub also ends the loop through fd.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        fd = sub;
        from = path.find_first_not_of('/', end);
    }
    rest = lastSlash == std::string::npos ? path : path.substr(lastSlash + 1);
    // A path ending in a slash names the folder just reached, which "." opens.
    if (rest.empty()) rest.push_back('.');
    return fd;
}

}  // namespace

std::string DisplayName(const std::string& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = Utf8Length(bytes, i);
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // An invalid byte is escaped alone and reading goes on at the very next one, so the bytes
        // 61 83 62 become a\x83b and the valid letter after the bad byte is kept.
        if (length == 0 || byte < 0x20 || byte == 0x7F) {
            text += "\\x";
            text += kHex[byte >> 4];
            text += kHex[byte & 15];
            ++i;
        } else {
            text.append(bytes, i, length);
            i += length;
        }
    }
    return text;
}

bool NameBefore(const std::string& a, const std::string& b) {
    const auto lower = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + 32) : u;
    };
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = lower(a[i]), y = lower(b[i]);
        // Compared as unsigned values, so bytes from 0x80 up sort after ASCII.
        if (x != y) return x < y;
    }
    // When one name is the start of the other the shorter goes first: "ab" before "ABC".
    if (a.size() != b.size()) return a.size() < b.size();
    // Only names equal apart from case get here, "A" before "a"; different names therefore never
    // tie, which keeps the sorted order definite.
    return a < b;
}

std::string WorkingFolder() {
    // glibc reads a working folder longer than PATH_MAX too, one level at a time.
    char* cwd = ::getcwd(nullptr, 0);
    // With a null buffer getcwd allocates the result itself, hence the free below.
    if (!cwd) return "/";
    std::string folder = cwd;
    std::free(cwd);
    return folder.empty() || folder[0] != '/' ? std::string("/") : folder;
}

// Collects the parts on a stack: "/a/./b//../c" pushes a and b, drops b at "..", pushes c and
// gives "/a/c". A ".." at the root is dropped, and an empty path gives the working folder. Links
// are not looked up, so ".." after a link removes the link's own name.
std::string CleanPath(const std::string& path) {
    const std::string full = !path.empty() && path[0] == '/' ? path : WorkingFolder() + "/" + path;
    std::vector<std::string> parts;
    size_t from = 0;
    while (from <= full.size()) {
        size_t end = full.find('/', from);
        if (end == std::string::npos) end = full.size();
        const std::string part = full.substr(from, end - from);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        from = end + 1;
    }
    if (parts.empty()) return "/";
    std::string clean;
    clean.reserve(full.size());
    for (const std::string& part : parts) clean += "/" + part;
    return clean;
}

std::string BaseName(const std::string& path) {
    if (path == "/" || path.empty()) return path;
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is returned.
    return path.substr(path.rfind('/') + 1);
}

std::string ParentPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

int OpenPath(const std::string& path, int flags, mode_t mode) {
    // PATH_MAX counts the closing null byte, so a path of exactly that length already takes the
    // long way.
    if (path.size() < PATH_MAX) return ::open(path.c_str(), flags, mode);
    std::string rest;
    const int folder = OpenLongParent(path, rest);
    if (folder < 0) return -1;
    // The caller's flags and mode apply to the last part only. The descriptor returned belongs to
    // the caller.
    const int fd = ::openat(folder, rest.c_str(), flags, mode);
    const int saved = errno;
    ::close(folder);
    errno = saved;
    return fd;
}

int StatPath(const std::string& path, struct stat* st) {
    if (path.size() < PATH_MAX) return ::stat(path.c_str(), st);
    std::string rest;
    const int folder = OpenLongParent(path, rest);
    if (folder < 0) return -1;
    // Flags of 0 make fstatat follow a link in the last part, as stat does above.
    const int result = ::fstatat(folder, rest.c_str(), st, 0);
    const int saved = errno;
    ::close(folder);
    errno = saved;
    return result;
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return StatPath(path, &st) == 0 && S_ISDIR(st.st_mode);
}

Result<std::vector<FolderEntry>> ReadFolder(const std::string& path) {
    const int fd = OpenPath(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Failure{ReasonForError(errno)};
    DIR* folder = ::fdopendir(fd);
    if (!folder) {
        // fdopendir takes the descriptor over only when it succeeds; until then it is ours to
        // close.
        const int error = errno;
        ::close(fd);
        return Failure{ReasonForError(error)};
    }
    std::vector<FolderEntry> entries;
    for (;;) {
        // readdir returns null both at the end and on an error, and leaves errno alone at the end;
        // clearing it before each call tells the two apart.
        errno = 0;
        const dirent* entry = ::readdir(folder);
        if (!entry) break;
        const char* name = entry->d_name;
        // Only the exact names "." and ".." are skipped; a hidden file such as ".profile" stays
        // in.
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        entries.push_back({name, entry->d_type});
    }
    const int error = errno;
    ::closedir(folder);
    // A list broken off by an error is dropped whole, so a caller never takes part of a folder for
    // all of it.
    if (error != 0) return Failure{ReasonForError(error)};
    return entries;
}

unsigned char EntryType(const std::string& folder, const std::string& name) {
    struct stat st;
    // The root already ends in a slash, so joining it like other folders would give "//name". Any
    // failure of stat, not just a dangling link, ends as DT_UNKNOWN.
    if (StatPath(folder == "/" ? "/" + name : folder + "/" + name, &st) != 0) return DT_UNKNOWN;
    if (S_ISREG(st.st_mode)) return DT_REG;
    if (S_ISDIR(st.st_mode)) return DT_DIR;
    if (S_ISFIFO(st.st_mode)) return DT_FIFO;
    if (S_ISSOCK(st.st_mode)) return DT_SOCK;
    if (S_ISCHR(st.st_mode)) return DT_CHR;
    if (S_ISBLK(st.st_mode)) return DT_BLK;
    return DT_UNKNOWN;
}

}  // namespace rt
